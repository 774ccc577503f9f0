-- Each company's data. A user reads the register data of the companies permitted to them
-- (KORBE.USUARIO_EMPRESA), their own staff row and rights, and the ranchers and properties of those
-- companies' purchase orders; reference lists (destinations, reasons, breeds, label layouts...)
-- stay readable by everyone. A slaughter record, its lot and its document belong to one company.
-- The owner korbe_dono (routines, triggers) and the cluster owner are not subject to the policies.

------------------------------------------------------------------------------------------------
-- Reading
------------------------------------------------------------------------------------------------
-- The companies the session's user may see. The policies call it as an uncorrelated subquery,
--   codigo_empresa = ANY (CAST((SELECT korbe.empresas_permitidas()) AS numeric[]))
-- so it runs once per statement and table (an initplan) and the comparison stays usable by the
-- indexes on the company. PL/pgSQL, because it keeps its query's plan for the session.
CREATE FUNCTION korbe.empresas_permitidas()
RETURNS numeric[]
LANGUAGE plpgsql STABLE PARALLEL SAFE
AS $$
BEGIN
    RETURN ARRAY(SELECT u.codigo_empresa FROM korbe.usuario_empresa u WHERE u.usuario = korbe.usuario());
END
$$;

-- Ranchers and properties are looked up from their purchase orders.
CREATE INDEX ix_ordem_compra_gado_proprietario ON korbe_pec.ordem_compra_gado (id_entidade_proprietario);
CREATE INDEX ix_ordem_compra_gado_propriedade ON korbe_pec.ordem_compra_gado (id_propriedade_rural);
CREATE INDEX ix_propriedade_rural_entidade ON korbe_pec.propriedade_rural (id_entidade);

-- Under row-level security a condition of the statement may run before the policies only when its
-- functions are leakproof; otherwise it cannot be an index condition, and a lookup by id (every
-- id here is numeric) scans the table. korbe.configura_banco, which install.sql, every clone and
-- a restored database run, declares the numeric comparisons leakproof.

