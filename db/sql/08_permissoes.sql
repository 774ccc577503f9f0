-- Grants. Nothing of the business schemas is granted to PUBLIC or to login users: a login user
-- reaches the data only after enabling korbe_user. korbe_user may read every business table and
-- write only what the windows write; the sequence history is written by the server routines,
-- and user permissions, staff, companies and reference lists are read-only here.

REVOKE ALL ON ALL TABLES IN SCHEMA korbe, korbe_pec, korbe_ven, korbe_pcp, korbe_fis, korbe_rh FROM PUBLIC;
REVOKE EXECUTE ON ALL ROUTINES IN SCHEMA korbe, korbe_pec, korbe_ven, korbe_pcp, korbe_fis, korbe_rh,
    pkg_korbe, pkg_lote_abate, pkg_registro_abate, pkg_historico_anomalia, pkg_layout_exp FROM PUBLIC;

-- The two enabling functions check who calls them themselves.
GRANT EXECUTE ON FUNCTION korbe.habilita_papel(text), korbe.conclui_habilitacao() TO PUBLIC;

GRANT USAGE ON SCHEMA korbe_pec, korbe_ven, korbe_pcp, korbe_fis, korbe_rh,
    pkg_korbe, pkg_lote_abate, pkg_registro_abate, pkg_historico_anomalia, pkg_layout_exp TO korbe_user;

GRANT SELECT ON ALL TABLES IN SCHEMA korbe_pec, korbe_ven, korbe_pcp, korbe_fis, korbe_rh TO korbe_user;
GRANT SELECT ON korbe.config_korbe, korbe.usuario_restricao, korbe.usuario_empresa TO korbe_user;
GRANT SELECT, INSERT, UPDATE, DELETE ON korbe.clausula_in TO korbe_user;

GRANT INSERT, UPDATE, DELETE ON korbe_pec.registro_abate, korbe_pec.historico_anomalia,
    korbe_pec.historico_anomalia_dia, korbe_pec.registro_abate_ocorrencia TO korbe_user;
GRANT UPDATE (desclassificado, motivo_desclassificacao) ON korbe_pec.dia TO korbe_user;
GRANT UPDATE (id_tipificacao_gado, id_tipificacao_gado_b) ON korbe_pec.carcaca_pesagem TO korbe_user;
GRANT INSERT ON korbe_pcp.arquivos_grf_impressao TO korbe_user;

GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA korbe_pec, korbe_ven, korbe_pcp, korbe_rh TO korbe_user;

GRANT EXECUTE ON ALL ROUTINES IN SCHEMA korbe_pec, pkg_korbe, pkg_lote_abate, pkg_registro_abate,
    pkg_historico_anomalia, pkg_layout_exp TO korbe_user;
GRANT EXECUTE ON FUNCTION korbe.usuario(), korbe.permissao_empresa(numeric), korbe.inicio_sessao(),
    korbe.texto_hex_utf16le(text) TO korbe_user;
GRANT EXECUTE ON PROCEDURE korbe.set_nls_parameters() TO korbe_user;
