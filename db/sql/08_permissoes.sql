-- Grants and the users' rights, enforced by the server. Nothing of the business schemas is granted
-- to PUBLIC or to login users: a login user reaches the data only after enabling korbe_user.
-- korbe_user may read every business table and write only what the windows write, and of that
-- only what the user's rights allow (row-level security and the write-rights triggers below);
-- the columns the server keeps (sequence, destinations, print and second-copy marks, audit users
-- and times) are written by the routines and triggers alone, as the owner korbe_dono.

------------------------------------------------------------------------------------------------
-- Write rights of the users
------------------------------------------------------------------------------------------------
-- A write to the traceability data is allowed to a user who may edit it (VISUALIZA_RASTREABILIDADE
-- = 1), whose restrictions (KORBE.USUARIO_RESTRICAO) do not forbid the operation ('I' insert,
-- 'U' update, 'D' delete) and who is permitted the row's company (KORBE.USUARIO_EMPRESA), unless
-- p_por_empresa is false (null counts as true). Returns the refusal in the system's words, NULL
-- when allowed. The cluster owner and other superusers pass, for maintenance. An operation must
-- be named (22004).
CREATE FUNCTION korbe.recusa_escrita(p_operacao text, p_empresa numeric, p_por_empresa boolean DEFAULT true)
RETURNS text
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF coalesce(p_operacao, '') = '' THEN
        RAISE EXCEPTION USING ERRCODE = '22004', MESSAGE = 'Informe a operação (I, U ou D)';
    END IF;
    IF EXISTS (SELECT FROM pg_roles r WHERE r.rolname = session_user AND r.rolsuper) THEN
        RETURN NULL;
    END IF;
    IF korbe.permissao_edicao() = 0 THEN
        RETURN format('Usuário %s sem permissão para alterar os dados da rastreabilidade', korbe.usuario());
    END IF;
    IF p_operacao = 'I' AND pkg_korbe.get_no_insert() = 1 THEN
        RETURN format('Usuário %s sem permissão para incluir', korbe.usuario());
    ELSIF p_operacao = 'U' AND pkg_korbe.get_no_update() = 1 THEN
        RETURN format('Usuário %s sem permissão para alterar', korbe.usuario());
    ELSIF p_operacao = 'D' AND pkg_korbe.get_no_delete() = 1 THEN
        RETURN format('Usuário %s sem permissão para excluir', korbe.usuario());
    END IF;
    IF coalesce(p_por_empresa, true) AND korbe.permissao_empresa(p_empresa) = 0 THEN
        RETURN format('Usuário %s sem permissão na empresa %s', korbe.usuario(),
                      coalesce(CAST(p_empresa AS text), '(nenhuma)'));
    END IF;
    RETURN NULL;
END
$$;

-- The same refusal as an error (SQLSTATE 42501).
CREATE FUNCTION korbe_pec.exige_escrita(p_operacao text, p_empresa numeric, p_por_empresa boolean DEFAULT true)
RETURNS void
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_recusa text := korbe.recusa_escrita(p_operacao, p_empresa, p_por_empresa);
BEGIN
    IF v_recusa IS NOT NULL THEN
        RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = v_recusa;
    END IF;
END
$$;

-- The company permission alone (sequence and print routines).
CREATE FUNCTION korbe_pec.exige_empresa(p_empresa numeric)
RETURNS void
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles r WHERE r.rolname = session_user AND r.rolsuper)
       AND korbe.permissao_empresa(p_empresa) = 0 THEN
        RAISE EXCEPTION USING ERRCODE = '42501',
            MESSAGE = format('Usuário %s sem permissão na empresa %s', korbe.usuario(),
                             coalesce(CAST(p_empresa AS text), '(nenhuma)'));
    END IF;
END
$$;

