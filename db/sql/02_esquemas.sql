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

-- Login users must reach korbe.habilita_papel and korbe.conclui_habilitacao before they hold the
-- application role, so korbe is the one schema whose names PUBLIC may look up; every object in
-- it is granted to korbe_user only (08_permissoes.sql).
GRANT USAGE ON SCHEMA korbe TO PUBLIC;
