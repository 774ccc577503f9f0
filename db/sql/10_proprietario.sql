-- Ownership: every schema of the system and everything in it belongs to korbe_dono, a NOLOGIN role
-- that is not a superuser. SECURITY DEFINER routines therefore run with the owner's rights only
-- (no superuser code reachable from a session), the tables' row-level security does not apply to
-- their own routines and triggers, and only the owner writes the schemas (korbe_compat included).
-- Members of the pgcrypto extension (schema korbe_seg) stay with the extension's owner.
DO $$
DECLARE
    v_esquemas name[] := ARRAY['korbe', 'korbe_pec', 'korbe_ven', 'korbe_pcp', 'korbe_fis', 'korbe_rh',
                               'korbe_compat', 'korbe_seg', 'pkg_korbe', 'pkg_lote_abate',
                               'pkg_registro_abate', 'pkg_historico_anomalia', 'pkg_layout_exp'];
    v record;
BEGIN
    FOR v IN SELECT n.nspname FROM pg_namespace n WHERE n.nspname = ANY (v_esquemas) LOOP
        EXECUTE format('ALTER SCHEMA %I OWNER TO korbe_dono', v.nspname);
    END LOOP;
    FOR v IN
        SELECT c.oid::regclass AS nome,
               CASE c.relkind WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END AS tipo
          FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
         WHERE n.nspname = ANY (v_esquemas) AND c.relkind IN ('r', 'p', 'v', 'S')
           AND NOT EXISTS (SELECT FROM pg_depend d
                            WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid AND d.deptype = 'e')
    LOOP
        EXECUTE format('ALTER %s %s OWNER TO korbe_dono', v.tipo, v.nome);
    END LOOP;
    FOR v IN
        SELECT p.oid::regprocedure AS nome, CASE p.prokind WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END AS tipo
          FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE n.nspname = ANY (v_esquemas)
           AND NOT EXISTS (SELECT FROM pg_depend d
                            WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e')
    LOOP
        EXECUTE format('ALTER %s %s OWNER TO korbe_dono', v.tipo, v.nome);
    END LOOP;
    FOR v IN
        SELECT t.oid::regtype AS nome
          FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
          JOIN pg_class c ON c.oid = t.typrelid
         WHERE n.nspname = ANY (v_esquemas) AND c.relkind = 'c'
    LOOP
        EXECUTE format('ALTER TYPE %s OWNER TO korbe_dono', v.nome);
    END LOOP;
END
$$;