-- The company of a slaughter record, and of an identification document (through its GTA). They run
-- as the owner and return nothing but the company code, so a write refusal names the company
-- ("Usuário NOME sem permissão na empresa N") also for a row the user cannot read.
CREATE FUNCTION korbe_pec.empresa_registro(p_id_registro_abate numeric)
RETURNS numeric
LANGUAGE sql STABLE
SECURITY DEFINER SET search_path = pg_catalog, pg_temp
RETURN (SELECT r.codigo_empresa FROM korbe_pec.registro_abate r
         WHERE r.id_registro_abate = p_id_registro_abate);

CREATE FUNCTION korbe_pec.empresa_dia(p_id_dia numeric)
RETURNS numeric
LANGUAGE sql STABLE
SECURITY DEFINER SET search_path = pg_catalog, pg_temp
RETURN (SELECT g.codigo_empresa FROM korbe_pec.dia d JOIN korbe_pec.gta g ON g.id_gta = d.id_gta
         WHERE d.id_dia = p_id_dia);

-- A write to one record (the classification routines).
CREATE FUNCTION korbe_pec.exige_escrita_registro(p_operacao text, p_id_registro_abate numeric)
RETURNS void
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF EXISTS (SELECT FROM korbe_pec.registro_abate r WHERE r.id_registro_abate = p_id_registro_abate) THEN
        PERFORM korbe_pec.exige_escrita(p_operacao, korbe_pec.empresa_registro(p_id_registro_abate));
    END IF;
END
$$;

-- The company a row of a written table belongs to.
CREATE FUNCTION korbe_pec.empresa_da_linha(p_tabela name, p_linha jsonb)
RETURNS numeric
LANGUAGE sql STABLE
RETURN CASE p_tabela
           WHEN 'registro_abate' THEN CAST(p_linha ->> 'codigo_empresa' AS numeric)
           WHEN 'carcaca_pesagem' THEN
               coalesce(CAST(p_linha ->> 'codigo_empresa' AS numeric),
                        korbe_pec.empresa_registro(CAST(p_linha ->> 'id_registro_abate' AS numeric)))
           WHEN 'historico_anomalia' THEN korbe_pec.empresa_registro(CAST(p_linha ->> 'id_registro_abate' AS numeric))
           WHEN 'registro_abate_ocorrencia' THEN korbe_pec.empresa_registro(CAST(p_linha ->> 'id_registro_abate' AS numeric))
           WHEN 'historico_anomalia_dia' THEN korbe_pec.empresa_dia(CAST(p_linha ->> 'id_dia' AS numeric))
           WHEN 'dia' THEN korbe_pec.empresa_dia(CAST(p_linha ->> 'id_dia' AS numeric))
       END;

-- Row trigger of every written table: a write of the application role that the user's rights do
-- not allow is refused with SQLSTATE 42501 and a message saying why (the row-level security
-- policies below would only hide the rows of an update or deletion). Writes of the routines and
-- triggers (as the owner) and of the cluster owner pass: they keep server data, and check the
-- user's rights themselves where a user starts them. An update is checked on the row before and
-- after it (moving a row to another company needs both).
CREATE FUNCTION korbe_pec.tg_direito_escrita()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_por_empresa boolean := TG_TABLE_NAME <> 'arquivos_grf_impressao';
BEGIN
    IF current_user = 'korbe_user' THEN
        IF TG_OP IN ('UPDATE', 'DELETE') THEN
            PERFORM korbe_pec.exige_escrita(left(TG_OP, 1),
                korbe_pec.empresa_da_linha(TG_TABLE_NAME, to_jsonb(OLD)), v_por_empresa);
        END IF;
        IF TG_OP IN ('INSERT', 'UPDATE') THEN
            PERFORM korbe_pec.exige_escrita(left(TG_OP, 1),
                korbe_pec.empresa_da_linha(TG_TABLE_NAME, to_jsonb(NEW)), v_por_empresa);
        END IF;
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;

