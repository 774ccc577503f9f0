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
--   BEGIN; SELECT korbe.habilita_papel($1); SET ROLE <the role it returned>;
--   SELECT korbe.conclui_habilitacao(); COMMIT;
-- habilita_papel checks the password, chooses the role (korbe_leitura for a user who may not
-- write, korbe_user otherwise) and makes the login user a member of it for this transaction only;
-- conclui_habilitacao revokes the membership before the commit, so no other session ever sees
-- it. After the commit the session keeps acting as that role (SET ROLE is not re-checked), while
-- a second session of the same user cannot SET ROLE without the password. A membership still
-- present at commit (conclui_habilitacao not called) fails the commit. Both routines wait at
-- most lock_timeout for a lock, so no log-in hangs behind another session.

CREATE TABLE korbe_seg.habilitacao_pendente (
    pid     integer NOT NULL,
    usuario name    NOT NULL
);
REVOKE ALL ON korbe_seg.habilitacao_pendente FROM PUBLIC;

-- Direct membership of a login user in an application role, korbe_user or korbe_leitura
-- (superusers pass every pg_has_role test).
CREATE FUNCTION korbe_seg.membro_korbe_user(p_usuario name)
RETURNS boolean
LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp
RETURN EXISTS (SELECT FROM pg_catalog.pg_auth_members m
                 JOIN pg_catalog.pg_roles r ON r.oid = m.roleid
                 JOIN pg_catalog.pg_roles u ON u.oid = m.member
                WHERE r.rolname IN ('korbe_user', 'korbe_leitura') AND u.rolname = p_usuario);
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
-- granted within lock_timeout is an error, never an endless wait. The routines check their own
-- arguments before they lock; a key that still comes without value is refused here, in the
-- system's words, never by the table's constraint.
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
    IF coalesce(p_chave, '') = '' THEN
        RAISE EXCEPTION USING ERRCODE = '22004', MESSAGE = 'Chave da trava de rotina não informada';
    END IF;
    INSERT INTO korbe_seg.trava_rotina (chave) VALUES (p_chave) ON CONFLICT DO NOTHING;
    PERFORM FROM korbe_seg.trava_rotina t WHERE t.chave = p_chave FOR UPDATE;
EXCEPTION WHEN lock_not_available THEN
    RAISE EXCEPTION USING ERRCODE = '55P03',
        MESSAGE = 'Rotina em uso por outra sessão: tente novamente em instantes';
END
$$;
REVOKE ALL ON FUNCTION korbe_seg.trava_rotina(text) FROM PUBLIC;

-- Refused role passwords of a login since its last successful enabling: one sequence per login
-- (korbe_seg.sq_falha_<oid of the login>, created by korbe_seg.prepara_falhas_usuarios), and the
-- shared korbe_seg.sq_falha_habilitacao for a login without its own. A sequence, because its
-- value survives the rollback of the refused transaction.
CREATE SEQUENCE korbe_seg.sq_falha_habilitacao MINVALUE 0 START WITH 0;
REVOKE ALL ON SEQUENCE korbe_seg.sq_falha_habilitacao FROM PUBLIC;
SELECT setval('korbe_seg.sq_falha_habilitacao', 0);

CREATE FUNCTION korbe_seg.sequencia_falhas(p_login name)
RETURNS regclass
LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp
RETURN coalesce((SELECT to_regclass(format('korbe_seg.sq_falha_%s', r.oid))
                   FROM pg_catalog.pg_roles r WHERE r.rolname = p_login),
                'korbe_seg.sq_falha_habilitacao'::regclass);
REVOKE ALL ON FUNCTION korbe_seg.sequencia_falhas(name) FROM PUBLIC;

-- Gives every member of korbe_acesso that lacks one its own count of refused role passwords, so
-- one login's guessing never slows another's typo. Called by korbe_seg.prepara_usuarios, which
-- the cluster owner runs after creating logins (install.sql and demo.sql do).
-- Returns the number of counts created.
CREATE FUNCTION korbe_seg.prepara_falhas_usuarios()
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_oid     oid;
    v_criadas integer := 0;
BEGIN
    FOR v_oid IN
        SELECT m.member FROM pg_catalog.pg_auth_members m
          JOIN pg_catalog.pg_roles r ON r.oid = m.member
         WHERE m.roleid = 'korbe_acesso'::regrole AND r.rolcanlogin
           AND to_regclass(format('korbe_seg.sq_falha_%s', m.member)) IS NULL
    LOOP
        EXECUTE format('CREATE SEQUENCE korbe_seg.%I MINVALUE 0 START WITH 0', 'sq_falha_' || v_oid);
        PERFORM setval(format('korbe_seg.%I', 'sq_falha_' || v_oid)::regclass, 0);
        v_criadas := v_criadas + 1;
    END LOOP;
    RETURN v_criadas;
END
$$;
REVOKE ALL ON FUNCTION korbe_seg.prepara_falhas_usuarios() FROM PUBLIC;

