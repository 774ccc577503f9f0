-- Destinations of a carcass along the line, derived from its anomalies.
--
-- Downgrade rule. A reason declassifies at a destination when DESTINO_ABATE_MOTIVO says so
-- (DESCLASSIFICA = 1). The carcass then goes to the effect's ID_DESTINO_REBAIXADO when it is set
-- (a condemnation sends it straight to its destination), otherwise one step down the destination's
-- own ladder (DESTINO_ABATE.ID_DESTINO_REBAIXAMENTO; the last step stays where it is). When
-- several reasons declassify at one control point, the lowest resulting destination
-- (highest DESTINO_ABATE.ORDEM) wins; several reasons at one point downgrade once, not once each.
--
-- Control points are walked in their order CUR, CAL, CRO, DIF, FIN, PH, CAM, starting from the
-- lot's destination; each point starts from the destination left by the point before it. CUR,
-- CAL and CRO hold one destination for the whole carcass (any band counts); from DIF on the two
-- sides go their own ways: side A counts the anomalies of bands A and AB, side B those of B and
-- AB (an empty or unknown band counts for both sides). An anomaly without control point, or with
-- one outside the seven, counts at CAL. PROCEDENCIA_FINAL(_B) is the destination after CAM.
-- A company whose PARAMETROS.REBAIXAMENTO_PROCEDENCIA is not 1 (or that has no PARAMETROS row)
-- does not downgrade per control point: every point column holds the lot's destination and the
-- final destination of a side is the lot's destination downgraded once by all the reasons of
-- that side. A lot without destination leaves every column empty.
--
-- The record's RESULTADO_CLASSIFICACAO is "NE" while one of its anomalies has the result "NE"
-- (condemnation); it is cleared when the last such anomaly goes, and left alone otherwise. Its
-- MOTIVO_DESCLASSIFICACAO is its main reason (korbe_pec.motivo_principal), whichever command
-- changed its anomalies: a saved or removed row, a destination's condemnation, the chronology and
-- pH classification.

CREATE TYPE korbe_pec.t_procedencias AS (
    curral       numeric,
    calha        numeric,
    cronologia   numeric,
    dif          numeric,
    dif_b        numeric,
    classfinal   numeric,
    classfinal_b numeric,
    ph           numeric,
    ph_b         numeric,
    camara       numeric,
    camara_b     numeric,
    final        numeric,
    final_b      numeric,
    condenado    boolean
);

-- Where a carcass at p_destino goes with the reasons p_motivos.
CREATE FUNCTION korbe_pec.destino_rebaixado(p_destino numeric, p_motivos varchar[])
RETURNS numeric
LANGUAGE sql STABLE
RETURN coalesce((SELECT x.id_destino_abate
                   FROM korbe_pec.destino_abate_motivo dm
                   JOIN korbe_pec.destino_abate d ON d.id_destino_abate = dm.id_destino_abate
                   JOIN korbe_pec.destino_abate x
                     ON x.id_destino_abate = coalesce(dm.id_destino_rebaixado,
                                                      d.id_destino_rebaixamento,
                                                      d.id_destino_abate)
                  WHERE dm.id_destino_abate = p_destino
                    AND dm.motivo_desclassificacao = ANY (p_motivos)
                    AND dm.desclassifica = 1
                  ORDER BY x.ordem DESC, x.id_destino_abate DESC
                  LIMIT 1),
                p_destino);

-- The control point an anomaly counts at.
CREATE FUNCTION korbe_pec.ponto_efetivo(p_ponto_controle varchar)
RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN CASE WHEN upper(trim(p_ponto_controle)) IN ('CUR', 'CAL', 'CRO', 'DIF', 'FIN', 'PH', 'CAM')
            THEN upper(trim(p_ponto_controle)) ELSE 'CAL' END;

-- All destination columns of one record (p_id_registro_abate may be null for a record being
-- inserted, which has no anomalies yet).
CREATE FUNCTION korbe_pec.calcula_procedencias(p_id_lote_abate numeric, p_codigo_empresa numeric,
                                               p_id_registro_abate numeric)
RETURNS korbe_pec.t_procedencias
LANGUAGE plpgsql STABLE
AS $$
DECLARE
    r         korbe_pec.t_procedencias;
    v_destino numeric;
    v_por_ponto boolean;
    v_cur varchar[]; v_cal varchar[]; v_cro varchar[];
    v_dif_a varchar[]; v_dif_b varchar[]; v_fin_a varchar[]; v_fin_b varchar[];
    v_ph_a varchar[]; v_ph_b varchar[]; v_cam_a varchar[]; v_cam_b varchar[];
    v_todos_a varchar[]; v_todos_b varchar[];