-- Statement trigger of the same tables: an update or deletion the user may not run at all (no
-- edit right, or the operation forbidden) is refused with its message before any row is looked
-- at, since the rows the update and deletion policies below hide never reach the row trigger.
CREATE FUNCTION korbe_pec.tg_direito_escrita_comando()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF current_user = 'korbe_user' THEN
        PERFORM korbe_pec.exige_escrita(left(TG_OP, 1), NULL, false);
    END IF;
    RETURN NULL;
END
$$;

DO $$
DECLARE
    v_tabela regclass;
BEGIN
    FOREACH v_tabela IN ARRAY ARRAY['korbe_pec.registro_abate', 'korbe_pec.historico_anomalia',
                                     'korbe_pec.historico_anomalia_dia', 'korbe_pec.registro_abate_ocorrencia',
                                     'korbe_pec.dia', 'korbe_pec.carcaca_pesagem',
                                     'korbe_pcp.arquivos_grf_impressao']::regclass[] LOOP
        EXECUTE format('CREATE TRIGGER a_direito_escrita BEFORE INSERT OR UPDATE OR DELETE ON %s'
                       ' FOR EACH ROW EXECUTE FUNCTION korbe_pec.tg_direito_escrita()', v_tabela);
        EXECUTE format('CREATE TRIGGER a_direito_escrita_comando BEFORE UPDATE OR DELETE ON %s'
                       ' FOR EACH STATEMENT EXECUTE FUNCTION korbe_pec.tg_direito_escrita_comando()',
                       v_tabela);
        EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', v_tabela);
    END LOOP;
END
$$;

