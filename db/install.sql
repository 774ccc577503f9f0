-- Business database of the traceability module: schemas, tables, views, sequences, routines,
-- roles and grants. Run once on an empty database, as the cluster owner:
--   KORBE_ROLE_PASSWORD=... psql -v ON_ERROR_STOP=1 -d DBNAME -f db/install.sql
-- The role password comes from the environment (a deployment setting); it is stored only as a
-- salted hash and never written into a file of the repository.
\ir sql/00_sessao_psql.sql

\getenv role_password KORBE_ROLE_PASSWORD
\if :{?role_password}
\else
DO $$ BEGIN RAISE EXCEPTION 'KORBE_ROLE_PASSWORD não definida: informe a senha do papel KORBE_USER no ambiente'; END $$;
\endif

BEGIN;
\ir sql/01_papeis.sql
\ir sql/02_esquemas.sql
\ir sql/03_tabelas.sql
\ir sql/04_compat.sql
\ir sql/05_sessao.sql
\ir sql/06_procedencias.sql
\ir sql/07_rotinas.sql
\ir sql/08_permissoes.sql
\ir sql/09_dados_base.sql
\ir sql/10_proprietario.sql
-- Each login of the system (roles of the cluster) its own count of refused role passwords.
SELECT korbe_seg.prepara_falhas_usuarios() \gset
COMMIT;

-- Database-level settings (not copied by CREATE DATABASE ... TEMPLATE: clones call it again).
SELECT korbe.configura_banco() AS configuracao \gset