BEGIN
    r.condenado := false;
    SELECT l.id_destino_abate INTO v_destino
      FROM korbe_pec.lote_abate l WHERE l.id_lote_abate = p_id_lote_abate;
    IF p_id_registro_abate IS NOT NULL THEN
        SELECT array_agg(a.motivo_desclassificacao) FILTER (WHERE a.ponto = 'CUR'),
               array_agg(a.motivo_desclassificacao) FILTER (WHERE a.ponto = 'CAL'),
               array_agg(a.motivo_desclassificacao) FILTER (WHERE a.ponto = 'CRO'),
               array_agg(a.motivo_desclassificacao) FILTER (WHERE a.ponto = 'DIF' AND a.lado_a),
               array_agg(a.motivo_desclassificacao) FILTER (WHERE a.ponto = 'DIF' AND a.lado_b),
               array_agg(a.motivo_desclassificacao) FILTER (WHERE a.ponto = 'FIN' AND a.lado_a),
               array_agg(a.motivo_desclassificacao) FILTER (WHERE a.ponto = 'FIN' AND a.lado_b),
               array_agg(a.motivo_desclassificacao) FILTER (WHERE a.ponto = 'PH' AND a.lado_a),
               array_agg(a.motivo_desclassificacao) FILTER (WHERE a.ponto = 'PH' AND a.lado_b),
               array_agg(a.motivo_desclassificacao) FILTER (WHERE a.ponto = 'CAM' AND a.lado_a),
               array_agg(a.motivo_desclassificacao) FILTER (WHERE a.ponto = 'CAM' AND a.lado_b),
               array_agg(a.motivo_desclassificacao) FILTER (WHERE a.comum OR a.lado_a),
               array_agg(a.motivo_desclassificacao) FILTER (WHERE a.comum OR a.lado_b),
               coalesce(bool_or(a.resultado_classificacao = 'NE'), false)
          INTO v_cur, v_cal, v_cro, v_dif_a, v_dif_b, v_fin_a, v_fin_b, v_ph_a, v_ph_b,
               v_cam_a, v_cam_b, v_todos_a, v_todos_b, r.condenado
          FROM (SELECT h.motivo_desclassificacao, h.resultado_classificacao,
                       korbe_pec.ponto_efetivo(h.ponto_controle) AS ponto,
                       korbe_pec.ponto_efetivo(h.ponto_controle) IN ('CUR', 'CAL', 'CRO') AS comum,
                       h.banda IS DISTINCT FROM 'B' AS lado_a,
                       h.banda IS DISTINCT FROM 'A' AS lado_b
                  FROM korbe_pec.historico_anomalia h
                 WHERE h.id_registro_abate = p_id_registro_abate) a;
    END IF;
    IF v_destino IS NULL THEN
        RETURN r;
    END IF;

    SELECT coalesce(p.rebaixamento_procedencia, 0) = 1 INTO v_por_ponto
      FROM korbe_pec.parametros p WHERE p.codigo_empresa = p_codigo_empresa;

    IF coalesce(v_por_ponto, false) THEN
        r.curral       := korbe_pec.destino_rebaixado(v_destino, v_cur);
        r.calha        := korbe_pec.destino_rebaixado(r.curral, v_cal);
        r.cronologia   := korbe_pec.destino_rebaixado(r.calha, v_cro);
        r.dif          := korbe_pec.destino_rebaixado(r.cronologia, v_dif_a);
        r.dif_b        := korbe_pec.destino_rebaixado(r.cronologia, v_dif_b);
        r.classfinal   := korbe_pec.destino_rebaixado(r.dif, v_fin_a);
        r.classfinal_b := korbe_pec.destino_rebaixado(r.dif_b, v_fin_b);
        r.ph           := korbe_pec.destino_rebaixado(r.classfinal, v_ph_a);
        r.ph_b         := korbe_pec.destino_rebaixado(r.classfinal_b, v_ph_b);
        r.camara       := korbe_pec.destino_rebaixado(r.ph, v_cam_a);
        r.camara_b     := korbe_pec.destino_rebaixado(r.ph_b, v_cam_b);
        r.final        := r.camara;
        r.final_b      := r.camara_b;
    ELSE
        r.curral := v_destino; r.calha := v_destino; r.cronologia := v_destino;
        r.dif := v_destino; r.dif_b := v_destino; r.classfinal := v_destino;
        r.classfinal_b := v_destino; r.ph := v_destino; r.ph_b := v_destino;
        r.camara := v_destino; r.camara_b := v_destino;
        r.final   := korbe_pec.destino_rebaixado(v_destino, v_todos_a);
        r.final_b := korbe_pec.destino_rebaixado(v_destino, v_todos_b);
    END IF;
    RETURN r;