------------------------------------------------------------------------------------------------
-- Ids and the day's numbering: the server's alone
------------------------------------------------------------------------------------------------
-- The tables a user inserts into take their keys from these sequences. The application roles may
-- not draw from them (no USAGE): a window asks korbe.proximo_valor for the key of a row it is about
-- to insert, the server notes the value as handed to that user, and the insert trigger takes
-- it back. A key the server did not hand to the user (an explicit future id that would make
-- another station's save fail later) is refused; a row inserted without its key gets the next one.
CREATE TABLE korbe_seg.id_servidor (
    sequencia regclass PRIMARY KEY,
    tabela    regclass NOT NULL UNIQUE,
    coluna    name     NOT NULL
);
REVOKE ALL ON korbe_seg.id_servidor FROM PUBLIC;
INSERT INTO korbe_seg.id_servidor (sequencia, tabela, coluna) VALUES
    ('korbe_pec.sq_registro_abate', 'korbe_pec.registro_abate', 'id_registro_abate'),
    ('korbe_pec.sq_historico_anomalia', 'korbe_pec.historico_anomalia', 'id_historico_anomalia'),
    ('korbe_pec.sq_historico_anomalia_dia', 'korbe_pec.historico_anomalia_dia', 'id_historico_anomalia_dia'),
    ('korbe_pec.sq_registro_abate_ocorrencia', 'korbe_pec.registro_abate_ocorrencia', 'id_registro_abate_ocorrencia'),
    ('korbe_pcp.sq_arquivos_grf_impressao', 'korbe_pcp.arquivos_grf_impressao', 'id_arquivos_grf_impressao');

-- Keys handed out and not yet used, per login user: a key drawn before a lost connection is still
-- the user's in the session that replaces it. Keys not used within a day are dropped.
CREATE TABLE korbe_seg.id_entregue (
    sequencia   regclass    NOT NULL,
    valor       numeric     NOT NULL,
    usuario     name        NOT NULL,
    entregue_em timestamptz NOT NULL DEFAULT clock_timestamp(),
    PRIMARY KEY (sequencia, valor)
);
CREATE INDEX ix_id_entregue_usuario ON korbe_seg.id_entregue (usuario);
CREATE INDEX ix_id_entregue_em ON korbe_seg.id_entregue (entregue_em);
REVOKE ALL ON korbe_seg.id_entregue FROM PUBLIC;

-- A login holds at most this many keys it has not used yet (a window takes one per row being
-- inserted); past it the server hands out no more until some are used or a day has passed.
CREATE FUNCTION korbe_seg.limite_ids_pendentes()
RETURNS integer
LANGUAGE sql IMMUTABLE
RETURN 1000;

-- The key of a row about to be inserted, handed to the session's user; NULL for a sequence that is
-- not one of the list above. Refused (42501) to a user who may not insert; refused (54000) past
-- the user's limit of unused keys.
CREATE FUNCTION korbe.id_servidor(p_sequencia regclass)
RETURNS numeric
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_recusa text;
    v_valor  numeric;
BEGIN
    IF NOT EXISTS (SELECT FROM korbe_seg.id_servidor s WHERE s.sequencia = p_sequencia) THEN
        RETURN NULL;
    END IF;
    v_recusa := korbe.recusa_escrita('I', NULL, false);
    IF v_recusa IS NOT NULL THEN
        RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = v_recusa;
    END IF;
    DELETE FROM korbe_seg.id_entregue e WHERE e.entregue_em < clock_timestamp() - interval '1 day';
    IF (SELECT count(*) FROM korbe_seg.id_entregue e WHERE e.usuario = session_user)
           >= korbe_seg.limite_ids_pendentes() THEN
        RAISE EXCEPTION USING ERRCODE = '54000',
            MESSAGE = format('Usuário %s com %s identificadores reservados e não usados: grave ou cancele as inclusões em andamento',
                             korbe.usuario(), korbe_seg.limite_ids_pendentes());
    END IF;
    v_valor := nextval(p_sequencia);
    INSERT INTO korbe_seg.id_entregue (sequencia, valor, usuario) VALUES (p_sequencia, v_valor, session_user);
    RETURN v_valor;
END
$$;

-- The next value of a sequence for the session (the windows' "next value" routine): the key of a
-- table the user inserts into is handed out by the server as above; any other sequence is drawn
-- with the caller's own rights.
CREATE FUNCTION korbe.proximo_valor(p_sequencia text)
RETURNS numeric
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_sequencia regclass;
    v_valor     numeric;
BEGIN
    IF coalesce(p_sequencia, '') = '' THEN
        RAISE EXCEPTION USING ERRCODE = '22004', MESSAGE = 'Informe a sequência do identificador';
    END IF;
    v_sequencia := CAST(p_sequencia AS regclass);
    v_valor := korbe.id_servidor(v_sequencia);
    IF v_valor IS NULL THEN
        v_valor := nextval(v_sequencia);
    END IF;
    RETURN v_valor;
END
$$;

-- The key an inserted row takes, inside the insert trigger only (the trigger runs as the inserting
-- role, so the application roles may call it; called outside a trigger it refuses): a row without
-- key gets the next value; an application role's key must be one the server handed to this
-- login (it is used up).
CREATE FUNCTION korbe_pec.id_da_insercao(p_tabela regclass, p_valor numeric, p_do_usuario boolean)
RETURNS numeric
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_sequencia regclass;
BEGIN
    IF pg_trigger_depth() = 0 THEN
        RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Identificadores são entregues pelo servidor';
    END IF;
    SELECT s.sequencia INTO STRICT v_sequencia FROM korbe_seg.id_servidor s WHERE s.tabela = p_tabela;
    IF p_valor IS NULL THEN
        RETURN nextval(v_sequencia);
    END IF;
    IF p_do_usuario THEN
        DELETE FROM korbe_seg.id_entregue e
         WHERE e.sequencia = v_sequencia AND e.valor = p_valor AND e.usuario = session_user;
        IF NOT FOUND THEN
            RAISE EXCEPTION USING ERRCODE = '42501',
                MESSAGE = format('Identificador %s não foi entregue pelo servidor ao usuário %s (%s)',
                                 p_valor, korbe.usuario(), p_tabela);
        END IF;
    END IF;
    RETURN p_valor;
END
$$;

-- Insert trigger of the tables above (the key column is TG_ARGV[0]).
CREATE FUNCTION korbe_pec.tg_id_servidor()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_valor numeric := CAST(to_jsonb(NEW) ->> TG_ARGV[0] AS numeric);
BEGIN
    v_valor := korbe_pec.id_da_insercao(TG_RELID, v_valor, current_user IN ('korbe_user', 'korbe_leitura'));
    RETURN jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0], v_valor));
