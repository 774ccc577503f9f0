-- What no login may change or create on the server, whatever role it enables: the structure and
-- rights of the database (event trigger), the connections it opens (per-login limit, CONNECT for
-- the system's users only), and server-wide objects outside any table (large objects, advisory
-- locks, temporary tables). Created after 10_proprietario.sql: everything here belongs to the
-- cluster owner who installs it, not to korbe_dono.

------------------------------------------------------------------------------------------------
-- Structure and rights: only superusers change them
------------------------------------------------------------------------------------------------
-- Every DDL command of this database (CREATE, ALTER, DROP, DROP OWNED, GRANT and REVOKE on
-- objects, ALTER DEFAULT PRIVILEGES, COMMENT, SECURITY LABEL, policies, triggers...) from a session
-- whose login is not a superuser is refused before it runs, whichever role the session has set:
-- korbe_user, korbe_leitura, korbe_acesso or the login itself. The check is on session_user, so
-- neither SET ROLE nor a SECURITY DEFINER routine changes it; the installation and the
-- administrator's maintenance run as the cluster owner. Commands on cluster-wide objects (roles,
-- databases, tablespaces) do not reach event triggers: role memberships are granted by the
-- enabling alone (korbe_dono's ADMIN OPTION), and a login has no right on the others.
CREATE FUNCTION korbe_seg.recusa_ddl()
RETURNS event_trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF NOT coalesce((SELECT r.rolsuper FROM pg_roles r WHERE r.rolname = session_user), false) THEN
        RAISE EXCEPTION USING ERRCODE = '42501',
            MESSAGE = format('Usuário %s sem permissão para alterar a estrutura ou os direitos do banco de dados (%s)',
                             upper(session_user), tg_tag);
    END IF;
END
$$;
REVOKE ALL ON FUNCTION korbe_seg.recusa_ddl() FROM PUBLIC;

CREATE EVENT TRIGGER korbe_recusa_ddl ON ddl_command_start
    EXECUTE FUNCTION korbe_seg.recusa_ddl();

------------------------------------------------------------------------------------------------
-- Connections
------------------------------------------------------------------------------------------------
-- Server settings of the installation: the connections one login may hold at once (psql variable
-- conexoes_por_usuario, from KORBE_CONEXOES_POR_USUARIO; install.sql defaults it).
CREATE TABLE korbe_seg.ajuste_servidor (
    nome  text PRIMARY KEY,
    valor integer NOT NULL CHECK (valor BETWEEN 1 AND 1000)
);
REVOKE ALL ON korbe_seg.ajuste_servidor FROM PUBLIC;
INSERT INTO korbe_seg.ajuste_servidor (nome, valor)
VALUES ('conexoes_por_usuario', CAST(:'conexoes_por_usuario' AS integer));

-- Brings the system's login users to shape on this database: every login member of korbe_acesso
-- (not a superuser) is NOINHERIT, has CONNECT on this database and, unless the administrator gave
-- it a limit of its own (ALTER ROLE ... CONNECTION LIMIT n), may hold at most the installation's
-- `conexoes_por_usuario` connections at once (roles are cluster-wide: the limit counts the
-- login's connections to every database). CONNECT is taken back from every role that is neither
-- a superuser nor such a member; the database grants nothing to PUBLIC (korbe.configura_banco).
-- Each login also gets its own count of refused role passwords (korbe_seg.prepara_falhas_usuarios).
-- Run by the cluster owner after adding a login:
--   SELECT korbe_seg.prepara_usuarios();
-- Returns the number of logins of the system.
CREATE FUNCTION korbe_seg.prepara_usuarios()
RETURNS integer
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_limite integer := (SELECT a.valor FROM korbe_seg.ajuste_servidor a
                          WHERE a.nome = 'conexoes_por_usuario');
    v_login  record;
    v_total  integer := 0;
BEGIN
    FOR v_login IN
        SELECT u.rolname, u.rolconnlimit, u.rolinherit FROM pg_auth_members m
          JOIN pg_roles u ON u.oid = m.member
         WHERE m.roleid = 'korbe_acesso'::regrole AND u.rolcanlogin AND NOT u.rolsuper
    LOOP
        -- Roles are the cluster's: a login already in shape is left untouched, so that databases
        -- set up at the same moment never update the same role.
        IF v_login.rolinherit THEN
            EXECUTE format('ALTER ROLE %I NOINHERIT', v_login.rolname);
        END IF;
        IF v_login.rolconnlimit < 0 THEN
            EXECUTE format('ALTER ROLE %I CONNECTION LIMIT %s', v_login.rolname, v_limite);
        END IF;
        EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), v_login.rolname);
        v_total := v_total + 1;
    END LOOP;
    PERFORM korbe_seg.prepara_falhas_usuarios();
    FOR v_login IN
        SELECT r.rolname
          FROM pg_database d, aclexplode(d.datacl) a
          JOIN pg_roles r ON r.oid = a.grantee
         WHERE d.datname = current_database() AND a.privilege_type = 'CONNECT' AND NOT r.rolsuper
           AND NOT (r.rolcanlogin AND EXISTS (SELECT FROM pg_auth_members m
                                               WHERE m.roleid = 'korbe_acesso'::regrole
                                                 AND m.member = r.oid))
    LOOP
        EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM %I', current_database(), v_login.rolname);
    END LOOP;
    RETURN v_total;
END
$$;
REVOKE ALL ON FUNCTION korbe_seg.prepara_usuarios() FROM PUBLIC;

-- The routines the cluster owner runs execute with its rights: they belong to it, so that no
-- other role can replace their code.
ALTER FUNCTION korbe.configura_banco(text, text, text) OWNER TO CURRENT_USER;
ALTER FUNCTION korbe_seg.revoga_usuario(name) OWNER TO CURRENT_USER;
ALTER FUNCTION korbe_seg.encerra_sessao_bloqueio(integer) OWNER TO CURRENT_USER;
ALTER VIEW korbe_seg.sessoes_bloqueio OWNER TO CURRENT_USER;

------------------------------------------------------------------------------------------------
-- Server-wide objects no login creates
------------------------------------------------------------------------------------------------
-- Large objects live outside every table and outlive the session that made them; advisory locks
-- fill the server's shared lock table, which every station needs for its own locks. The module
-- uses neither, so no login may call the functions that create them in this database (the
-- cluster owner still may). Temporary tables are closed by the database's TEMPORARY right
-- (korbe.configura_banco) and by the event trigger above.
DO $$
DECLARE
    v_rotina regprocedure;
BEGIN
    FOR v_rotina IN
        SELECT p.oid::regprocedure FROM pg_proc p
         WHERE p.pronamespace = 'pg_catalog'::regnamespace
           AND (p.proname IN ('lo_creat', 'lo_create', 'lo_from_bytea', 'lo_import', 'lo_put',
                              'lowrite', 'lo_truncate', 'lo_truncate64', 'pg_logical_emit_message')
                OR p.proname LIKE 'pg\_advisory\_%' OR p.proname LIKE 'pg\_try\_advisory\_%')
    LOOP
        EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', v_rotina);
    END LOOP;
END
$$;