-- One SELECT policy per table, for every role (no TO clause: both application roles read through
-- them). A table keyed by company compares its own column; a child table probes its parent by the
-- parent's key, and the parent's own policy decides (a policy's subquery reads the parent as the
-- same user, under the parent's policy).
DO $$
DECLARE
    c_permitidas CONSTANT text := 'ANY (CAST((SELECT korbe.empresas_permitidas()) AS numeric[]))';
    v record;
BEGIN
    FOR v IN
        SELECT t.tabela, replace(t.regra, '{P}', c_permitidas) AS regra
          FROM (VALUES
            -- the companies themselves and their settings
            ('korbe_fis.empresa', 'codigo_empresa = {P}'),
            ('korbe_pec.parametros', 'codigo_empresa = {P}'),
            ('korbe_pec.parametro_ordem_compra_gado', 'codigo_empresa = {P}'),
            ('korbe_pcp.parametro_balanca', 'codigo_empresa = {P}'),
            -- purchase, receipt, pens, transit permits, documents
            ('korbe_pec.ordem_compra_gado', 'codigo_empresa = {P}'),
            ('korbe_pec.recebimento_gado', 'codigo_empresa = {P}'),
            ('korbe_pec.item_recebimento_gado',
             'EXISTS (SELECT FROM korbe_pec.recebimento_gado p'
             ' WHERE p.id_recebimento_gado = item_recebimento_gado.id_recebimento_gado)'),
            ('korbe_pec.gta', 'codigo_empresa = {P}'),
            ('korbe_pec.historico_anomalia_gta',
             'EXISTS (SELECT FROM korbe_pec.gta p'
             ' WHERE p.id_gta = historico_anomalia_gta.id_gta)'),
            ('korbe_pec.dia', 'EXISTS (SELECT FROM korbe_pec.gta p WHERE p.id_gta = dia.id_gta)'),
            ('korbe_pec.historico_anomalia_dia',
             'EXISTS (SELECT FROM korbe_pec.dia p'
             ' WHERE p.id_dia = historico_anomalia_dia.id_dia)'),
            -- lots (of their purchase order's company) and their pens
            ('korbe_pec.lote_abate',
             'EXISTS (SELECT FROM korbe_pec.ordem_compra_gado p'
             ' WHERE p.id_ordem_compra_gado = lote_abate.id_ordem_compra_gado)'),
            ('korbe_pec.lote_abate_curral',
             'EXISTS (SELECT FROM korbe_pec.lote_abate p'
             ' WHERE p.id_lote_abate = lote_abate_curral.id_lote_abate)'),
            -- slaughter records and what hangs on them
            ('korbe_pec.registro_abate', 'codigo_empresa = {P}'),
            ('korbe_pec.historico_anomalia',
             'EXISTS (SELECT FROM korbe_pec.registro_abate p'
             ' WHERE p.id_registro_abate = historico_anomalia.id_registro_abate)'),
            ('korbe_pec.registro_abate_ocorrencia',
             'EXISTS (SELECT FROM korbe_pec.registro_abate p'
             ' WHERE p.id_registro_abate = registro_abate_ocorrencia.id_registro_abate)'),
            ('korbe_pec.historico_seq_registro_abate',
             'EXISTS (SELECT FROM korbe_pec.registro_abate p'
             ' WHERE p.id_registro_abate = historico_seq_registro_abate.id_registro_abate)'),
            ('korbe_pec.reorganizacao_sequencia', 'codigo_empresa = {P}'),
            -- a weighing by its own company, else its record's
            ('korbe_pec.carcaca_pesagem',
             'codigo_empresa = {P} OR (codigo_empresa IS NULL AND'
             ' EXISTS (SELECT FROM korbe_pec.registro_abate p'
             ' WHERE p.id_registro_abate = carcaca_pesagem.id_registro_abate))'),
            -- ranchers and their properties: those of a permitted company's purchase orders
            ('korbe_pec.propriedade_rural',
             'EXISTS (SELECT FROM korbe_pec.ordem_compra_gado p'
             ' WHERE p.id_propriedade_rural = propriedade_rural.id_propriedade_rural)'),
            ('korbe_ven.entidade',
             'EXISTS (SELECT FROM korbe_pec.ordem_compra_gado p'
             ' WHERE p.id_entidade_proprietario = entidade.id_entidade)'
             ' OR EXISTS (SELECT FROM korbe_pec.propriedade_rural p WHERE p.id_entidade = entidade.id_entidade)'),
            -- staff and rights: the user's own rows
            ('korbe_rh.funcionario', 'username = korbe.usuario()'),
            ('korbe.usuario_empresa', 'usuario = korbe.usuario()'),
            ('korbe.usuario_restricao', 'usuario = korbe.usuario()'),
            -- the graphics upload log belongs to no company
            ('korbe_pcp.arquivos_grf_impressao', 'true')) AS t (tabela, regra)
    LOOP
        EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', v.tabela);
        EXECUTE format('CREATE POLICY leitura ON %s FOR SELECT USING (%s)', v.tabela, v.regra);
    END LOOP;
END
$$;

REVOKE EXECUTE ON FUNCTION korbe.empresas_permitidas() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION korbe.empresas_permitidas() TO korbe_leitura;

------------------------------------------------------------------------------------------------
-- A record, its lot and its document belong to one company
------------------------------------------------------------------------------------------------
-- A slaughter record's lot (through its purchase order), its identification document (through
-- its GTA) and, when it exists, its weighing (its own company, else its record's; the column has
-- no foreign key and a weighing may be written after its record) must be of the record's
-- company, whoever writes it; refused with SQLSTATE 23514. Anomalies, occurrences, the sequence
-- history and the document's anomalies carry no company of their own: they follow their record
-- or document. Maintenance that must break it runs with session_replication_role = replica.
-- The trigger runs right after the write-rights trigger, before any other: a refused row takes
-- no key and no number.
CREATE FUNCTION korbe_pec.tg_registro_abate_empresa()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_empresa numeric;
BEGIN
    SELECT oc.codigo_empresa INTO v_empresa
      FROM korbe_pec.lote_abate l
      JOIN korbe_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = l.id_ordem_compra_gado
     WHERE l.id_lote_abate = NEW.id_lote_abate;
    IF v_empresa IS DISTINCT FROM NEW.codigo_empresa THEN
        RAISE EXCEPTION USING ERRCODE = '23514',
            MESSAGE = format('O lote de abate %s não é da empresa %s do registro de abate',
                             NEW.id_lote_abate, NEW.codigo_empresa);
    END IF;
    IF NEW.id_dia IS NOT NULL
       AND korbe_pec.empresa_dia(NEW.id_dia) IS DISTINCT FROM NEW.codigo_empresa THEN
        RAISE EXCEPTION USING ERRCODE = '23514',
            MESSAGE = format('O DIA %s não é da empresa %s do registro de abate',
                             NEW.id_dia, NEW.codigo_empresa);
    END IF;
    IF coalesce(NEW.id_carcaca_pesagem, 0) <> 0 THEN
        SELECT coalesce(c.codigo_empresa, r.codigo_empresa) INTO v_empresa
          FROM korbe_pec.carcaca_pesagem c
          LEFT JOIN korbe_pec.registro_abate r ON r.id_registro_abate = c.id_registro_abate
         WHERE c.id_carcaca_pesagem = NEW.id_carcaca_pesagem;
        IF FOUND AND v_empresa IS DISTINCT FROM NEW.codigo_empresa THEN
            RAISE EXCEPTION USING ERRCODE = '23514',
                MESSAGE = format('A pesagem %s não é da empresa %s do registro de abate',
                                 NEW.id_carcaca_pesagem, NEW.codigo_empresa);
        END IF;
    END IF;
    RETURN NEW;
END
$$;
CREATE TRIGGER a_empresa_registro
    BEFORE INSERT OR UPDATE OF id_lote_abate, codigo_empresa, id_dia, id_carcaca_pesagem
    ON korbe_pec.registro_abate
    FOR EACH ROW EXECUTE FUNCTION korbe_pec.tg_registro_abate_empresa();
REVOKE EXECUTE ON FUNCTION korbe_pec.tg_registro_abate_empresa() FROM PUBLIC;