END
$$;

DO $$
DECLARE
    v record;
BEGIN
    FOR v IN SELECT s.tabela, s.coluna FROM korbe_seg.id_servidor s LOOP
        EXECUTE format('CREATE TRIGGER a_id_servidor BEFORE INSERT ON %s'
                       ' FOR EACH ROW EXECUTE FUNCTION korbe_pec.tg_id_servidor(%L)', v.tabela, v.coluna);
    END LOOP;
END
$$;

-- A record inserted by a user takes the next sequence number of its day (of its company, or of
-- every company when TIPO_SEQUENCIA_ABATE is not "E"), the one the window gives it, or that number
-- when it comes without one: existing numbers change only through the sequence routines, with
-- their history, and a number past the next (the day's last possible number above all) would end
-- the day's numbering. Inserts of one day take the sequence routines' lock of that day, so two
-- stations saving at once number one after the other.
CREATE FUNCTION korbe_pec.proxima_sequencia_nova(p_data date, p_empresa numeric)
RETURNS numeric
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_por_empresa boolean := korbe_pec.sequencia_por_empresa();
BEGIN
    IF pg_trigger_depth() = 0 THEN
        RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Sequências de abate são dadas pelo servidor';
    END IF;
    PERFORM korbe_pec.exige_dia(p_data, p_empresa);
    PERFORM korbe_seg.trava_rotina('sequencia_abate:' || p_data || ':'
                                   || CASE WHEN v_por_empresa THEN CAST(p_empresa AS text) ELSE '*' END);
    RETURN coalesce((SELECT max(r.sequencia_abate) FROM korbe_pec.registro_abate r
                      WHERE r.data_abate = p_data AND (r.codigo_empresa = p_empresa OR NOT v_por_empresa)), 0) + 1;
END
$$;

CREATE FUNCTION korbe_pec.tg_sequencia_nova()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_proxima numeric;
BEGIN
    IF current_user = 'korbe_user' THEN
        v_proxima := korbe_pec.proxima_sequencia_nova(NEW.data_abate, NEW.codigo_empresa);
        IF NEW.sequencia_abate IS NULL THEN
            NEW.sequencia_abate := v_proxima;
        ELSIF NEW.sequencia_abate < v_proxima THEN
            RAISE EXCEPTION USING ERRCODE = '23514',
                MESSAGE = format('Sequência de abate %s já passada no dia %s: um registro novo recebe a próxima (%s)',
                                 NEW.sequencia_abate, to_char(NEW.data_abate, 'DD/MM/YYYY'), v_proxima);
        ELSIF NEW.sequencia_abate > v_proxima THEN
            RAISE EXCEPTION USING ERRCODE = '23514',
                MESSAGE = format('Sequência de abate %s fora de ordem no dia %s: um registro novo recebe a próxima (%s)',
                                 NEW.sequencia_abate, to_char(NEW.data_abate, 'DD/MM/YYYY'), v_proxima);
        END IF;
    END IF;
    RETURN NEW;
END
$$;
CREATE TRIGGER a_sequencia_nova BEFORE INSERT ON korbe_pec.registro_abate
    FOR EACH ROW EXECUTE FUNCTION korbe_pec.tg_sequencia_nova();

-- Row-level security on the same rule: the rows korbe_user may insert, update and delete, and
-- what an update may make of a row. An update or deletion reaches only the rows the user may
-- update or delete, and so does SELECT ... FOR UPDATE/SHARE (it applies the UPDATE policy): a
-- writer cannot lock rows of a company or an operation they may not write. A statement the user
-- may not run at all is refused with its message by the statement trigger below.
CREATE POLICY inclusao ON korbe_pec.registro_abate FOR INSERT TO korbe_user
    WITH CHECK (korbe.recusa_escrita('I', codigo_empresa) IS NULL);
CREATE POLICY alteracao ON korbe_pec.registro_abate FOR UPDATE TO korbe_user
    USING (korbe.recusa_escrita('U', codigo_empresa) IS NULL)
    WITH CHECK (korbe.recusa_escrita('U', codigo_empresa) IS NULL);
CREATE POLICY exclusao ON korbe_pec.registro_abate FOR DELETE TO korbe_user
    USING (korbe.recusa_escrita('D', codigo_empresa) IS NULL);

CREATE POLICY inclusao ON korbe_pec.historico_anomalia FOR INSERT TO korbe_user
    WITH CHECK (korbe.recusa_escrita('I', korbe_pec.empresa_registro(id_registro_abate)) IS NULL);
CREATE POLICY alteracao ON korbe_pec.historico_anomalia FOR UPDATE TO korbe_user
    USING (korbe.recusa_escrita('U', korbe_pec.empresa_registro(id_registro_abate)) IS NULL)
    WITH CHECK (korbe.recusa_escrita('U', korbe_pec.empresa_registro(id_registro_abate)) IS NULL);
CREATE POLICY exclusao ON korbe_pec.historico_anomalia FOR DELETE TO korbe_user
    USING (korbe.recusa_escrita('D', korbe_pec.empresa_registro(id_registro_abate)) IS NULL);

CREATE POLICY inclusao ON korbe_pec.registro_abate_ocorrencia FOR INSERT TO korbe_user
    WITH CHECK (korbe.recusa_escrita('I', korbe_pec.empresa_registro(id_registro_abate)) IS NULL);
CREATE POLICY alteracao ON korbe_pec.registro_abate_ocorrencia FOR UPDATE TO korbe_user
    USING (korbe.recusa_escrita('U', korbe_pec.empresa_registro(id_registro_abate)) IS NULL)
    WITH CHECK (korbe.recusa_escrita('U', korbe_pec.empresa_registro(id_registro_abate)) IS NULL);
CREATE POLICY exclusao ON korbe_pec.registro_abate_ocorrencia FOR DELETE TO korbe_user
    USING (korbe.recusa_escrita('D', korbe_pec.empresa_registro(id_registro_abate)) IS NULL);

CREATE POLICY inclusao ON korbe_pec.historico_anomalia_dia FOR INSERT TO korbe_user
    WITH CHECK (korbe.recusa_escrita('I', korbe_pec.empresa_dia(id_dia)) IS NULL);
CREATE POLICY alteracao ON korbe_pec.historico_anomalia_dia FOR UPDATE TO korbe_user
    USING (korbe.recusa_escrita('U', korbe_pec.empresa_dia(id_dia)) IS NULL)
    WITH CHECK (korbe.recusa_escrita('U', korbe_pec.empresa_dia(id_dia)) IS NULL);
CREATE POLICY exclusao ON korbe_pec.historico_anomalia_dia FOR DELETE TO korbe_user
    USING (korbe.recusa_escrita('D', korbe_pec.empresa_dia(id_dia)) IS NULL);

CREATE POLICY alteracao ON korbe_pec.dia FOR UPDATE TO korbe_user
    USING (korbe.recusa_escrita('U', korbe_pec.empresa_dia(id_dia)) IS NULL)
    WITH CHECK (korbe.recusa_escrita('U', korbe_pec.empresa_dia(id_dia)) IS NULL);

CREATE POLICY alteracao ON korbe_pec.carcaca_pesagem FOR UPDATE TO korbe_user
    USING (korbe.recusa_escrita('U', coalesce(codigo_empresa, korbe_pec.empresa_registro(id_registro_abate))) IS NULL)
    WITH CHECK (korbe.recusa_escrita('U', coalesce(codigo_empresa, korbe_pec.empresa_registro(id_registro_abate))) IS NULL);

CREATE POLICY inclusao ON korbe_pcp.arquivos_grf_impressao FOR INSERT TO korbe_user
    WITH CHECK (korbe.recusa_escrita('I', NULL, false) IS NULL);

-- Who sent a graphics package, and when: the server's.
CREATE FUNCTION korbe_pec.tg_arquivos_grf_impressao_autoria()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    NEW.usuario_impressao := korbe.usuario();
    NEW.data_impressao := LOCALTIMESTAMP(0);
    RETURN NEW;
END
$$;
CREATE TRIGGER b_autoria BEFORE INSERT ON korbe_pcp.arquivos_grf_impressao
    FOR EACH ROW EXECUTE FUNCTION korbe_pec.tg_arquivos_grf_impressao_autoria();

------------------------------------------------------------------------------------------------
-- Grants
------------------------------------------------------------------------------------------------
REVOKE ALL ON ALL TABLES IN SCHEMA korbe, korbe_pec, korbe_ven, korbe_pcp, korbe_fis, korbe_rh FROM PUBLIC;
REVOKE EXECUTE ON ALL ROUTINES IN SCHEMA korbe, korbe_pec, korbe_ven, korbe_pcp, korbe_fis, korbe_rh,
    pkg_korbe, pkg_lote_abate, pkg_registro_abate, pkg_historico_anomalia, pkg_layout_exp,
    korbe_compat FROM PUBLIC;

-- The two enabling functions check who calls them themselves.
-- korbe_leitura holds the read grants (every table, the routines, the work list); korbe_user is
-- its member and holds the write grants on top. The routines that write check the user
-- themselves (or run into the missing grants), so the read role may call them too.
GRANT EXECUTE ON FUNCTION korbe.habilita_papel(text), korbe.conclui_habilitacao() TO PUBLIC;

GRANT USAGE ON SCHEMA korbe_pec, korbe_ven, korbe_pcp, korbe_fis, korbe_rh, korbe_compat,
    pkg_korbe, pkg_lote_abate, pkg_registro_abate, pkg_historico_anomalia, pkg_layout_exp TO korbe_leitura;

GRANT SELECT ON ALL TABLES IN SCHEMA korbe_pec, korbe_ven, korbe_pcp, korbe_fis, korbe_rh TO korbe_leitura;
GRANT SELECT ON korbe.config_korbe, korbe.usuario_restricao, korbe.usuario_empresa TO korbe_leitura;
-- The work list: read and add; a session clears its own rows with korbe.limpa_clausula_in.
GRANT SELECT, INSERT ON korbe.clausula_in TO korbe_leitura;
GRANT EXECUTE ON PROCEDURE korbe.limpa_clausula_in(numeric) TO korbe_leitura;

-- Written tables. A slaughter record's server-kept columns are left out of the column grants;
-- a new record takes its key and the day's next sequence from the window (checked above).
DO $$
DECLARE
    v_mantidas text[] := ARRAY[
        'procedencia_curral', 'procedencia_calha', 'procedencia_cronologia', 'procedencia_dif',
        'procedencia_dif_b', 'procedencia_classfinal', 'procedencia_classfinal_b', 'procedencia_ph',
        'procedencia_ph_b', 'procedencia_camara', 'procedencia_camara_b', 'procedencia_final',
        'procedencia_final_b',
        'imprimiu', 'procedencia_impressao', 'procedencia_impressao_b',
        'segunda_via', 'usuario_segunda_via', 'data_imp_segunda_via',
        'procedencia_imp_segunda_via', 'procedencia_imp_segunda_via_b'];
    v_inclusao  text;
    v_alteracao text;
BEGIN
    SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum)
               FILTER (WHERE a.attname <> ALL (v_mantidas)),
           string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum)
               FILTER (WHERE a.attname <> ALL (v_mantidas || ARRAY['id_registro_abate', 'sequencia_abate']))
      INTO v_inclusao, v_alteracao
      FROM pg_attribute a
     WHERE a.attrelid = 'korbe_pec.registro_abate'::regclass AND a.attnum > 0 AND NOT a.attisdropped;
    EXECUTE format('GRANT INSERT (%s), UPDATE (%s) ON korbe_pec.registro_abate TO korbe_user',
                   v_inclusao, v_alteracao);
