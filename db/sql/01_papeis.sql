-- Roles. Roles belong to the whole cluster, so they are created when missing and brought to the
-- expected attributes when they exist already (a second business database on the same cluster).
--   korbe_leitura the read-only application role: every read grant of the business schemas
--                 (SELECT, the routines, the work list); a session of a user who may not write
--                 enables this one, so it cannot lock what others write.
--   korbe_user    the application role of users who may write: an INHERIT member of
--                 korbe_leitura plus the write grants; nobody logs in as either role and nobody
--                 is a permanent member of them.
--   korbe_acesso  the gate: login users of the system are members of it. Membership gives no
--                 privilege (login users are NOINHERIT); korbe.habilita_papel checks it.
--   korbe_dono    owner of the business schemas, their objects and the SECURITY DEFINER routines:
--                 not a superuser and nobody logs in as it. It may hand out (and take back) the
--                 membership of korbe_user or korbe_leitura for one enabling, take korbe_acesso
--                 from a revoked user and read the backends' start times.
DO $$
DECLARE
    v_papel name;
BEGIN
    FOREACH v_papel IN ARRAY ARRAY['korbe_leitura', 'korbe_user', 'korbe_acesso', 'korbe_dono']::name[] LOOP
        IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = v_papel) THEN
            EXECUTE format('CREATE ROLE %I NOLOGIN', v_papel);
        END IF;
        EXECUTE format('ALTER ROLE %I NOLOGIN INHERIT NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS',
                       v_papel);
    END LOOP;
END
$$;
GRANT korbe_leitura TO korbe_user;
GRANT korbe_user TO korbe_dono WITH ADMIN OPTION;
GRANT korbe_leitura TO korbe_dono WITH ADMIN OPTION;
GRANT korbe_acesso TO korbe_dono WITH ADMIN OPTION;
GRANT pg_read_all_stats TO korbe_dono;
-- Ending sessions is the cluster owner's (korbe_seg.revoga_usuario), not the owner role's.
DO $$
BEGIN
    IF pg_has_role('korbe_dono', 'pg_signal_backend', 'MEMBER') THEN
        REVOKE pg_signal_backend FROM korbe_dono;
    END IF;
END
$$;

-- Private schema of the owner (korbe_dono, 10_proprietario.sql): the role password hash, the
-- enabling bookkeeping, the routine locks and the count of refused role passwords.
CREATE SCHEMA korbe_seg;
REVOKE ALL ON SCHEMA korbe_seg FROM PUBLIC;
CREATE EXTENSION IF NOT EXISTS pgcrypto SCHEMA korbe_seg;

CREATE TABLE korbe_seg.senha_papel (
    papel name PRIMARY KEY,
    hash  text NOT NULL
);
REVOKE ALL ON korbe_seg.senha_papel FROM PUBLIC;

-- The password arrives as a psql variable (quoted as a literal by psql) and is stored hashed.
INSERT INTO korbe_seg.senha_papel (papel, hash)
SELECT 'korbe_user', korbe_seg.crypt(s.senha, korbe_seg.gen_salt('bf', 8))
  FROM (SELECT CAST(:'role_password' AS text) AS senha) s
 WHERE s.senha <> '';

DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM korbe_seg.senha_papel WHERE papel = 'korbe_user') THEN
        RAISE EXCEPTION 'KORBE_ROLE_PASSWORD vazia: informe a senha do papel KORBE_USER no ambiente';
    END IF;
END
$$;
