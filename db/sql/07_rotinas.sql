-- Server routines, one schema per package. Procedures that end in COMMIT are SECURITY INVOKER
-- (PostgreSQL refuses transaction control in SECURITY DEFINER routines) and are called with
-- CALL outside any transaction block; where they write tables that korbe_user may only read
-- (the sequence history), the work is done by a SECURITY DEFINER function that they call.
-- Every routine checks its arguments before it locks or writes anything: one a routine cannot do
-- without is refused with SQLSTATE 22004 and a message naming it ("Informe a data do abate"); one
-- that is null where null plainly means "nothing" (a lookup of no key, a removal of no reason)
-- gives that nothing.

------------------------------------------------------------------------------------------------
-- PKG_LOTE_ABATE: display texts of the lot list
------------------------------------------------------------------------------------------------
-- Name of the purchase order's owner (rancher).
CREATE FUNCTION pkg_lote_abate.nome_pecuarista(p_id_ordem_compra_gado numeric)
RETURNS varchar
LANGUAGE sql STABLE
RETURN (SELECT e.nome
          FROM korbe_pec.ordem_compra_gado oc
          JOIN korbe_ven.entidade e ON e.id_entidade = oc.id_entidade_proprietario
         WHERE oc.id_ordem_compra_gado = p_id_ordem_compra_gado);

-- The purchase order's property: "description - town/UF".
CREATE FUNCTION pkg_lote_abate.propriedade_rural(p_id_ordem_compra_gado numeric)
RETURNS varchar
LANGUAGE sql STABLE
RETURN (SELECT CAST(p.descricao || coalesce(' - ' || p.municipio || coalesce('/' || p.uf, ''), '') AS varchar)
          FROM korbe_pec.ordem_compra_gado oc
          JOIN korbe_pec.propriedade_rural p ON p.id_propriedade_rural = oc.id_propriedade_rural
         WHERE oc.id_ordem_compra_gado = p_id_ordem_compra_gado);

------------------------------------------------------------------------------------------------
-- Helpers of the classification routines
------------------------------------------------------------------------------------------------
-- Traceability codes (NR, SB, SB-EX) of a lot and the ear-tag text each stands for. A destination
-- with code rows has exactly the codes its rows name: a code they do not name does not exist for
-- it (no ear tag is that code). A destination with no row, and a lot without destination, has
-- the three generic codes, each standing for itself.
CREATE FUNCTION pkg_registro_abate.siglas_rastreabilidade(p_id_lote_abate numeric)
RETURNS TABLE (sigla varchar, identificacao_sigla varchar)
LANGUAGE sql STABLE
AS $$
    WITH definidas AS (
        SELECT s.sigla, s.identificacao_sigla
          FROM korbe_pec.lote_abate l
          JOIN korbe_pec.v_sigla_ident_rastreabilidade s ON s.id_destino_procedencia = l.id_destino_abate
         WHERE l.id_lote_abate = p_id_lote_abate)
    SELECT d.sigla, d.identificacao_sigla FROM definidas d
    UNION ALL
    SELECT g.sigla, g.sigla
      FROM (VALUES (CAST('NR' AS varchar)), ('SB'), ('SB-EX')) g (sigla)
     WHERE NOT EXISTS (SELECT FROM definidas)
$$;

-- Ear-tag text of one traceability code for a lot (above); NULL when the lot's destination does
-- not have that code.
CREATE FUNCTION pkg_registro_abate.sigla_rastreabilidade(p_id_lote_abate numeric, p_sigla varchar)
RETURNS varchar
LANGUAGE sql STABLE
RETURN (SELECT s.identificacao_sigla
          FROM pkg_registro_abate.siglas_rastreabilidade(p_id_lote_abate) s
         WHERE s.sigla = p_sigla);

-- Result of a reason on a record, as the anomaly grid derives it: the effect's result when the
-- reason declassifies at the lot's destination, else "NR" for an ear tag that is the NR or SB
-- code of the lot's destination, else "EX".
CREATE FUNCTION korbe_pec.resultado_motivo(p_id_registro_abate numeric, p_motivo varchar)
RETURNS varchar
LANGUAGE sql STABLE
RETURN (SELECT CASE
                   WHEN dm.desclassifica = 1 THEN dm.resultado_classificacao
                   WHEN EXISTS (SELECT FROM pkg_registro_abate.siglas_rastreabilidade(r.id_lote_abate) s
                                 WHERE s.sigla IN ('NR', 'SB') AND s.identificacao_sigla = r.numero_brinco)
                       THEN 'NR'
                   ELSE 'EX'
               END
          FROM korbe_pec.registro_abate r
          JOIN korbe_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
          LEFT JOIN korbe_pec.destino_abate_motivo dm
            ON dm.id_destino_abate = l.id_destino_abate AND dm.motivo_desclassificacao = p_motivo
         WHERE r.id_registro_abate = p_id_registro_abate);

CREATE FUNCTION korbe_pec.registro_inexistente(p_id_registro_abate numeric)
RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    RAISE EXCEPTION USING ERRCODE = 'P0002',
        MESSAGE = format('Registro de abate %s não encontrado', p_id_registro_abate);
END
$$;