END
$$;
GRANT DELETE ON korbe_pec.registro_abate TO korbe_user;
GRANT INSERT, DELETE ON korbe_pec.historico_anomalia, korbe_pec.historico_anomalia_dia,
    korbe_pec.registro_abate_ocorrencia TO korbe_user;
-- Their keys are the server's: every column but the key may be updated.
DO $$
DECLARE
    v record;
BEGIN
    FOR v IN
        SELECT s.tabela, string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) AS colunas
          FROM korbe_seg.id_servidor s
          JOIN pg_attribute a ON a.attrelid = s.tabela AND a.attnum > 0 AND NOT a.attisdropped
                             AND a.attname <> s.coluna
         WHERE s.tabela IN ('korbe_pec.historico_anomalia'::regclass, 'korbe_pec.historico_anomalia_dia'::regclass,
                            'korbe_pec.registro_abate_ocorrencia'::regclass)
         GROUP BY s.tabela
    LOOP
        EXECUTE format('GRANT UPDATE (%s) ON %s TO korbe_user', v.colunas, v.tabela);
    END LOOP;
END
$$;
GRANT UPDATE (desclassificado, motivo_desclassificacao) ON korbe_pec.dia TO korbe_user;
GRANT UPDATE (id_tipificacao_gado, id_tipificacao_gado_b) ON korbe_pec.carcaca_pesagem TO korbe_user;
-- The graphics upload log: who and when are the server's (trigger below).
GRANT INSERT (id_arquivos_grf_impressao, id_arquivos_grf, descricao_pacote, nome_arquivo,
              estacao_trabalho, porta_impressao)
    ON korbe_pcp.arquivos_grf_impressao TO korbe_user;