END
$$;

-- Brings the destination columns and the condemnation result of the given records up to date.
-- The record's main reason: its first reason in priority order (the typifications' reasons,
-- then "B#D.I.A.", then every other reason), each group by code; NULL without anomalies. The
-- same order as the anomaly grid's (HistoricoAnomalia::VerificaDesclassificacaoSql).
CREATE FUNCTION korbe_pec.motivo_principal(p_id_registro_abate numeric)
RETURNS varchar
LANGUAGE sql
STABLE
AS $$
    SELECT x.motivo
      FROM (SELECT 1 AS grupo, h.motivo_desclassificacao AS motivo
              FROM korbe_pec.historico_anomalia h
             WHERE h.id_registro_abate = p_id_registro_abate
               AND h.motivo_desclassificacao IN (SELECT t.motivo_desclassificacao
                                                   FROM korbe_pec.tipificacao_gado t)
            UNION
            SELECT 2, h.motivo_desclassificacao
              FROM korbe_pec.historico_anomalia h
             WHERE h.id_registro_abate = p_id_registro_abate
               AND h.motivo_desclassificacao = 'B#D.I.A.'
            UNION
            SELECT 3, h.motivo_desclassificacao
              FROM korbe_pec.historico_anomalia h
             WHERE h.id_registro_abate = p_id_registro_abate
               AND h.motivo_desclassificacao NOT IN (SELECT t.motivo_desclassificacao
                                                       FROM korbe_pec.tipificacao_gado t
                                                      WHERE t.motivo_desclassificacao IS NOT NULL)) x
     ORDER BY x.grupo, x.motivo COLLATE "C"
     LIMIT 1
$$;

-- The records are locked first, and derived in the next statement: a session that changes the
-- anomalies of a carcass another session is changing waits for that one to end and then derives
-- from both sessions' rows (a derivation read before the wait would miss the other's).
CREATE FUNCTION korbe_pec.atualiza_procedencias(p_ids numeric[])
RETURNS integer
LANGUAGE plpgsql
AS $$
DECLARE
    v_alterados integer;
BEGIN
    PERFORM 1 FROM korbe_pec.registro_abate r
      WHERE r.id_registro_abate = ANY (p_ids)
      ORDER BY r.id_registro_abate
        FOR UPDATE;
    WITH c AS (
        SELECT r.id_registro_abate, p.*, korbe_pec.motivo_principal(r.id_registro_abate) AS motivo
          FROM korbe_pec.registro_abate r
         CROSS JOIN LATERAL korbe_pec.calcula_procedencias(r.id_lote_abate, r.codigo_empresa,
                                                           r.id_registro_abate) p
         WHERE r.id_registro_abate = ANY (p_ids)
    )
    UPDATE korbe_pec.registro_abate r
       SET motivo_desclassificacao = c.motivo,
           procedencia_curral = c.curral, procedencia_calha = c.calha,
           procedencia_cronologia = c.cronologia, procedencia_dif = c.dif,
           procedencia_dif_b = c.dif_b, procedencia_classfinal = c.classfinal,
           procedencia_classfinal_b = c.classfinal_b, procedencia_ph = c.ph,
           procedencia_ph_b = c.ph_b, procedencia_camara = c.camara,
           procedencia_camara_b = c.camara_b, procedencia_final = c.final,
           procedencia_final_b = c.final_b,
           resultado_classificacao = CASE WHEN c.condenado THEN 'NE'
                                          WHEN r.resultado_classificacao = 'NE' THEN NULL
                                          ELSE r.resultado_classificacao END
      FROM c
     WHERE r.id_registro_abate = c.id_registro_abate
       AND (r.motivo_desclassificacao,
            r.procedencia_curral, r.procedencia_calha, r.procedencia_cronologia, r.procedencia_dif,
            r.procedencia_dif_b, r.procedencia_classfinal, r.procedencia_classfinal_b,
            r.procedencia_ph, r.procedencia_ph_b, r.procedencia_camara, r.procedencia_camara_b,
            r.procedencia_final, r.procedencia_final_b,
            r.resultado_classificacao = 'NE')
           IS DISTINCT FROM
           (c.motivo,
            c.curral, c.calha, c.cronologia, c.dif, c.dif_b, c.classfinal, c.classfinal_b, c.ph,
            c.ph_b, c.camara, c.camara_b, c.final, c.final_b, c.condenado);
    GET DIAGNOSTICS v_alterados = ROW_COUNT;
    RETURN v_alterados;
