-- Session: the login user's name, the application role, formats, company, restrictions and the
-- per-session id-list work table KORBE.CLAUSULA_IN.

-- The server's user: the login name in upper case (as Oracle's USER), never the enabled role.
-- KORBE_RH.FUNCIONARIO.USERNAME, KORBE.USUARIO_* and every USUARIO_* column hold this form.
CREATE FUNCTION korbe.usuario()
RETURNS varchar
LANGUAGE sql STABLE PARALLEL SAFE
RETURN CAST(upper(session_user) AS varchar);

------------------------------------------------------------------------------------------------
-- Enabling the application role
------------------------------------------------------------------------------------------------
-- The session sends, in one transaction, as the login user:
--   BEGIN; SELECT korbe.habilita_papel($1); SET ROLE korbe_user; SELECT korbe.conclui_habilitacao(); COMMIT;
-- habilita_papel checks the password and makes the login user a member of korbe_user for this
-- transaction only; conclui_habilitacao revokes the membership before the commit, so no other
-- session ever sees it. After the commit the session keeps acting as korbe_user (SET ROLE is not
-- re-checked), while a second session of the same user cannot SET ROLE without the password.
-- A membership still present at commit (conclui_habilitacao not called) fails the commit.

CREATE TABLE korbe_seg.habilitacao_pendente (
    pid     integer NOT NULL,
    usuario name    NOT NULL
);
REVOKE ALL ON korbe_seg.habilitacao_pendente FROM PUBLIC;

-- Direct membership of a login user in korbe_user (superusers pass every pg_has_role test).
CREATE FUNCTION korbe_seg.membro_korbe_user(p_usuario name)
RETURNS boolean
LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp
RETURN EXISTS (SELECT FROM pg_catalog.pg_auth_members m
                 JOIN pg_catalog.pg_roles r ON r.oid = m.roleid
                 JOIN pg_catalog.pg_roles u ON u.oid = m.member
                WHERE r.rolname = 'korbe_user' AND u.rolname = p_usuario);
REVOKE ALL ON FUNCTION korbe_seg.membro_korbe_user(name) FROM PUBLIC;

CREATE FUNCTION korbe_seg.verifica_habilitacao()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    DELETE FROM korbe_seg.habilitacao_pendente WHERE pid = NEW.pid;
    IF korbe_seg.membro_korbe_user(NEW.usuario) THEN
        RAISE EXCEPTION USING ERRCODE = '28000',
            MESSAGE = 'Habilitação do papel KORBE_USER não concluída na mesma transação';
    END IF;
    RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION korbe_seg.verifica_habilitacao() FROM PUBLIC;

CREATE CONSTRAINT TRIGGER habilitacao_concluida
    AFTER INSERT ON korbe_seg.habilitacao_pendente
    DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW EXECUTE FUNCTION korbe_seg.verifica_habilitacao();

-- Locks of the server routines: one row per key in a table only the owner reaches, so no login
-- can take them (an advisory lock on a guessable key could be held by any session). A lock not
-- granted within lock_timeout is an error, never an endless wait.
CREATE TABLE korbe_seg.trava_rotina (
    chave text PRIMARY KEY
);
REVOKE ALL ON korbe_seg.trava_rotina FROM PUBLIC;