-- Chronology: a carcass of a lot whose destination uses chronology gets the server's anomaly
-- "CRONOLOGIA" at CRO (band AB, MANUAL 0) when the animal is older than the destination's
-- IDADE_MAXIMA_MESES; otherwise the server's "CRONOLOGIA" anomaly goes. The age is the
-- document's IDADE_MESES, else the months from its birth date to the slaughter date, else the
-- lower limit of the record's age band. Anomalies entered by hand (MANUAL 1) are left alone.
CREATE FUNCTION korbe_pec.aplica_cronologia(p_id_registro_abate numeric)
RETURNS void
LANGUAGE plpgsql
AS $$
DECLARE
    v record;
BEGIN
    SELECT r.id_registro_abate, d.utiliza_cronologia, d.idade_maxima_meses,
           coalesce(dia.idade_meses,
                    trunc(korbe_compat.months_between(r.data_abate, dia.data_nascimento)),
                    i.meses_inicio) AS meses
      INTO v
      FROM korbe_pec.registro_abate r
      JOIN korbe_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
      LEFT JOIN korbe_pec.destino_abate d ON d.id_destino_abate = l.id_destino_abate
      LEFT JOIN korbe_pec.dia dia ON dia.id_dia = r.id_dia
      LEFT JOIN korbe_pec.idade i ON i.id_idade = r.id_idade
     WHERE r.id_registro_abate = p_id_registro_abate;
    IF NOT FOUND THEN
        PERFORM korbe_pec.registro_inexistente(p_id_registro_abate);
    END IF;
    IF coalesce(v.utiliza_cronologia, 0) = 1 AND v.idade_maxima_meses IS NOT NULL
       AND v.meses > v.idade_maxima_meses THEN
        IF NOT EXISTS (SELECT FROM korbe_pec.historico_anomalia h
                        WHERE h.id_registro_abate = p_id_registro_abate
                          AND h.motivo_desclassificacao = 'CRONOLOGIA') THEN
            INSERT INTO korbe_pec.historico_anomalia
                   (id_registro_abate, motivo_desclassificacao, resultado_classificacao,
                    ponto_controle, banda, manual)
            VALUES (p_id_registro_abate, 'CRONOLOGIA',
                    korbe_pec.resultado_motivo(p_id_registro_abate, 'CRONOLOGIA'), 'CRO', 'AB', 0);
        END IF;
    ELSE
        DELETE FROM korbe_pec.historico_anomalia h
         WHERE h.id_registro_abate = p_id_registro_abate
           AND h.motivo_desclassificacao = 'CRONOLOGIA' AND h.manual = 0;
    END IF;
END
$$;

-- pH of one side (A, B, or AB when the company does not classify per band): a measured pH above
-- the company's PH_MAXIMO gives the server's anomaly "PH" at PH on that band (MANUAL 0); a
-- measured pH within the limit removes it; an unmeasured side changes nothing.
CREATE FUNCTION korbe_pec.aplica_ph_banda(p_id_registro_abate numeric, p_banda varchar,
                                          p_ph numeric, p_ph_maximo numeric)
RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    IF p_ph IS NULL THEN
        RETURN;
    END IF;
    IF p_ph > p_ph_maximo THEN
        IF NOT EXISTS (SELECT FROM korbe_pec.historico_anomalia h
                        WHERE h.id_registro_abate = p_id_registro_abate
                          AND h.motivo_desclassificacao = 'PH' AND h.ponto_controle = 'PH'
                          AND h.banda = p_banda) THEN
            INSERT INTO korbe_pec.historico_anomalia
                   (id_registro_abate, motivo_desclassificacao, resultado_classificacao,
                    ponto_controle, banda, manual)
            VALUES (p_id_registro_abate, 'PH', korbe_pec.resultado_motivo(p_id_registro_abate, 'PH'),
                    'PH', p_banda, 0);
        END IF;
    ELSE
        DELETE FROM korbe_pec.historico_anomalia h
         WHERE h.id_registro_abate = p_id_registro_abate
           AND h.motivo_desclassificacao = 'PH' AND h.ponto_controle = 'PH'
           AND h.banda = p_banda AND h.manual = 0;
    END IF;
END
$$;

CREATE FUNCTION korbe_pec.aplica_ph(p_id_registro_abate numeric, p_lado numeric)
RETURNS void
LANGUAGE plpgsql
AS $$
DECLARE
    v record;
BEGIN
    SELECT r.ph_banda_a, r.ph_banda_b, coalesce(p.ph_maximo, 5.80) AS ph_maximo,
           coalesce(p.utiliza_desclassificacao_banda, 0) = 1 AS por_banda
      INTO v
      FROM korbe_pec.registro_abate r
      LEFT JOIN korbe_pec.parametros p ON p.codigo_empresa = r.codigo_empresa
     WHERE r.id_registro_abate = p_id_registro_abate;
    IF NOT FOUND THEN
        PERFORM korbe_pec.registro_inexistente(p_id_registro_abate);
    END IF;
    IF v.por_banda THEN
        IF coalesce(p_lado, 0) IN (0, 1) THEN
            PERFORM korbe_pec.aplica_ph_banda(p_id_registro_abate, 'A', v.ph_banda_a, v.ph_maximo);
        END IF;
        IF coalesce(p_lado, 0) IN (0, 2) THEN
            PERFORM korbe_pec.aplica_ph_banda(p_id_registro_abate, 'B', v.ph_banda_b, v.ph_maximo);
        END IF;
    ELSE
        PERFORM korbe_pec.aplica_ph_banda(p_id_registro_abate, 'AB',
                                          greatest(v.ph_banda_a, v.ph_banda_b), v.ph_maximo);
    END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- PKG_REGISTRO_ABATE: classification