-- Returns the role the session must SET ROLE to: korbe_leitura for a user who may not write (no
-- edit right, no staff row, or insert, update and delete all forbidden), korbe_user otherwise.
-- Before the password is looked at, every call waits 0.2 s per refusal counted for the login (at
-- most 5 s), right password or wrong: the time of the answer tells nothing, and a client that
-- gives up waiting learns nothing. A null or empty password is refused as wrong at once, without
-- the wait and without counting it: no installation has an empty password, so it guesses nothing.
CREATE FUNCTION korbe.habilita_papel(p_senha text)
RETURNS text
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
SET lock_timeout = '5s'
AS $$
DECLARE
    v_hash      text;
    v_contagem  regclass := korbe_seg.sequencia_falhas(session_user);
    v_falhas    bigint;
    v_papel     text;
BEGIN
    IF coalesce(p_senha, '') = '' THEN
        RAISE LOG 'Habilitação do papel KORBE_USER recusada: senha vazia, usuário % (cliente %)',
            upper(session_user), coalesce(host(inet_client_addr()), 'local');
        RAISE EXCEPTION USING ERRCODE = '28P01', MESSAGE = 'Senha do papel KORBE_USER inválida';
    END IF;
    IF NOT pg_has_role(session_user, 'korbe_acesso', 'MEMBER') THEN
        RAISE LOG 'Habilitação do papel KORBE_USER recusada: usuário % sem acesso ao sistema (cliente %)',
            upper(session_user), coalesce(host(inet_client_addr()), 'local');
        RAISE EXCEPTION USING ERRCODE = '42501',
            MESSAGE = format('Usuário %s sem acesso ao sistema', upper(session_user));
    END IF;
    EXECUTE format('SELECT last_value FROM %s', v_contagem) INTO v_falhas;
    PERFORM pg_sleep(least(0.2 * v_falhas, 5));
    SELECT s.hash INTO v_hash FROM korbe_seg.senha_papel s WHERE s.papel = 'korbe_user';
    IF v_hash IS NULL OR korbe_seg.crypt(p_senha, v_hash) <> v_hash THEN
        v_falhas := nextval(v_contagem);
        RAISE LOG 'Habilitação do papel KORBE_USER recusada: senha inválida, usuário % (cliente %), falha % desde a última habilitação',
            upper(session_user), coalesce(host(inet_client_addr()), 'local'), v_falhas;
        RAISE EXCEPTION USING ERRCODE = '28P01', MESSAGE = 'Senha do papel KORBE_USER inválida';
    END IF;
    PERFORM setval(v_contagem, 0);
    v_papel := CASE WHEN korbe.permissao_edicao() = 0
                      OR (pkg_korbe.get_no_insert() = 1 AND pkg_korbe.get_no_update() = 1
                          AND pkg_korbe.get_no_delete() = 1)
                    THEN 'korbe_leitura' ELSE 'korbe_user' END;
    -- One enabling at a time per login user: concurrent GRANT/REVOKE of the same membership.
    PERFORM korbe_seg.trava_rotina('habilita_papel:' || session_user);
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_auth_members m
                     JOIN pg_catalog.pg_roles r ON r.oid = m.roleid
                     JOIN pg_catalog.pg_roles u ON u.oid = m.member
                    WHERE r.rolname = v_papel AND u.rolname = session_user) THEN
        EXECUTE format('GRANT %I TO %I', v_papel, session_user);
    END IF;
    INSERT INTO korbe_seg.habilitacao_pendente (pid, usuario) VALUES (pg_backend_pid(), session_user);
    RETURN v_papel;
END
$$;

-- Ends the enabling: the membership is revoked before the commit, and work-table rows of dead
-- sessions are swept. The sweep skips rows and a table another session holds (it runs again at
-- the next log-in), so a lock on the work table never holds up a log-in.
CREATE FUNCTION korbe.conclui_habilitacao()
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
SET lock_timeout = '5s'
AS $$
DECLARE
    v_papel name;
BEGIN
    PERFORM korbe_seg.trava_rotina('habilita_papel:' || session_user);
    FOR v_papel IN
        SELECT r.rolname FROM pg_catalog.pg_auth_members m
          JOIN pg_catalog.pg_roles r ON r.oid = m.roleid
          JOIN pg_catalog.pg_roles u ON u.oid = m.member
         WHERE r.rolname IN ('korbe_user', 'korbe_leitura') AND u.rolname = session_user
    LOOP
        EXECUTE format('REVOKE %I FROM %I', v_papel, session_user);
    END LOOP;
    BEGIN
        PERFORM pg_catalog.set_config('lock_timeout', '100ms', true);
        DELETE FROM korbe.clausula_in_dados d
         WHERE d.ctid IN (SELECT x.ctid FROM korbe.clausula_in_dados x
                           WHERE NOT EXISTS (SELECT FROM pg_stat_activity a
                                              WHERE a.pid = x.pid AND a.backend_start = x.inicio_sessao)
                             FOR UPDATE SKIP LOCKED);
    EXCEPTION WHEN lock_not_available THEN
        NULL;  -- the work table is locked by another session: swept at a later log-in
    END;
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