END
$$;

-- The triggers keep server columns: they run as the owner (SECURITY DEFINER), whoever wrote.
-- A new record starts at its lot's destination (unless the writer filled the columns itself);
-- a record moved to another lot or company is derived again.
CREATE FUNCTION korbe_pec.tg_registro_abate_procedencias()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    c korbe_pec.t_procedencias;
BEGIN
    IF TG_OP = 'INSERT' AND (NEW.procedencia_final IS NOT NULL OR NEW.procedencia_curral IS NOT NULL) THEN
        RETURN NEW;
    END IF;
    c := korbe_pec.calcula_procedencias(NEW.id_lote_abate, NEW.codigo_empresa,
                                        CASE WHEN TG_OP = 'UPDATE' THEN NEW.id_registro_abate END);
    NEW.procedencia_curral := c.curral; NEW.procedencia_calha := c.calha;
    NEW.procedencia_cronologia := c.cronologia; NEW.procedencia_dif := c.dif;
    NEW.procedencia_dif_b := c.dif_b; NEW.procedencia_classfinal := c.classfinal;
    NEW.procedencia_classfinal_b := c.classfinal_b; NEW.procedencia_ph := c.ph;
    NEW.procedencia_ph_b := c.ph_b; NEW.procedencia_camara := c.camara;
    NEW.procedencia_camara_b := c.camara_b; NEW.procedencia_final := c.final;
    NEW.procedencia_final_b := c.final_b;
    RETURN NEW;
END
$$;

CREATE TRIGGER registro_abate_procedencias_ins
    BEFORE INSERT ON korbe_pec.registro_abate
    FOR EACH ROW EXECUTE FUNCTION korbe_pec.tg_registro_abate_procedencias();

CREATE TRIGGER registro_abate_procedencias_upd
    BEFORE UPDATE OF id_lote_abate, codigo_empresa ON korbe_pec.registro_abate
    FOR EACH ROW
    WHEN (OLD.id_lote_abate IS DISTINCT FROM NEW.id_lote_abate
          OR OLD.codigo_empresa IS DISTINCT FROM NEW.codigo_empresa)
    EXECUTE FUNCTION korbe_pec.tg_registro_abate_procedencias();

-- Every change of a record's anomalies re-derives its destinations and its main reason (one
-- statement at a time).
CREATE FUNCTION korbe_pec.tg_historico_anomalia_procedencias()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_ids numeric[];
BEGIN
    IF TG_OP = 'INSERT' THEN
        SELECT array_agg(DISTINCT n.id_registro_abate) INTO v_ids FROM novas n;
    ELSIF TG_OP = 'DELETE' THEN
        SELECT array_agg(DISTINCT o.id_registro_abate) INTO v_ids FROM antigas o;
    ELSE
        SELECT array_agg(DISTINCT x.id_registro_abate) INTO v_ids
          FROM (SELECT n.id_registro_abate FROM novas n
                UNION SELECT o.id_registro_abate FROM antigas o) x;
    END IF;
    IF v_ids IS NOT NULL THEN
        PERFORM korbe_pec.atualiza_procedencias(v_ids);
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER historico_anomalia_procedencias_ins
    AFTER INSERT ON korbe_pec.historico_anomalia
    REFERENCING NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION korbe_pec.tg_historico_anomalia_procedencias();
CREATE TRIGGER historico_anomalia_procedencias_upd
    AFTER UPDATE ON korbe_pec.historico_anomalia
    REFERENCING OLD TABLE AS antigas NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION korbe_pec.tg_historico_anomalia_procedencias();
CREATE TRIGGER historico_anomalia_procedencias_del
    AFTER DELETE ON korbe_pec.historico_anomalia
    REFERENCING OLD TABLE AS antigas
    FOR EACH STATEMENT EXECUTE FUNCTION korbe_pec.tg_historico_anomalia_procedencias();

-- A lot that changes destination re-derives its records.
CREATE FUNCTION korbe_pec.tg_lote_abate_procedencias()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    PERFORM korbe_pec.atualiza_procedencias(
        ARRAY(SELECT r.id_registro_abate FROM korbe_pec.registro_abate r
               WHERE r.id_lote_abate = NEW.id_lote_abate));
    RETURN NULL;
END
$$;

CREATE TRIGGER lote_abate_procedencias
    AFTER UPDATE OF id_destino_abate ON korbe_pec.lote_abate
    FOR EACH ROW
    WHEN (OLD.id_destino_abate IS DISTINCT FROM NEW.id_destino_abate)
    EXECUTE FUNCTION korbe_pec.tg_lote_abate_procedencias();
