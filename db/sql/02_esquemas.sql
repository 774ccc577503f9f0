-- Business schemas (one per area of the business system) and one schema per server package.
CREATE SCHEMA korbe;       -- system-wide: configuration, users' restrictions, id-list work table
CREATE SCHEMA korbe_pec;   -- cattle: purchase, receipt, slaughter, classification
CREATE SCHEMA korbe_ven;   -- sales: entities (ranchers), label layouts
CREATE SCHEMA korbe_pcp;   -- production: scales, printer graphics
CREATE SCHEMA korbe_fis;   -- fiscal: companies
CREATE SCHEMA korbe_rh;    -- staff

CREATE SCHEMA pkg_korbe;
CREATE SCHEMA pkg_lote_abate;
CREATE SCHEMA pkg_registro_abate;
CREATE SCHEMA pkg_historico_anomalia;
CREATE SCHEMA pkg_layout_exp;

-- Oracle-compatible functions (04_compat.sql): a schema of their own, written by its owner alone,
-- found by unqualified statements through the database's search_path (korbe.configura_banco).
CREATE SCHEMA korbe_compat;

-- Nobody but the database owner creates objects in public (a database upgraded from an older
-- PostgreSQL still grants it to PUBLIC): a function there could shadow one of ours.
REVOKE CREATE ON SCHEMA public FROM PUBLIC;

-- Login users must reach korbe.habilita_papel and korbe.conclui_habilitacao before they hold the
-- application role, so korbe is the one schema whose names PUBLIC may look up; every object in
-- it is granted to the application roles only (08_permissoes.sql).
GRANT USAGE ON SCHEMA korbe TO PUBLIC;