-- No sequence is granted: keys come from the server (korbe.proximo_valor and the insert trigger).

GRANT EXECUTE ON ALL ROUTINES IN SCHEMA korbe_pec, korbe_compat, pkg_korbe, pkg_lote_abate,
    pkg_registro_abate, pkg_historico_anomalia, pkg_layout_exp TO korbe_leitura;
-- Writers of server-kept data run only inside the routines and triggers (as the owner).
REVOKE EXECUTE ON FUNCTION korbe_pec.atualiza_procedencias(numeric[]),
    korbe_pec.aplica_cronologia(numeric), korbe_pec.aplica_ph(numeric, numeric),
    korbe_pec.aplica_ph_banda(numeric, varchar, numeric, numeric),
    korbe_pec.tg_registro_abate_procedencias(), korbe_pec.tg_historico_anomalia_procedencias(),
    korbe_pec.tg_lote_abate_procedencias(), korbe_pec.tg_arquivos_grf_impressao_autoria(),
    korbe_pec.tg_sequencia_nova(), korbe_pec.tg_direito_escrita(),
    korbe_pec.tg_direito_escrita_comando(), korbe_pec.tg_id_servidor() FROM korbe_leitura;
GRANT EXECUTE ON FUNCTION korbe.usuario(), korbe.permissao_empresa(numeric),
    korbe.permissao_edicao(), korbe.recusa_escrita(text, numeric, boolean), korbe.inicio_sessao(),
    korbe.texto_hex_utf16le(text) TO korbe_leitura;
GRANT EXECUTE ON PROCEDURE korbe.set_nls_parameters() TO korbe_leitura;
-- Keys for the rows a user inserts (the writing role only).
GRANT EXECUTE ON FUNCTION korbe.proximo_valor(text), korbe.id_servidor(regclass) TO korbe_user;