CREATE FUNCTION korbe_seg.trava_rotina(p_chave text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
SET lock_timeout = '5s'
AS $$
BEGIN
    INSERT INTO korbe_seg.trava_rotina (chave) VALUES (p_chave) ON CONFLICT DO NOTHING;
    PERFORM FROM korbe_seg.trava_rotina t WHERE t.chave = p_chave FOR UPDATE;
EXCEPTION WHEN lock_not_available THEN
    RAISE EXCEPTION USING ERRCODE = '55P03',
        MESSAGE = 'Rotina em uso por outra sessão: tente novamente em instantes';
END
$$;
REVOKE ALL ON FUNCTION korbe_seg.trava_rotina(text) FROM PUBLIC;

-- Refused role passwords since the last successful enabling. A sequence, because its value
-- survives the rollback of the refused transaction; each refusal waits 0.2 s more (at most 5 s).
CREATE SEQUENCE korbe_seg.sq_falha_habilitacao MINVALUE 0 START WITH 0;
REVOKE ALL ON SEQUENCE korbe_seg.sq_falha_habilitacao FROM PUBLIC;

CREATE FUNCTION korbe.habilita_papel(p_senha text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_hash   text;
    v_falhas bigint;
BEGIN
    IF NOT pg_has_role(session_user, 'korbe_acesso', 'MEMBER') THEN
        RAISE LOG 'Habilitação do papel KORBE_USER recusada: usuário % sem acesso ao sistema (cliente %)',
            upper(session_user), coalesce(host(inet_client_addr()), 'local');
        RAISE EXCEPTION USING ERRCODE = '42501',
            MESSAGE = format('Usuário %s sem acesso ao sistema', upper(session_user));
    END IF;
    SELECT s.hash INTO v_hash FROM korbe_seg.senha_papel s WHERE s.papel = 'korbe_user';
    IF v_hash IS NULL OR p_senha IS NULL OR korbe_seg.crypt(p_senha, v_hash) <> v_hash THEN
        v_falhas := nextval('korbe_seg.sq_falha_habilitacao');
        RAISE LOG 'Habilitação do papel KORBE_USER recusada: senha inválida, usuário % (cliente %), falha % desde a última habilitação',
            upper(session_user), coalesce(host(inet_client_addr()), 'local'), v_falhas;
        PERFORM pg_sleep(least(0.2 * v_falhas, 5));
        RAISE EXCEPTION USING ERRCODE = '28P01', MESSAGE = 'Senha do papel KORBE_USER inválida';
    END IF;
    PERFORM setval('korbe_seg.sq_falha_habilitacao', 0);
    -- One enabling at a time per login user: concurrent GRANT/REVOKE of the same membership.
    PERFORM korbe_seg.trava_rotina('habilita_papel:' || session_user);
    IF NOT korbe_seg.membro_korbe_user(session_user) THEN
        EXECUTE format('GRANT korbe_user TO %I', session_user);
    END IF;
    INSERT INTO korbe_seg.habilitacao_pendente (pid, usuario) VALUES (pg_backend_pid(), session_user);
END
$$;

CREATE FUNCTION korbe.conclui_habilitacao()
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    PERFORM korbe_seg.trava_rotina('habilita_papel:' || session_user);
    IF korbe_seg.membro_korbe_user(session_user) THEN
        EXECUTE format('REVOKE korbe_user FROM %I', session_user);
    END IF;
    -- Work-table rows of sessions that no longer exist.
    DELETE FROM korbe.clausula_in_dados d
     WHERE NOT EXISTS (SELECT FROM pg_stat_activity a
                        WHERE a.pid = d.pid AND a.backend_start = d.inicio_sessao);
END
$$;

-- Takes a login user out of the system at once: out of the gate korbe_acesso (no new enabling),
-- and every open session of that login on the cluster ended (a session keeps korbe_user after
-- its enabling, so revoking the gate alone would leave it working); CONNECT on this database is
-- taken back. Run by the cluster owner (with its rights, 11_guarda.sql):
--   SELECT korbe_seg.revoga_usuario('operador');
-- Returns the number of sessions ended.
CREATE FUNCTION korbe_seg.revoga_usuario(p_login name)
RETURNS integer
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_encerradas integer := 0;
    v_pid        integer;
BEGIN
    IF pg_has_role(p_login, 'korbe_acesso', 'MEMBER') THEN
        EXECUTE format('REVOKE korbe_acesso FROM %I', p_login);
    END IF;
    -- No new connection to this database either (korbe_seg.prepara_usuarios granted it).
    EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM %I', current_database(), p_login);
    FOR v_pid IN
        SELECT a.pid FROM pg_stat_activity a
         WHERE a.usename = p_login AND a.pid <> pg_backend_pid()
    LOOP
        IF pg_terminate_backend(v_pid, 5000) THEN
            v_encerradas := v_encerradas + 1;
        END IF;
    END LOOP;
    RAISE LOG 'Usuário % retirado do sistema: % sessão(ões) encerrada(s)', upper(p_login), v_encerradas;
    RETURN v_encerradas;
END
$$;
REVOKE ALL ON FUNCTION korbe_seg.revoga_usuario(name) FROM PUBLIC;

------------------------------------------------------------------------------------------------
-- Formats, company, restrictions
------------------------------------------------------------------------------------------------
-- Session formats of the plant: ISO output with day-month-year input, shortest exact floats,
-- and Brazilian number and date words for TO_CHAR where the server has the locale.
CREATE PROCEDURE korbe.set_nls_parameters()
LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM pg_catalog.set_config('datestyle', 'ISO, DMY', false);
    PERFORM pg_catalog.set_config('intervalstyle', 'postgres', false);
    PERFORM pg_catalog.set_config('extra_float_digits', '1', false);
    BEGIN
        PERFORM pg_catalog.set_config('lc_numeric', 'pt_BR.UTF-8', false);
        PERFORM pg_catalog.set_config('lc_time', 'pt_BR.UTF-8', false);
    EXCEPTION WHEN invalid_parameter_value THEN
        NULL;  -- locale not installed on the server: keep the cluster's
    END;
END
$$;

CREATE PROCEDURE pkg_korbe.set_empresa(p_empresa numeric)
LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM pg_catalog.set_config('korbe.empresa', CAST(coalesce(p_empresa, 0) AS text), false);
END
$$;

CREATE FUNCTION pkg_korbe.get_empresa()
RETURNS numeric
LANGUAGE sql STABLE
RETURN coalesce(CAST(nullif(current_setting('korbe.empresa', true), '') AS numeric), 0);

CREATE FUNCTION pkg_korbe.get_no_insert()
RETURNS numeric
LANGUAGE sql STABLE
RETURN coalesce((SELECT r.no_insert FROM korbe.usuario_restricao r WHERE r.usuario = korbe.usuario()), 0);

CREATE FUNCTION pkg_korbe.get_no_update()
RETURNS numeric
LANGUAGE sql STABLE
RETURN coalesce((SELECT r.no_update FROM korbe.usuario_restricao r WHERE r.usuario = korbe.usuario()), 0);

CREATE FUNCTION pkg_korbe.get_no_delete()
RETURNS numeric
LANGUAGE sql STABLE
RETURN coalesce((SELECT r.no_delete FROM korbe.usuario_restricao r WHERE r.usuario = korbe.usuario()), 0);

CREATE FUNCTION korbe.permissao_empresa(p_empresa numeric)
RETURNS numeric
LANGUAGE sql STABLE
RETURN CASE WHEN EXISTS (SELECT FROM korbe.usuario_empresa u
                          WHERE u.usuario = korbe.usuario() AND u.codigo_empresa = p_empresa)
            THEN 1 ELSE 0 END;

-- 1 when the user may edit the traceability data (KORBE_RH.FUNCIONARIO.VISUALIZA_RASTREABILIDADE
-- = 1), else 0 (a read-only user, or a login without a staff row).
CREATE FUNCTION korbe.permissao_edicao()
RETURNS numeric
LANGUAGE sql STABLE
RETURN CASE WHEN EXISTS (SELECT FROM korbe_rh.funcionario f
                          WHERE f.username = korbe.usuario() AND f.visualiza_rastreabilidade = 1)
            THEN 1 ELSE 0 END;

------------------------------------------------------------------------------------------------
-- KORBE.CLAUSULA_IN: id lists per session
------------------------------------------------------------------------------------------------
-- The rows live in one table keyed by the backend's pid and start time; the view shows and
-- accepts only the current session's rows, so two workstations never see each other's lists and
-- a new backend that reuses a pid does not see the rows of the dead one. The start time is read
-- as the owner (a member of pg_read_all_stats): the login user's own rows of pg_stat_activity are
-- hidden from korbe_user.
CREATE FUNCTION korbe.inicio_sessao()
RETURNS timestamptz
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
RETURN (SELECT a.backend_start FROM pg_catalog.pg_stat_get_activity(pg_catalog.pg_backend_pid()) a);

CREATE UNLOGGED TABLE korbe.clausula_in_dados (
    pid           integer     NOT NULL DEFAULT pg_backend_pid(),
    inicio_sessao timestamptz NOT NULL DEFAULT korbe.inicio_sessao(),
    chave         numeric(4)  NOT NULL,
    numero        numeric,
    data          timestamp(0),
    caracter      varchar(4000)
);
CREATE INDEX ix_clausula_in_dados ON korbe.clausula_in_dados (pid, inicio_sessao, chave);

CREATE VIEW korbe.clausula_in WITH (security_barrier) AS
SELECT d.chave, d.numero, d.data, d.caracter
  FROM korbe.clausula_in_dados d
 WHERE d.pid = pg_backend_pid()
   AND d.inicio_sessao = (SELECT korbe.inicio_sessao())
  WITH CHECK OPTION;

------------------------------------------------------------------------------------------------
-- Database-level settings
------------------------------------------------------------------------------------------------
-- Settings of the database, for every session on it (pg_db_role_setting belongs to one database,
-- so a database cloned with CREATE DATABASE ... TEMPLATE must call this again):
--   search_path    public, then korbe_compat (the Oracle-compatible functions);
--   log_parameter_max_length, log_parameter_max_length_on_error = 0: no bound value (the role
--                  password of the enabling call above all) in the server log, whatever the
--                  statement logging; only a superuser can set them back for a session;
--   lc_messages    Portuguese server messages where the machine has the locale;
--   CONNECT        only for the system's logins (korbe_seg.prepara_usuarios), no TEMPORARY;
--   temp_file_limit a bound on the temporary files of one session (a superuser setting).
CREATE FUNCTION korbe.configura_banco(p_lc_messages text DEFAULT 'pt_BR.UTF-8')
RETURNS text
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    -- Who connects, and what a session may create (database rights are not copied either).
    EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
    EXECUTE format('ALTER DATABASE %I SET temp_file_limit = %L', current_database(), '2GB');
    PERFORM korbe_seg.prepara_usuarios();
    EXECUTE format('ALTER DATABASE %I SET search_path = "$user", public, korbe_compat', current_database());
    EXECUTE format('ALTER DATABASE %I SET log_parameter_max_length = 0', current_database());
    EXECUTE format('ALTER DATABASE %I SET log_parameter_max_length_on_error = 0', current_database());
    BEGIN
        PERFORM pg_catalog.set_config('lc_messages', p_lc_messages, true);
    EXCEPTION WHEN invalid_parameter_value THEN
        RETURN 'lc_messages mantido: localidade ' || p_lc_messages || ' indisponível no servidor';
    END;
    EXECUTE format('ALTER DATABASE %I SET lc_messages = %L', current_database(), p_lc_messages);
    RETURN 'lc_messages = ' || p_lc_messages;
END
$$;