-- Sessions that hold a lock another session waits for: who blocks whom, with each side's login,
-- client address, transaction start and state. For the cluster owner (korbe_seg is the owner's):
--   SELECT * FROM korbe_seg.sessoes_bloqueio;
CREATE VIEW korbe_seg.sessoes_bloqueio AS
SELECT b.pid                AS pid_bloqueador,
       b.usename            AS login_bloqueador,
       host(b.client_addr)  AS cliente_bloqueador,
       b.backend_start      AS sessao_bloqueador_desde,
       b.xact_start         AS transacao_bloqueador_desde,
       b.state              AS estado_bloqueador,
       b.state_change       AS estado_bloqueador_desde,
       w.pid                AS pid_bloqueado,
       w.usename            AS login_bloqueado,
       host(w.client_addr)  AS cliente_bloqueado,
       w.query_start        AS espera_desde,
       w.wait_event_type    AS tipo_espera
  FROM pg_catalog.pg_stat_activity w
 CROSS JOIN LATERAL unnest(pg_catalog.pg_blocking_pids(w.pid)) AS p (pid)
  JOIN pg_catalog.pg_stat_activity b ON b.pid = p.pid;
REVOKE ALL ON korbe_seg.sessoes_bloqueio FROM PUBLIC;

-- Ends a session that blocks another one (korbe_seg.sessoes_bloqueio.pid_bloqueador), waiting up
-- to 5 s for it to go; a session that blocks nobody is left alone. For the cluster owner:
--   SELECT korbe_seg.encerra_sessao_bloqueio(12345);
-- Returns true when the session was ended.
CREATE FUNCTION korbe_seg.encerra_sessao_bloqueio(p_pid integer)
RETURNS boolean
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_login name;
BEGIN
    SELECT s.login_bloqueador INTO v_login
      FROM korbe_seg.sessoes_bloqueio s WHERE s.pid_bloqueador = p_pid LIMIT 1;
    IF NOT FOUND THEN
        RETURN false;
    END IF;
    RAISE LOG 'Sessão % do usuário % encerrada: bloqueava outra sessão', p_pid, upper(v_login);
    RETURN pg_terminate_backend(p_pid, 5000);
END
$$;
REVOKE ALL ON FUNCTION korbe_seg.encerra_sessao_bloqueio(integer) FROM PUBLIC;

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

-- Clears the session's own rows of one key. Sessions may read and add rows of the view but not
-- update or delete through it: a DELETE grant would let a session LOCK the view, and with it the
-- table every log-in sweeps.
CREATE PROCEDURE korbe.limpa_clausula_in(p_chave numeric)
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
SET lock_timeout = '5s'
AS $$
BEGIN
    DELETE FROM korbe.clausula_in_dados d
     WHERE d.pid = pg_backend_pid() AND d.inicio_sessao = korbe.inicio_sessao() AND d.chave = p_chave;
END
$$;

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
--   lock_timeout   no statement waits for a lock longer than this unless its session sets
--                  another wait (the module sets its own, KORBE_LOCK_TIMEOUT, after the enabling);
--   idle_in_transaction_session_timeout
--                  a session left idle inside an open transaction is ended (the module never
--                  keeps a transaction open while it waits for the user);
--   numeric comparisons LEAKPROOF: they never fail and reveal nothing of their arguments, and
--                  so marked, a condition on a numeric key (every id of the system) still uses
--                  its index on a table whose row-level security restricts updates and deletions
--                  (08_permissoes.sql); unmarked, every such statement reads the whole table.
CREATE FUNCTION korbe.configura_banco(p_lc_messages text DEFAULT 'pt_BR.UTF-8',
                                      p_lock_timeout text DEFAULT '10s',
                                      p_transacao_ociosa text DEFAULT '10min')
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
    EXECUTE format('ALTER DATABASE %I SET lock_timeout = %L', current_database(), p_lock_timeout);
    EXECUTE format('ALTER DATABASE %I SET idle_in_transaction_session_timeout = %L',
                   current_database(), p_transacao_ociosa);
    ALTER FUNCTION pg_catalog.numeric_eq(numeric, numeric) LEAKPROOF;
    ALTER FUNCTION pg_catalog.numeric_ne(numeric, numeric) LEAKPROOF;
    ALTER FUNCTION pg_catalog.numeric_lt(numeric, numeric) LEAKPROOF;
    ALTER FUNCTION pg_catalog.numeric_le(numeric, numeric) LEAKPROOF;
    ALTER FUNCTION pg_catalog.numeric_gt(numeric, numeric) LEAKPROOF;
    ALTER FUNCTION pg_catalog.numeric_ge(numeric, numeric) LEAKPROOF;
    BEGIN
        PERFORM pg_catalog.set_config('lc_messages', p_lc_messages, true);
    EXCEPTION WHEN invalid_parameter_value THEN
        RETURN 'lc_messages mantido: localidade ' || p_lc_messages || ' indisponível no servidor';
    END;
    EXECUTE format('ALTER DATABASE %I SET lc_messages = %L', current_database(), p_lc_messages);
    RETURN 'lc_messages = ' || p_lc_messages;
END
$$;