------------------------------------------------------------------------------------------------
-- Chronology of the lot's records that carry a document (p_id_dia > 0) or, without one, the ear
-- tag p_numero_brinco. Commits nothing: a record post calls it inside its own transaction.
CREATE PROCEDURE pkg_registro_abate.verifica_cronologia_sem_commit(p_id_dia numeric,
                                                                   p_numero_brinco varchar,
                                                                   p_id_lote_abate numeric)
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_id      numeric;
    v_empresa numeric;
BEGIN
    FOR v_id, v_empresa IN
        SELECT r.id_registro_abate, r.codigo_empresa
          FROM korbe_pec.registro_abate r
         WHERE r.id_lote_abate = p_id_lote_abate
           AND CASE WHEN coalesce(p_id_dia, 0) > 0 THEN r.id_dia = p_id_dia
                    ELSE r.numero_brinco = p_numero_brinco END
    LOOP
        PERFORM korbe_pec.exige_escrita('U', v_empresa);
        PERFORM korbe_pec.aplica_cronologia(v_id);
        PERFORM korbe_pec.atualiza_procedencias(ARRAY[v_id]);
    END LOOP;
END
$$;

-- The same check on its own, then commits.
CREATE PROCEDURE pkg_registro_abate.verifica_cronologia(p_id_dia numeric, p_numero_brinco varchar,
                                                        p_id_lote_abate numeric)
LANGUAGE plpgsql
AS $$
BEGIN
    CALL pkg_registro_abate.verifica_cronologia_sem_commit(p_id_dia, p_numero_brinco, p_id_lote_abate);
    COMMIT;
END
$$;

-- Re-derives the record's chronology anomaly and all its destinations (no commit).
CREATE PROCEDURE pkg_registro_abate.classifica_cronologia(p_id_registro_abate numeric)
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF p_id_registro_abate IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22004', MESSAGE = 'Informe o registro de abate';
    END IF;
    PERFORM korbe_pec.exige_escrita_registro('U', p_id_registro_abate);
    PERFORM korbe_pec.aplica_cronologia(p_id_registro_abate);
    PERFORM korbe_pec.atualiza_procedencias(ARRAY[p_id_registro_abate]);
END
$$;

-- Re-derives the record's pH anomalies (side 0 both, 1 A, 2 B; null as 0) and all its destinations.
CREATE PROCEDURE pkg_registro_abate.classifica_ph(p_id_registro_abate numeric, p_lado numeric DEFAULT 0)
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF p_id_registro_abate IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22004', MESSAGE = 'Informe o registro de abate';
    END IF;
    PERFORM korbe_pec.exige_escrita_registro('U', p_id_registro_abate);
    PERFORM korbe_pec.aplica_ph(p_id_registro_abate, p_lado);
    PERFORM korbe_pec.atualiza_procedencias(ARRAY[p_id_registro_abate]);
END
$$;

------------------------------------------------------------------------------------------------
-- PKG_HISTORICO_ANOMALIA
------------------------------------------------------------------------------------------------
-- The destination a carcass falls to at control point p_ponto_controle on side p_banda ("B" =
-- side B, anything else side A; CUR, CAL and CRO have one side) with the reason p_motivo: the
-- downgrade rule applied to the destination the carcass holds before that point (the column of
-- the point before it, or the lot's destination at CUR). p_opcao 0 counts the record's stored
-- anomalies at that point and side together with p_motivo; 1 counts p_motivo alone.
-- NULL when the record does not exist or its lot has no destination.
CREATE FUNCTION pkg_historico_anomalia.retorna_proxima_procedencia(
    p_id_registro_abate numeric, p_ponto_controle varchar, p_motivo varchar,
    p_opcao numeric, p_banda varchar)
RETURNS numeric
LANGUAGE plpgsql STABLE
AS $$
DECLARE
    v_ponto   varchar := korbe_pec.ponto_efetivo(p_ponto_controle);
    v_lado_b  boolean := upper(trim(coalesce(p_banda, ''))) = 'B';
    v_lote    numeric;
    v_antes   numeric;
    v_motivos varchar[] := ARRAY[p_motivo];
    r         korbe_pec.registro_abate%ROWTYPE;
BEGIN
    SELECT * INTO r FROM korbe_pec.registro_abate x WHERE x.id_registro_abate = p_id_registro_abate;
    IF NOT FOUND THEN
        RETURN NULL;
    END IF;
    SELECT l.id_destino_abate INTO v_lote FROM korbe_pec.lote_abate l WHERE l.id_lote_abate = r.id_lote_abate;
    IF v_lote IS NULL THEN
        RETURN NULL;
    END IF;
    v_antes := CASE v_ponto
                   WHEN 'CUR' THEN v_lote
                   WHEN 'CAL' THEN r.procedencia_curral
                   WHEN 'CRO' THEN r.procedencia_calha
                   WHEN 'DIF' THEN r.procedencia_cronologia
                   WHEN 'FIN' THEN CASE WHEN v_lado_b THEN r.procedencia_dif_b ELSE r.procedencia_dif END
                   WHEN 'PH' THEN CASE WHEN v_lado_b THEN r.procedencia_classfinal_b ELSE r.procedencia_classfinal END
                   WHEN 'CAM' THEN CASE WHEN v_lado_b THEN r.procedencia_ph_b ELSE r.procedencia_ph END
               END;
    IF coalesce(p_opcao, 0) = 0 THEN
        v_motivos := v_motivos || ARRAY(
            SELECT h.motivo_desclassificacao
              FROM korbe_pec.historico_anomalia h
             WHERE h.id_registro_abate = p_id_registro_abate
               AND korbe_pec.ponto_efetivo(h.ponto_controle) = v_ponto
               AND h.motivo_desclassificacao IS NOT NULL
               AND (v_ponto IN ('CUR', 'CAL', 'CRO')
                    OR (v_lado_b AND h.banda IS DISTINCT FROM 'A')
                    OR (NOT v_lado_b AND h.banda IS DISTINCT FROM 'B')));
    END IF;
    RETURN korbe_pec.destino_rebaixado(coalesce(v_antes, v_lote), v_motivos);
END
$$;

-- Animal-level anomaly of a document: registers the reason once per document and marks the
-- document declassified with it (the window's animal-level registration in one call). The result
-- may be empty; the document and the reason may not.
CREATE PROCEDURE pkg_historico_anomalia.insere_anomalia_dia(p_id_dia numeric, p_motivo varchar,
                                                            p_resultado_classificacao varchar)
LANGUAGE plpgsql
AS $$
BEGIN
    IF p_id_dia IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22004', MESSAGE = 'Informe o DIA do animal';
    ELSIF coalesce(p_motivo, '') = '' THEN
        RAISE EXCEPTION USING ERRCODE = '22004', MESSAGE = 'Informe o motivo da desclassificação';
    END IF;
    IF NOT EXISTS (SELECT FROM korbe_pec.historico_anomalia_dia h
                    WHERE h.id_dia = p_id_dia AND h.motivo_desclassificacao = p_motivo) THEN
        INSERT INTO korbe_pec.historico_anomalia_dia (id_dia, resultado_classificacao, motivo_desclassificacao)
        VALUES (p_id_dia, p_resultado_classificacao, p_motivo);
        UPDATE korbe_pec.dia SET desclassificado = 1, motivo_desclassificacao = p_motivo
         WHERE id_dia = p_id_dia;
    END IF;
END
$$;

-- Removes a reason from a document and recomputes its summary from the remaining reasons
-- (the first by id), or clears it when none remains. Without a document (a record that has none)
-- or a reason there is nothing to remove, and nothing changes.
CREATE PROCEDURE pkg_historico_anomalia.exclui_anomalia_dia(p_id_dia numeric, p_motivo varchar)
LANGUAGE plpgsql
AS $$
DECLARE
    v_motivo varchar;
BEGIN
    IF p_id_dia IS NULL OR coalesce(p_motivo, '') = '' THEN
        RETURN;
    END IF;
    DELETE FROM korbe_pec.historico_anomalia_dia h
     WHERE h.id_dia = p_id_dia AND h.motivo_desclassificacao = p_motivo;
    SELECT h.motivo_desclassificacao INTO v_motivo
      FROM korbe_pec.historico_anomalia_dia h
     WHERE h.id_dia = p_id_dia
     ORDER BY h.id_historico_anomalia_dia
     LIMIT 1;
    UPDATE korbe_pec.dia
       SET desclassificado = CASE WHEN v_motivo IS NULL THEN 0 ELSE 1 END,
           motivo_desclassificacao = v_motivo
     WHERE id_dia = p_id_dia;
END
$$;

------------------------------------------------------------------------------------------------
-- The day a routine works on: a slaughter date and a company, both required (22004), checked
-- before any lock or write.
CREATE FUNCTION korbe_pec.exige_dia(p_data date, p_codigo_empresa numeric)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF p_data IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22004', MESSAGE = 'Informe a data do abate';
    ELSIF p_codigo_empresa IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22004', MESSAGE = 'Informe a empresa';
    END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- PKG_REGISTRO_ABATE: print marks
------------------------------------------------------------------------------------------------
-- Print marks are the server's: only this routine writes them, for a user with the print
-- permission (KORBE_RH.FUNCIONARIO.PERMITE_IMP_ETQ_MAN_BRINCO = 1) on a permitted company (any
-- company when p_por_empresa is false; null counts as true).
CREATE FUNCTION korbe_pec.exige_permissao_impressao(p_codigo_empresa numeric, p_por_empresa boolean DEFAULT true)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF EXISTS (SELECT FROM pg_roles r WHERE r.rolname = session_user AND r.rolsuper) THEN
        RETURN;
    END IF;
    IF NOT EXISTS (SELECT FROM korbe_rh.funcionario f
                    WHERE f.username = korbe.usuario() AND f.permite_imp_etq_man_brinco = 1) THEN
        RAISE EXCEPTION USING ERRCODE = '42501',
            MESSAGE = 'Usuário sem permissão para imprimir etiquetas';
    END IF;
    IF coalesce(p_por_empresa, true) THEN
        PERFORM korbe_pec.exige_empresa(p_codigo_empresa);
    END IF;
END
$$;

-- Marks the records of a badge (same first four characters, date and company) as printed; with
-- p_reimpressao <> 0 the records already printed are marked as second copies instead, and a
-- badge with no printed record is marked as a first print. Without a badge nothing is marked.
CREATE PROCEDURE pkg_registro_abate.marca_impressao(p_cracha varchar, p_reimpressao numeric,
                                                    p_codigo_empresa numeric, p_data_abate date)
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_linhas integer := 0;
BEGIN
    PERFORM korbe_pec.exige_dia(p_data_abate, p_codigo_empresa);
    PERFORM korbe_pec.exige_permissao_impressao(p_codigo_empresa);
    IF coalesce(p_reimpressao, 0) <> 0 THEN
        UPDATE korbe_pec.registro_abate r
           SET segunda_via = 1, usuario_segunda_via = korbe.usuario(),
               procedencia_imp_segunda_via = r.procedencia_final,
               procedencia_imp_segunda_via_b = r.procedencia_final_b,
               data_imp_segunda_via = LOCALTIMESTAMP(0)
         WHERE substr(r.cracha, 1, 4) = substr(p_cracha, 1, 4)
           AND r.data_abate = p_data_abate AND r.codigo_empresa = p_codigo_empresa
           AND coalesce(r.imprimiu, 0) = 1;
        GET DIAGNOSTICS v_linhas = ROW_COUNT;
    END IF;
    IF v_linhas = 0 THEN
        UPDATE korbe_pec.registro_abate r
           SET imprimiu = 1, procedencia_impressao = r.procedencia_final,
               procedencia_impressao_b = r.procedencia_final_b
         WHERE substr(r.cracha, 1, 4) = substr(p_cracha, 1, 4)
           AND r.data_abate = p_data_abate AND r.codigo_empresa = p_codigo_empresa;
    END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- PKG_REGISTRO_ABATE: slaughter sequence
------------------------------------------------------------------------------------------------
-- Sequence changes need a user who may edit (VISUALIZA_RASTREABILIDADE), holds
-- PERMITE_REORGANIZAR_SEQ_ABATE, has no update restriction and is permitted the company (the
-- cluster owner and other superusers pass, for maintenance).
CREATE FUNCTION korbe_pec.exige_permissao_sequencia(p_codigo_empresa numeric)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF EXISTS (SELECT FROM pg_roles r WHERE r.rolname = session_user AND r.rolsuper) THEN
        RETURN;
    END IF;
    IF NOT EXISTS (SELECT FROM korbe_rh.funcionario f
                    WHERE f.username = korbe.usuario() AND f.permite_reorganizar_seq_abate = 1
                      AND f.visualiza_rastreabilidade = 1)
       OR pkg_korbe.get_no_update() = 1 THEN
        RAISE EXCEPTION USING ERRCODE = '42501',
            MESSAGE = 'Usuário sem permissão para alterar a sequência de abate';
    END IF;
    PERFORM korbe_pec.exige_empresa(p_codigo_empresa);
END
$$;

-- Whether each company numbers its day on its own (TIPO_SEQUENCIA_ABATE "E", the default) or one
-- sequence runs across companies.
CREATE FUNCTION korbe_pec.sequencia_por_empresa()
RETURNS boolean
LANGUAGE sql STABLE
RETURN coalesce((SELECT c.tipo_sequencia_abate FROM korbe.config_korbe c LIMIT 1), 'E') = 'E';

-- Day-wide renumbering of the records of a date (lot date) and company in lot order (lot
-- SEQUENCIA, then the record's current sequence). With TIPO_SEQUENCIA_ABATE "E" the records get
-- 1..n; otherwise (one sequence across companies) they keep the set of numbers they hold, handed
-- out again in lot order. One history row per changed record, REORGANIZAR_SEQUENCIA 1,
-- operation "R", all rows of one run under one ID_REORGANIZACAO; the run itself is a row of
-- REORGANIZACAO_SEQUENCIA even when it changed nothing. Returns the changed count.
CREATE FUNCTION korbe_pec.executa_reorganizacao(p_data date, p_codigo_empresa numeric)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_por_empresa boolean;
    v_run         numeric;
    v_alterados   integer;
BEGIN
    PERFORM korbe_pec.exige_dia(p_data, p_codigo_empresa);
    PERFORM korbe_pec.exige_permissao_sequencia(p_codigo_empresa);
    PERFORM korbe_seg.trava_rotina('sequencia_abate:' || p_data || ':' || p_codigo_empresa);
    PERFORM 1
       FROM korbe_pec.registro_abate r
       JOIN korbe_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
      WHERE l.data = p_data AND r.codigo_empresa = p_codigo_empresa
        FOR UPDATE OF r;
    v_por_empresa := korbe_pec.sequencia_por_empresa();
    INSERT INTO korbe_pec.reorganizacao_sequencia
           (data_abate, codigo_empresa, usuario, data_execucao, registros_alterados)
    VALUES (p_data, p_codigo_empresa, korbe.usuario(), LOCALTIMESTAMP(0), 0)
    RETURNING id_reorganizacao INTO v_run;

    WITH dia AS (
        SELECT r.id_registro_abate, r.sequencia_abate,
               row_number() OVER (ORDER BY l.sequencia, l.id_lote_abate,
                                           r.sequencia_abate NULLS LAST, r.id_registro_abate) AS pos
          FROM korbe_pec.registro_abate r
          JOIN korbe_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
         WHERE l.data = p_data AND r.codigo_empresa = p_codigo_empresa
    ), numeros AS (
        SELECT d.sequencia_abate AS numero, row_number() OVER (ORDER BY d.sequencia_abate) AS pos
          FROM dia d WHERE d.sequencia_abate IS NOT NULL
    ), alvo AS (
        SELECT d.id_registro_abate, d.sequencia_abate AS anterior,
               CASE WHEN v_por_empresa THEN d.pos
                    ELSE coalesce(n.numero,
                                  (SELECT coalesce(max(x.sequencia_abate), 0)
                                     FROM korbe_pec.registro_abate x WHERE x.data_abate = p_data)
                                  + d.pos - (SELECT count(*) FROM numeros))
               END AS nova
          FROM dia d LEFT JOIN numeros n ON n.pos = d.pos
    ), alterados AS (
        UPDATE korbe_pec.registro_abate r
           SET sequencia_abate = a.nova
          FROM alvo a
         WHERE r.id_registro_abate = a.id_registro_abate
           AND r.sequencia_abate IS DISTINCT FROM a.nova
     RETURNING r.id_registro_abate, a.anterior, a.nova
    )
    INSERT INTO korbe_pec.historico_seq_registro_abate
           (id_registro_abate, sequencia_abate_atual, sequencia_abate_anterior, usuario_alteracao,
            data_alteracao, reorganizar_sequencia, operacao, id_reorganizacao)
    SELECT x.id_registro_abate, x.nova, x.anterior, korbe.usuario(), LOCALTIMESTAMP(0), 1, 'R', v_run
      FROM alterados x;
    GET DIAGNOSTICS v_alterados = ROW_COUNT;
    UPDATE korbe_pec.reorganizacao_sequencia SET registros_alterados = v_alterados
     WHERE id_reorganizacao = v_run;
    RETURN v_alterados;
END
$$;

-- Undo of the date and company's latest renumbering not yet undone: every record it changed
-- gets back the number it had before it. The restoring changes are history rows too
-- (REORGANIZAR_SEQUENCIA 1, operation "D", ID_REORGANIZACAO of the run undone) and the run and its
-- rows are marked DESFEITA; a second undo takes the run before.
-- Refused, changing nothing, when there is no run; when the latest run changed nothing (it has
-- nothing to undo, and an older run is not what the user last did); when a record of the run no
-- longer holds the number the run gave it (moved, or renumbered outside the routines, since); and
-- when a number it would give back is held by a record that is not the run's (added or moved
-- since). The undo never gives two records one number.
CREATE FUNCTION korbe_pec.desfaz_reorganizacao(p_data date, p_codigo_empresa numeric)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_run       korbe_pec.reorganizacao_sequencia%ROWTYPE;
    v_dia       text := to_char(p_data, 'DD/MM/YYYY');
    v_movidos   integer;
    v_ocupada   numeric;
    v_alterados integer;
BEGIN
    PERFORM korbe_pec.exige_dia(p_data, p_codigo_empresa);
    PERFORM korbe_pec.exige_permissao_sequencia(p_codigo_empresa);
    PERFORM korbe_seg.trava_rotina('sequencia_abate:' || p_data || ':' || p_codigo_empresa);
    SELECT * INTO v_run
      FROM korbe_pec.reorganizacao_sequencia x
     WHERE x.data_abate = p_data AND x.codigo_empresa = p_codigo_empresa AND x.desfeita = 0
     ORDER BY x.id_reorganizacao DESC
     LIMIT 1;
    IF NOT FOUND THEN
        RAISE EXCEPTION USING ERRCODE = 'P0002',
            MESSAGE = format('Não há reorganização da sequência de abate a desfazer em %s', v_dia);
    END IF;
    IF v_run.registros_alterados = 0 THEN
        RAISE EXCEPTION USING ERRCODE = 'P0002',
            MESSAGE = format('A última reorganização da sequência de abate de %s não alterou '
                             'nenhum registro: não há o que desfazer', v_dia);
    END IF;

    -- The run's records, held until the undo ends.
    PERFORM 1
       FROM korbe_pec.historico_seq_registro_abate h
       JOIN korbe_pec.registro_abate r ON r.id_registro_abate = h.id_registro_abate
      WHERE h.id_reorganizacao = v_run.id_reorganizacao AND h.operacao = 'R'
        FOR UPDATE OF r;
    -- Once every record of the run holds the number the run gave it, a number it would give
    -- back clashes exactly when the run did not give that number and some record holds it.
    -- (Set operations and index probes only: right after a renumbering the statistics know
    -- nothing of the run's history rows.)
    WITH alvo AS (
        SELECT r.sequencia_abate AS atual, h.sequencia_abate_atual AS dada,
               h.sequencia_abate_anterior AS nova
          FROM korbe_pec.historico_seq_registro_abate h
          JOIN korbe_pec.registro_abate r ON r.id_registro_abate = h.id_registro_abate
         WHERE h.id_reorganizacao = v_run.id_reorganizacao AND h.operacao = 'R'
    )
    SELECT (SELECT count(*) FROM alvo a WHERE a.atual IS DISTINCT FROM a.dada),
           (SELECT min(n.nova)
              FROM (SELECT a.nova FROM alvo a EXCEPT SELECT a.dada FROM alvo a) n
             WHERE EXISTS (SELECT FROM korbe_pec.registro_abate o
                            WHERE o.data_abate = p_data AND o.codigo_empresa = p_codigo_empresa
                              AND o.sequencia_abate = n.nova))
      INTO v_movidos, v_ocupada;
    IF v_movidos > 0 THEN
        RAISE EXCEPTION USING ERRCODE = '55000',
            MESSAGE = format('A reorganização da sequência de abate de %s não pode ser desfeita: '
                             '%s registro(s) reorganizado(s) mudaram de sequência depois dela', v_dia, v_movidos);
    END IF;
    IF v_ocupada IS NOT NULL THEN
        RAISE EXCEPTION USING ERRCODE = '55000',
            MESSAGE = format('A reorganização da sequência de abate de %s não pode ser desfeita: '
                             'a sequência %s, que ela devolveria, é de um registro incluído ou '
                             'movido depois', v_dia, v_ocupada);
    END IF;

    WITH alvo AS (
        SELECT h.id_registro_abate, h.sequencia_abate_anterior AS nova, r.sequencia_abate AS anterior
          FROM korbe_pec.historico_seq_registro_abate h
          JOIN korbe_pec.registro_abate r ON r.id_registro_abate = h.id_registro_abate
         WHERE h.id_reorganizacao = v_run.id_reorganizacao AND h.operacao = 'R'
    ), alterados AS (
        UPDATE korbe_pec.registro_abate r
           SET sequencia_abate = a.nova
          FROM alvo a
         WHERE r.id_registro_abate = a.id_registro_abate
           AND r.sequencia_abate IS DISTINCT FROM a.nova
     RETURNING r.id_registro_abate, a.nova, a.anterior
    )
    INSERT INTO korbe_pec.historico_seq_registro_abate
           (id_registro_abate, sequencia_abate_atual, sequencia_abate_anterior, usuario_alteracao,
            data_alteracao, reorganizar_sequencia, operacao, id_reorganizacao)
    SELECT x.id_registro_abate, x.nova, x.anterior, korbe.usuario(), LOCALTIMESTAMP(0), 1, 'D',
           v_run.id_reorganizacao
      FROM alterados x;
    GET DIAGNOSTICS v_alterados = ROW_COUNT;

    UPDATE korbe_pec.historico_seq_registro_abate h
       SET desfeita = 1
     WHERE h.id_reorganizacao = v_run.id_reorganizacao AND h.operacao = 'R';
    UPDATE korbe_pec.reorganizacao_sequencia x
       SET desfeita = 1
     WHERE x.id_reorganizacao = v_run.id_reorganizacao;
    RETURN v_alterados;
END
$$;

-- Moves one record one place within its lot (p_direcao -1 earlier, +1 later) by swapping
-- sequence numbers with its neighbour among the lot's records of that date and company; two
-- history rows (REORGANIZAR_SEQUENCIA 0, operation "A" or "T"). The first record cannot advance
-- and the last cannot be delayed: nothing changes. A record outside the lot is an error.
CREATE FUNCTION korbe_pec.move_sequencia(p_id_registro_abate numeric, p_data date,
                                         p_codigo_empresa numeric, p_id_lote_abate numeric,
                                         p_direcao integer)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_registro korbe_pec.registro_abate%ROWTYPE;
    v_vizinho  korbe_pec.registro_abate%ROWTYPE;
    v_operacao varchar := CASE WHEN p_direcao < 0 THEN 'A' ELSE 'T' END;
BEGIN
    IF p_id_registro_abate IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22004', MESSAGE = 'Informe o registro de abate';
    END IF;
    PERFORM korbe_pec.exige_dia(p_data, p_codigo_empresa);
    IF p_id_lote_abate IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22004', MESSAGE = 'Informe o lote de abate';
    ELSIF p_direcao IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22004',
            MESSAGE = 'Informe se a sequência de abate adianta ou retarda';
    END IF;
    PERFORM korbe_pec.exige_permissao_sequencia(p_codigo_empresa);
    PERFORM korbe_seg.trava_rotina('sequencia_abate:' || p_data || ':' || p_codigo_empresa);
    SELECT * INTO v_registro FROM korbe_pec.registro_abate r
     WHERE r.id_registro_abate = p_id_registro_abate FOR UPDATE;
    IF NOT FOUND THEN
        PERFORM korbe_pec.registro_inexistente(p_id_registro_abate);
    END IF;
    PERFORM korbe_pec.exige_permissao_sequencia(v_registro.codigo_empresa);
    IF v_registro.id_lote_abate IS DISTINCT FROM p_id_lote_abate THEN
        RAISE EXCEPTION USING ERRCODE = '22023',
            MESSAGE = format('O registro de abate %s não pertence ao lote %s', p_id_registro_abate,
                             p_id_lote_abate);
    END IF;
    IF v_registro.sequencia_abate IS NULL THEN
        RETURN 0;
    END IF;

    SELECT r.* INTO v_vizinho
      FROM korbe_pec.registro_abate r
      JOIN korbe_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
     WHERE r.id_lote_abate = p_id_lote_abate AND l.data = p_data
       AND r.codigo_empresa = p_codigo_empresa
       AND r.id_registro_abate <> p_id_registro_abate
       AND CASE WHEN p_direcao < 0 THEN r.sequencia_abate < v_registro.sequencia_abate
                ELSE r.sequencia_abate > v_registro.sequencia_abate END
     ORDER BY CASE WHEN p_direcao < 0 THEN -r.sequencia_abate ELSE r.sequencia_abate END,
              r.id_registro_abate
     LIMIT 1
       FOR UPDATE OF r;
    IF NOT FOUND THEN
        RETURN 0;
    END IF;

    -- One statement, so that the two numbers pass each other (the day's numbers are unique).
    UPDATE korbe_pec.registro_abate r
       SET sequencia_abate = CASE r.id_registro_abate
                                 WHEN v_registro.id_registro_abate THEN v_vizinho.sequencia_abate
                                 ELSE v_registro.sequencia_abate END
     WHERE r.id_registro_abate IN (v_registro.id_registro_abate, v_vizinho.id_registro_abate);
    INSERT INTO korbe_pec.historico_seq_registro_abate
           (id_registro_abate, sequencia_abate_atual, sequencia_abate_anterior, usuario_alteracao,
            data_alteracao, reorganizar_sequencia, operacao)
    VALUES (v_registro.id_registro_abate, v_vizinho.sequencia_abate, v_registro.sequencia_abate,
            korbe.usuario(), LOCALTIMESTAMP(0), 0, v_operacao),
           (v_vizinho.id_registro_abate, v_registro.sequencia_abate, v_vizinho.sequencia_abate,
            korbe.usuario(), LOCALTIMESTAMP(0), 0, v_operacao);
    RETURN 2;
END
$$;

CREATE PROCEDURE pkg_registro_abate.reorganiza_sequencia(p_data date, p_codigo_empresa numeric)
LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM korbe_pec.executa_reorganizacao(p_data, p_codigo_empresa);
    COMMIT;
END
$$;

CREATE PROCEDURE pkg_registro_abate.desfazer_reorganizacao_seq(p_data date, p_codigo_empresa numeric)
LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM korbe_pec.desfaz_reorganizacao(p_data, p_codigo_empresa);
    COMMIT;
END
$$;

CREATE PROCEDURE pkg_registro_abate.adianta_sequencia(p_id_registro_abate numeric, p_data date,
                                                      p_codigo_empresa numeric, p_id_lote_abate numeric)
LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM korbe_pec.move_sequencia(p_id_registro_abate, p_data, p_codigo_empresa, p_id_lote_abate, -1);
    COMMIT;
END
$$;

CREATE PROCEDURE pkg_registro_abate.retarda_sequencia(p_id_registro_abate numeric, p_data date,
                                                      p_codigo_empresa numeric, p_id_lote_abate numeric)
LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM korbe_pec.move_sequencia(p_id_registro_abate, p_data, p_codigo_empresa, p_id_lote_abate, 1);
    COMMIT;
END
$$;

------------------------------------------------------------------------------------------------
-- PKG_LAYOUT_EXP
------------------------------------------------------------------------------------------------
-- Records when and by whom a label layout was last used.
-- A layout's last use is written for a user who may print labels (as the print marks) and, for
-- a layout a company prints its labels with (KORBE_PEC.PARAMETROS), is permitted one of those
-- companies.
CREATE PROCEDURE pkg_layout_exp.setar_data_utilizacao(p_id_layout_exp numeric)
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_empresa numeric;
BEGIN
    SELECT p.codigo_empresa INTO v_empresa
      FROM korbe_pec.parametros p
     WHERE p.layout_etiqueta_classificacao = p_id_layout_exp
     ORDER BY korbe.permissao_empresa(p.codigo_empresa) DESC, p.codigo_empresa
     LIMIT 1;
    PERFORM korbe_pec.exige_permissao_impressao(v_empresa, v_empresa IS NOT NULL);
    UPDATE korbe_ven.layout_exp
       SET data_ultima_utilizacao = LOCALTIMESTAMP(0), usuario_ultima_utilizacao = korbe.usuario()
     WHERE id_layout_exp = p_id_layout_exp;
END
$$;

------------------------------------------------------------------------------------------------
-- Label helpers
------------------------------------------------------------------------------------------------
-- A text as hexadecimal digits of its UTF-16LE code units, for "<<UNICODE name>>" placeholders.
CREATE FUNCTION korbe.texto_hex_utf16le(p_texto text)
RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN (SELECT coalesce(string_agg(upper(lpad(to_hex(u.w & 255), 2, '0') || lpad(to_hex(u.w >> 8), 2, '0')),
                                   '' ORDER BY c.n, u.k), '')
          FROM (SELECT n, ascii(substr(p_texto, n, 1)) AS cp
                  FROM generate_series(1, length(p_texto)) AS n) c
         CROSS JOIN LATERAL (SELECT 1 AS k,
                                    CASE WHEN c.cp < 65536 THEN c.cp
                                         ELSE 55296 + ((c.cp - 65536) >> 10) END AS w
                             UNION ALL
                             SELECT 2, 56320 + ((c.cp - 65536) & 1023) WHERE c.cp >= 65536) u);
