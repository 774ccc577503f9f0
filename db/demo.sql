-- Demo data of a plant with two units, loaded after install.sql, as the cluster owner:
--   KORBE_LOGIN_PASSWORD=... psql -v ON_ERROR_STOP=1 -d DBNAME -f db/demo.sql
-- The demo day is the day of loading (CURRENT_DATE), so the lot list, which opens on today,
-- shows lots; korbe_demo.move_dia_demo() moves a database loaded earlier to today. Tests read the
-- day from korbe_demo.dia_demo instead of assuming one.
--
-- Demo day, company 1 (per-band classification, downgrade per control point, quality
-- occurrences): 12 lots of 45 records (540); lots 1-10 closed (weighed, pH measured, labels
-- printed), lots 11-12 still being slaughtered; lot 9 has no destination; lot 3 came with an
-- irregular GTA (anomaly at CUR on every carcass). Company 2 (all switches off): 4 closed lots of
-- 30 records. Lot 12 goes to the European Union list; some of its DIA documents disagree with
-- their record (sex, breed, age band) and its GTA declares fewer males than the lot has. The day
-- before, company 1: 6 closed lots of 40 records, slaughtered out of lot order, then reorganized
-- by the supervisor (history rows), plus one advance of a single record.
\ir sql/00_sessao_psql.sql

\getenv login_password KORBE_LOGIN_PASSWORD
\if :{?login_password}
\else
DO $$ BEGIN RAISE EXCEPTION 'KORBE_LOGIN_PASSWORD não definida: informe a senha dos usuários de demonstração no ambiente'; END $$;
\endif
SELECT CAST(:'login_password' AS text) = '' AS senha_vazia \gset
\if :senha_vazia
DO $$ BEGIN RAISE EXCEPTION 'KORBE_LOGIN_PASSWORD vazia'; END $$;
\endif

------------------------------------------------------------------------------------------------
-- Login users (cluster-wide): created when missing, brought to shape when present.
--   supervisor   full permissions, both companies
--   consulta     read-only (VISUALIZA_RASTREABILIDADE 0; no insert/update/delete), both companies
--   operador     edits and prints, no sequence reorganization, company 1
--   restrito     edits, NO_INSERT and NO_DELETE, company 2
--   semcadastro  login of the system without a staff row, company 1
--   visitante    login of the cluster that is not a user of the system (not in korbe_acesso)
------------------------------------------------------------------------------------------------
SELECT format('CREATE ROLE %I', u)
  FROM unnest(ARRAY['supervisor', 'consulta', 'operador', 'restrito', 'semcadastro', 'visitante']) AS u
 WHERE NOT EXISTS (SELECT FROM pg_roles r WHERE r.rolname = u) \gexec
SELECT format('ALTER ROLE %I LOGIN NOINHERIT NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS PASSWORD %L',
              u, CAST(:'login_password' AS text))
  FROM unnest(ARRAY['supervisor', 'consulta', 'operador', 'restrito', 'semcadastro', 'visitante']) AS u \gexec
GRANT korbe_acesso TO supervisor, consulta, operador, restrito, semcadastro;
DO $$
DECLARE
    u text;
BEGIN
    IF pg_has_role('visitante', 'korbe_acesso', 'MEMBER') THEN
        REVOKE korbe_acesso FROM visitante;
    END IF;
    -- nobody is a permanent member of an application role
    FOREACH u IN ARRAY ARRAY['supervisor', 'consulta', 'operador', 'restrito', 'semcadastro', 'visitante'] LOOP
        IF korbe_seg.membro_korbe_user(u) THEN
            EXECUTE format('REVOKE korbe_user, korbe_leitura FROM %I', u);
        END IF;
    END LOOP;
END
$$;
-- CONNECT on this database, the per-login connection limit and the count of refused role
-- passwords of each of the system's logins.
SELECT korbe_seg.prepara_usuarios() AS usuarios_do_sistema \gset

BEGIN;
\ir demo/gerador.sql

INSERT INTO korbe_demo.dia_demo (data) VALUES (CURRENT_DATE);

------------------------------------------------------------------------------------------------
-- Companies, staff, users' permissions, configuration
------------------------------------------------------------------------------------------------
INSERT INTO korbe_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cnpj, municipio, uf, numero_sif)
VALUES (1, 'KORBE ALIMENTOS S.A. - UNIDADE CAMPO GRANDE', 'Korbe Campo Grande', '04.512.336/0001-07', 'Campo Grande', 'MS', '1940'),
       (2, 'KORBE ALIMENTOS S.A. - UNIDADE ARAGUAÍNA', 'Korbe Araguaína', '04.512.336/0004-50', 'Araguaína', 'TO', '2979');

INSERT INTO korbe_rh.funcionario (nome, username, codigo_empresa, visualiza_rastreabilidade,
                                  permite_imp_etq_man_brinco, permite_reorganizar_seq_abate)
VALUES ('Carlos Eduardo Tavares (supervisor de abate)', 'SUPERVISOR', 1, 1, 1, 1),
       ('Fernanda Lopes (qualidade - consulta)', 'CONSULTA', 1, 0, 0, 0),
       ('Paulo Roberto Dias (operador de rastreabilidade)', 'OPERADOR', 1, 1, 1, 0),
       ('Juliana Martins (operadora - Araguaína)', 'RESTRITO', 2, 1, 0, 1),
       ('Marcos Vinícius Rocha (encarregado de curral)', NULL, 1, 0, 0, 0);

INSERT INTO korbe.usuario_restricao (usuario, no_insert, no_update, no_delete)
VALUES ('SUPERVISOR', 0, 0, 0), ('CONSULTA', 1, 1, 1), ('OPERADOR', 0, 0, 0), ('RESTRITO', 1, 0, 1);

INSERT INTO korbe.usuario_empresa (usuario, codigo_empresa)
VALUES ('SUPERVISOR', 1), ('SUPERVISOR', 2), ('CONSULTA', 1), ('CONSULTA', 2), ('OPERADOR', 1),
       ('RESTRITO', 2), ('SEMCADASTRO', 1);

UPDATE korbe.config_korbe SET versao_rastreabilidade = 2, tipo_sequencia_abate = 'E';

------------------------------------------------------------------------------------------------
-- Reference lists
------------------------------------------------------------------------------------------------
INSERT INTO korbe_pec.destino_abate (id_destino_abate, sigla, descricao, ativo, utiliza_cronologia,
                                     idade_maxima_meses, ordem, id_destino_rebaixamento)
VALUES (6, 'GRX', 'Graxaria (condenado)', 1, 0, NULL, 6, NULL),
       (5, 'CON', 'Conserva (aproveitamento condicional)', 1, 0, NULL, 5, 6),
       (4, 'MI', 'Mercado Interno', 1, 0, NULL, 4, 5),
       (3, 'EXP', 'Exportação Geral', 1, 0, NULL, 3, 4),
       (2, 'UE', 'União Europeia (Lista TRACES)', 1, 1, 30, 2, 3),
       (1, 'HIL', 'Cota Hilton', 1, 1, 30, 1, 2);
SELECT setval('korbe_pec.sq_destino_abate', 6);

INSERT INTO korbe_pec.destino_sigla_rastreabilidade (id_destino_abate, sigla, identificacao_sigla)
VALUES (2, 'NR', 'NR-UE'), (2, 'SB', 'SB-UE'), (2, 'SB-EX', 'SBEX-UE'),
       (1, 'SB', 'SB-HIL');

INSERT INTO korbe_pec.motivo_desclassificacao
       (sigla, descricao, ativo, visib_curral, visib_calha, visib_cronologia, visib_dif,
        visib_classfinal, visib_ph, visib_camara, visibilidade, desclassifica_dif)
VALUES ('HEMATOMA', 'Hematoma', 1, 0, 0, 0, 1, 1, 0, 1, 'B', 1),
       ('CONTUSAO', 'Contusão', 1, 1, 0, 0, 1, 1, 0, 0, 'A', 0),
       ('ABSCESSO', 'Abscesso', 1, 0, 1, 0, 1, 1, 0, 0, 'B', 1),
       ('CISTICERCOSE', 'Cisticercose', 1, 0, 0, 0, 0, 1, 0, 1, 'B', 0),
       ('TUBERCULOSE', 'Tuberculose', 1, 0, 0, 0, 0, 1, 0, 0, 'B', 0),
       ('CONDENACAO', 'Condenação total (tipificação)', 1, 0, 0, 0, 0, 1, 0, 0, 'B', 0),
       ('APROV.COND', 'Aproveitamento condicional (tipificação)', 1, 0, 0, 0, 0, 1, 0, 0, 'B', 0),
       ('GTA', 'Irregularidade na GTA', 1, 1, 0, 0, 0, 0, 0, 0, 'P', 0),
       ('LESAO VACINAL', 'Lesão vacinal', 1, 1, 1, 0, 1, 0, 0, 0, 'A', 1),
       ('FALHA ACAB.', 'Falha de acabamento de gordura', 1, 0, 0, 0, 0, 1, 0, 0, 'B', 0),
       ('MAT.FECAL', 'Contaminação por conteúdo gastrointestinal', NULL, 0, 0, 0, 1, 0, 0, 1, 'B', 1),
       ('FRATURA', 'Fratura (motivo desativado)', 0, 1, 1, 0, 1, 1, 0, 0, 'A', 0);

-- Effects at the four markets. "DC" declassified, "NE" condemned, "OK" noted without effect.
INSERT INTO korbe_pec.destino_abate_motivo (id_destino_abate, motivo_desclassificacao, desclassifica,
                                            resultado_classificacao, id_destino_rebaixado)
SELECT d.id, m.motivo,
       CASE WHEN d.id <= m.ate_destino THEN 1 ELSE 0 END,
       CASE WHEN d.id <= m.ate_destino THEN m.resultado ELSE 'OK' END,
       CASE WHEN d.id <= m.ate_destino THEN m.rebaixado END
  FROM (VALUES (1), (2), (3), (4)) AS d (id)
 CROSS JOIN (VALUES ('B#D.I.A.', 2, 'DC', NULL), ('S#D.I.A.', 2, 'DC', NULL),
                    ('I#D.I.A.', 2, 'DC', NULL), ('R#D.I.A.', 2, 'DC', NULL),
                    ('PH', 3, 'DC', NULL), ('CRONOLOGIA', 2, 'DC', 3),
                    ('HEMATOMA', 2, 'DC', NULL), ('CONTUSAO', 1, 'DC', NULL),
                    ('ABSCESSO', 3, 'DC', NULL), ('FALHA ACAB.', 2, 'DC', NULL),
                    ('LESAO VACINAL', 2, 'DC', NULL), ('GTA', 2, 'DC', 4),
                    ('MAT.FECAL', 3, 'DC', NULL), ('CISTICERCOSE', 4, 'NE', 5),
                    ('TUBERCULOSE', 4, 'NE', 6), ('CONDENACAO', 4, 'NE', 6),
                    ('APROV.COND', 4, 'NE', 5)) AS m (motivo, ate_destino, resultado, rebaixado);

INSERT INTO korbe_pec.tipificacao_gado (id_tipificacao_gado, descricao, ativo, condenacao, motivo_desclassificacao)
VALUES (1, 'Exportação - Cota Hilton', 1, 0, NULL),
       (2, 'Exportação - União Europeia', 1, 0, NULL),
       (3, 'Exportação - Geral', 1, 0, NULL),
       (4, 'Mercado Interno', 1, 0, NULL),
       (5, 'Conserva (aproveitamento condicional)', 1, 1, 'APROV.COND'),
       (6, 'Condenado - Graxaria', 1, 1, 'CONDENACAO'),
       (7, 'Exportação - Chile (descontinuado)', 0, 0, NULL);
SELECT setval('korbe_pec.sq_tipificacao_gado', 7);

INSERT INTO korbe_pec.idade (id_idade, codigo_idade, descricao, meses_inicio, meses_fim)
VALUES (1, 1, '0 a 12 meses', 0, 12), (2, 2, '13 a 24 meses', 13, 24),
       (3, 3, '25 a 30 meses', 25, 30), (4, 4, '31 a 36 meses', 31, 36),
       (5, 5, 'Acima de 36 meses', 37, 999);

INSERT INTO korbe_pec.raca (id_raca, sigla, descricao)
VALUES (1, 'NEL', 'Nelore'), (2, 'ANG', 'Angus'), (3, 'CRZ', 'Cruzado Angus x Nelore'),
       (4, 'BRA', 'Brahman'), (5, 'HER', 'Hereford'), (6, 'SEN', 'Senepol'),
       (7, 'GUZ', 'Guzerá'), (8, 'TAB', 'Tabapuã');

-- Bovines above 12 months; calves only in the first band; buffaloes have no age list (any age).
INSERT INTO korbe_pec.genero (id_genero, descricao) VALUES (1, 'Bovinos'), (2, 'Bubalinos'), (3, 'Vitelos');
INSERT INTO korbe_pec.genero_idade (id_genero, id_idade) VALUES (1, 2), (1, 3), (1, 4), (1, 5), (3, 1);
INSERT INTO korbe_pec.especie_gado (id_especie_gado, descricao, id_genero)
VALUES (1, 'Bovino', 1), (2, 'Bubalino', 2), (3, 'Vitelo', 3);

INSERT INTO korbe_pec.ocorrencia_qualidade (id_ocorrencia_qualidade, codigo, descricao)
VALUES (1, 'HEMATOMA SUPERF.', 'Hematoma superficial removido na toalete'),
       (2, 'CONTAM. FECAL', 'Contaminação fecal removida'),
       (3, 'CORTE IRREGULAR', 'Corte irregular na serra de carcaça'),
       (4, 'GORDURA EXCESSIVA', 'Excesso de gordura de cobertura'),
       (5, 'PELOS NA CARCACA', 'Pelos aderidos à carcaça'),
       (6, 'FALHA DE TOALETE', 'Falha de toalete');

-- Ranchers and their properties.
INSERT INTO korbe_ven.entidade (id_entidade, nome, cpf_cnpj, municipio, uf)
VALUES (1, 'Agropecuária Santa Fé Ltda', '12.345.678/0001-90', 'Campo Grande', 'MS'),
       (2, 'José Antônio Ribeiro', '123.456.789-09', 'Aquidauana', 'MS'),
       (3, 'Maria das Graças Nogueira', '234.567.891-00', 'Rio Verde de Mato Grosso', 'MS'),
       (4, 'Pecuária Vale do Taquari S.A.', '23.456.789/0001-12', 'Coxim', 'MS'),
       (5, 'João Batista de Oliveira', '345.678.912-34', 'Sidrolândia', 'MS'),
       (6, 'Antônio Carlos Mendes', '456.789.123-45', 'Bonito', 'MS'),
       (7, 'Agropecuária Bela Vista Ltda', '34.567.891/0001-23', 'Bela Vista', 'MS'),
       (8, 'Luiz Fernando Arantes', '567.891.234-56', 'Nioaque', 'MS'),
       (9, 'Célia Regina Prado', '678.912.345-67', 'Maracaju', 'MS'),
       (10, 'Sebastião Pereira Lima', '789.123.456-78', 'Araguaína', 'TO'),
       (11, 'Agropecuária Serra Dourada Ltda', '45.678.912/0001-34', 'Colinas do Tocantins', 'TO'),
       (12, 'Raimundo Nonato Sousa', '891.234.567-89', 'Wanderlândia', 'TO'),
       (13, 'Francisca Alves Costa', '912.345.678-90', 'Nova Olinda', 'TO'),
       (14, 'Osvaldo Martins Filho', '102.345.678-91', 'Xambioá', 'TO');
SELECT setval('korbe_ven.sq_entidade', 14);

INSERT INTO korbe_pec.propriedade_rural (id_propriedade_rural, descricao, id_entidade, municipio, uf)
VALUES (1, 'Fazenda Santa Fé', 1, 'Campo Grande', 'MS'),
       (2, 'Fazenda Boa Esperança', 2, 'Aquidauana', 'MS'),
       (3, 'Fazenda Três Irmãos', 3, 'Rio Verde de Mato Grosso', 'MS'),
       (4, 'Fazenda Vale do Taquari', 4, 'Coxim', 'MS'),
       (5, 'Sítio São João', 5, 'Sidrolândia', 'MS'),
       (6, 'Fazenda Água Branca', 6, 'Bonito', 'MS'),
       (7, 'Fazenda Bela Vista', 7, 'Bela Vista', 'MS'),
       (8, 'Fazenda Cachoeira', 8, 'Nioaque', 'MS'),
       (9, 'Fazenda Santa Clara', 9, 'Maracaju', 'MS'),
       (10, 'Fazenda Barreiro', 10, 'Araguaína', 'TO'),
       (11, 'Fazenda Serra Dourada', 11, 'Colinas do Tocantins', 'TO'),
       (12, 'Fazenda Piaçava', 12, 'Wanderlândia', 'TO'),
       (13, 'Fazenda Ouro Verde', 13, 'Nova Olinda', 'TO'),
       (14, 'Fazenda São Bento', 14, 'Xambioá', 'TO');
SELECT setval('korbe_pec.sq_propriedade_rural', 14);

------------------------------------------------------------------------------------------------
-- Label layouts: 1 classic (company 2), 2 template ZPL 203/300/600 dpi (company 1),
-- 3 classic and inactive. Display columns of the layout queries are aliased in quoted upper
-- case, the names the fields and placeholders use; BANDA and ORIGEM stay unquoted (the band and
-- piece filter names them unquoted). One row per band and piece, filtered by the label run.
------------------------------------------------------------------------------------------------
INSERT INTO korbe_ven.layout_exp (id_layout_exp, descricao, sql, ativo, novo_layout,
                                  layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi)
VALUES
(1, 'Etiqueta de classificação de carcaça (texto)',
$q$SELECT R.SEQUENCIA_ABATE AS "SEQUENCIA_ABATE", R.CRACHA AS "CRACHA",
       R.NUMERO_BRINCO AS "NUMERO_BRINCO", R.DATA_ABATE AS "DATA_ABATE",
       B.BANDA AS banda, P.ORIGEM AS origem, P.PECA AS "PECA",
       D.DESCRICAO AS "DESTINO", E.NUMERO_SIF AS "NUMERO_SIF",
       CAST(CASE B.BANDA WHEN 'A' THEN C.PESO_BANDA_A ELSE C.PESO_BANDA_B END AS numeric(7,2)) AS "PESO"
  FROM KORBE_PEC.REGISTRO_ABATE R
  JOIN KORBE_FIS.EMPRESA E ON E.CODIGO_EMPRESA = R.CODIGO_EMPRESA
 CROSS JOIN (VALUES ('A'), ('B')) AS B (BANDA)
 CROSS JOIN (VALUES (1, 'Traseiro'), (2, 'Ponta De Agulha'), (3, 'Dianteiro')) AS P (ORIGEM, PECA)
  LEFT JOIN KORBE_PEC.DESTINO_ABATE D
    ON D.ID_DESTINO_ABATE = CASE B.BANDA WHEN 'A' THEN R.PROCEDENCIA_FINAL ELSE R.PROCEDENCIA_FINAL_B END
  LEFT JOIN KORBE_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM
 WHERE R.DATA_ABATE = :DATA_ABATE
   AND R.CODIGO_EMPRESA = :EMPRESA
   AND R.CRACHA = :CRACHA
 ORDER BY B.BANDA, P.ORIGEM$q$, 1, 0, NULL, NULL, NULL),
(2, 'Etiqueta de classificação de carcaça (Zebra ZPL)',
$q$SELECT R.SEQUENCIA_ABATE AS "SEQUENCIA_ABATE", R.CRACHA AS "CRACHA",
       R.NUMERO_BRINCO AS "NUMERO_BRINCO", TO_CHAR(R.DATA_ABATE, 'DD/MM/YYYY') AS "DATA_ABATE",
       B.BANDA AS banda, P.ORIGEM AS origem, P.PECA AS "PECA",
       D.DESCRICAO AS "DESTINO", E.NUMERO_SIF AS "NUMERO_SIF",
       KORBE.TEXTO_HEX_UTF16LE(EN.NOME) AS "PECUARISTA_HEX",
       TO_CHAR(CASE B.BANDA WHEN 'A' THEN C.PESO_BANDA_A ELSE C.PESO_BANDA_B END, 'FM9990D00', 'NLS_NUMERIC_CHARACTERS='',.''') AS "PESO"
  FROM KORBE_PEC.REGISTRO_ABATE R
  JOIN KORBE_FIS.EMPRESA E ON E.CODIGO_EMPRESA = R.CODIGO_EMPRESA
  JOIN KORBE_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
  JOIN KORBE_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
  JOIN KORBE_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = OC.ID_ENTIDADE_PROPRIETARIO
 CROSS JOIN (VALUES ('A'), ('B')) AS B (BANDA)
 CROSS JOIN (VALUES (1, 'Traseiro'), (2, 'Ponta De Agulha'), (3, 'Dianteiro')) AS P (ORIGEM, PECA)
  LEFT JOIN KORBE_PEC.DESTINO_ABATE D
    ON D.ID_DESTINO_ABATE = CASE B.BANDA WHEN 'A' THEN R.PROCEDENCIA_FINAL ELSE R.PROCEDENCIA_FINAL_B END
  LEFT JOIN KORBE_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM
 WHERE R.DATA_ABATE = :DATA_ABATE
   AND R.CODIGO_EMPRESA = :EMPRESA
   AND R.CRACHA = :CRACHA
 ORDER BY B.BANDA, P.ORIGEM$q$, 1, 1,
$z$^XA
^CI28
^PW812
^LL609
^FO30,30^A0N,36,36^FDFRIGORÍFICO KORBE - SIF <<NUMERO_SIF>>^FS
^FO30,80^A0N,56,56^FDSEQ <<SEQUENCIA_ABATE>>   CRACHA <<CRACHA>>^FS
^FO30,150^A0N,32,32^FDABATE <<DATA_ABATE>>   BRINCO <<NUMERO_BRINCO>>^FS
^FO30,195^A0N,40,40^FD<<DESTINO>>^FS
^FO30,250^A0N,40,40^FDBANDA <<BANDA>> - <<PECA>>   <<PESO>> KG^FS
^FO30,305^A0N,28,28^FDPECUARISTA: <<UNICODE PECUARISTA_HEX>>^FS
^FO30,350^BY3^BCN,120,Y,N,N^FD<<CRACHA>><<BANDA>><<ORIGEM>>^FS
^XZ$z$,
$z$^XA
^CI28
^PW1218
^LL914
^FO45,45^A0N,54,54^FDFRIGORÍFICO KORBE - SIF <<NUMERO_SIF>>^FS
^FO45,120^A0N,84,84^FDSEQ <<SEQUENCIA_ABATE>>   CRACHA <<CRACHA>>^FS
^FO45,225^A0N,48,48^FDABATE <<DATA_ABATE>>   BRINCO <<NUMERO_BRINCO>>^FS
^FO45,292^A0N,60,60^FD<<DESTINO>>^FS
^FO45,375^A0N,60,60^FDBANDA <<BANDA>> - <<PECA>>   <<PESO>> KG^FS
^FO45,457^A0N,42,42^FDPECUARISTA: <<UNICODE PECUARISTA_HEX>>^FS
^FO45,525^BY4^BCN,180,Y,N,N^FD<<CRACHA>><<BANDA>><<ORIGEM>>^FS
^XZ$z$,
$z$^XA
^CI28
^PW2436
^LL1828
^FO90,90^A0N,108,108^FDFRIGORÍFICO KORBE - SIF <<NUMERO_SIF>>^FS
^FO90,240^A0N,168,168^FDSEQ <<SEQUENCIA_ABATE>>   CRACHA <<CRACHA>>^FS
^FO90,450^A0N,96,96^FDABATE <<DATA_ABATE>>   BRINCO <<NUMERO_BRINCO>>^FS
^FO90,585^A0N,120,120^FD<<DESTINO>>^FS
^FO90,750^A0N,120,120^FDBANDA <<BANDA>> - <<PECA>>   <<PESO>> KG^FS
^FO90,915^A0N,84,84^FDPECUARISTA: <<UNICODE PECUARISTA_HEX>>^FS
^FO90,1050^BY8^BCN,360,Y,N,N^FD<<CRACHA>><<BANDA>><<ORIGEM>>^FS
^XZ$z$),
(3, 'Etiqueta de classificação antiga (inativa)',
$q$SELECT R.SEQUENCIA_ABATE AS "SEQUENCIA_ABATE", R.CRACHA AS "CRACHA"
  FROM KORBE_PEC.REGISTRO_ABATE R
 WHERE R.DATA_ABATE = :DATA_ABATE AND R.CODIGO_EMPRESA = :EMPRESA AND R.CRACHA = :CRACHA$q$,
 0, 0, NULL, NULL, NULL);
SELECT setval('korbe_ven.sq_layout_exp', 3);

-- Registers and fields of the classic layouts (one register = one printed line).
INSERT INTO korbe_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem)
VALUES (1, 1, 1), (2, 1, 2), (3, 1, 3), (4, 1, 4), (5, 1, 5), (6, 1, 6), (7, 1, 7),
       (8, 3, 1);
SELECT setval('korbe_ven.sq_layout_exp_registro', 8);

INSERT INTO korbe_ven.layout_exp_campo (id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome)
VALUES (1, 1, 'C', NULL, 24, 'FRIGORÍFICO KORBE', 'Título'),
       (1, 2, 'C', NULL, 5, 'SIF: ', 'Rótulo SIF'),
       (1, 3, 'V', NULL, 6, 'NUMERO_SIF', 'Número SIF'),
       (2, 1, 'C', NULL, 6, 'SEQ.: ', 'Rótulo sequência'),
       (2, 2, 'V', 'FM000000', 7, 'SEQUENCIA_ABATE', 'Sequência de abate'),
       (2, 3, 'C', NULL, 8, 'CRACHA: ', 'Rótulo crachá'),
       (2, 4, 'V', NULL, 10, 'CRACHA', 'Crachá'),
       (3, 1, 'C', NULL, 7, 'ABATE: ', 'Rótulo data'),
       (3, 2, 'V', 'DD/MM/YYYY', 10, 'DATA_ABATE', 'Data de abate'),
       (4, 1, 'C', NULL, 9, 'DESTINO: ', 'Rótulo destino'),
       (4, 2, 'V', NULL, 40, 'DESTINO', 'Destino'),
       (5, 1, 'C', NULL, 7, 'BANDA: ', 'Rótulo banda'),
       (5, 2, 'V', NULL, 2, 'BANDA', 'Banda'),
       (5, 3, 'C', NULL, 7, ' PEÇA: ', 'Rótulo peça'),
       (5, 4, 'V', NULL, 16, 'PECA', 'Peça'),
       (6, 1, 'C', NULL, 6, 'PESO: ', 'Rótulo peso'),
       (6, 2, 'V', 'FM9990D00', 8, 'PESO', 'Peso da banda'),
       (6, 3, 'C', NULL, 3, ' KG', 'Unidade'),
       (7, 1, 'C', NULL, 8, 'BRINCO: ', 'Rótulo brinco'),
       (7, 2, 'V', NULL, 20, 'NUMERO_BRINCO', 'Brinco'),
       (8, 1, 'C', NULL, 6, 'SEQ.: ', 'Rótulo sequência'),
       (8, 2, 'V', 'FM000000', 7, 'SEQUENCIA_ABATE', 'Sequência de abate');

-- Printer graphics and the layouts that need them.
INSERT INTO korbe_pcp.pacote_grf (id_pacote_grf, descricao)
VALUES (1, 'Logotipo Korbe'), (2, 'Selos SIF e exportação');
SELECT setval('korbe_pcp.sq_pacote_grf', 2);
INSERT INTO korbe_pcp.arquivos_grf (id_arquivos_grf, id_pacote_grf, nome_arquivo, arquivo)
VALUES (1, 1, 'LOGOKORBE.GRF', '~DGR:LOGOKORBE.GRF,00064,008,' || repeat('FF00FF00FF00FF00', 8)),
       (2, 2, 'SIF.GRF', '~DGR:SIF.GRF,00032,004,' || repeat('F0F0F0F0', 8)),
       (3, 2, 'TRACES.GRF', '~DGR:TRACES.GRF,00032,004,' || repeat('0F0F0F0F', 8));
SELECT setval('korbe_pcp.sq_arquivos_grf', 3);
INSERT INTO korbe_ven.layout_exp_grf (id_layout_exp, id_pacote_grf) VALUES (1, 2), (2, 1), (2, 2);

-- Zebra resolution per company and workstation ("1" 203, "2" 300, "3" 600 dpi).
INSERT INTO korbe_pcp.parametro_balanca (codigo_empresa, estacao, resolucao_impressora_zebra)
VALUES (1, 'ESTACAO01', '1'), (1, 'BALANCA02', '2'), (2, 'ESTACAO01', '3');

INSERT INTO korbe_pec.parametros (codigo_empresa, layout_etiqueta_classificacao, quantidade_etiquetas,
                                  utiliza_classificacao_canaleta, utiliza_apontamento_ocorrencia,
                                  rebaixamento_procedencia, utiliza_desclassificacao_banda, ph_maximo)
VALUES (1, 2, 2, 1, 1, 1, 1, 5.80),
       (2, 1, NULL, 0, 0, 0, 0, 5.80);

INSERT INTO korbe_pec.parametro_ordem_compra_gado (codigo_empresa, acerto_por_idade_animal)
VALUES (1, 1), (2, 0);

------------------------------------------------------------------------------------------------
-- Slaughter days
------------------------------------------------------------------------------------------------
SELECT korbe_demo.gera_dia(CURRENT_DATE, 1, 12, 45, 2, ARRAY['UE', 'HIL', 'EXP', 'MI', 'UE', 'EXP']::varchar[]) \g /dev/null
SELECT korbe_demo.gera_dia(CURRENT_DATE, 2, 4, 30, 0, ARRAY['MI', 'EXP']::varchar[]) \g /dev/null
SELECT korbe_demo.gera_dia(CURRENT_DATE - 1, 1, 6, 40, 0, ARRAY['HIL', 'UE', 'EXP', 'MI']::varchar[]) \g /dev/null

-- Lot 9 of company 1 came without a destination; its records follow the lot (trigger).
UPDATE korbe_pec.lote_abate l SET id_destino_abate = NULL
  FROM korbe_pec.ordem_compra_gado oc
 WHERE oc.id_ordem_compra_gado = l.id_ordem_compra_gado
   AND oc.codigo_empresa = 1 AND l.data = CURRENT_DATE AND l.sequencia = 9;
-- Without a destination its untraced and tag-less animals carry the plain codes.
UPDATE korbe_pec.registro_abate r SET numero_brinco = s.sigla
  FROM korbe_pec.lote_abate l, korbe_pec.ordem_compra_gado oc,
       korbe_pec.v_sigla_ident_rastreabilidade s
 WHERE l.id_lote_abate = r.id_lote_abate AND oc.id_ordem_compra_gado = l.id_ordem_compra_gado
   AND oc.codigo_empresa = 1 AND l.data = CURRENT_DATE AND l.sequencia = 9
   AND r.numero_brinco = s.identificacao_sigla;

-- Lot 4 of company 1 also holds a pen of untraced animals (not counted as received traced).
WITH lote AS (
    SELECT l.id_lote_abate, r.id_recebimento_gado
      FROM korbe_pec.lote_abate l
      JOIN korbe_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = l.id_ordem_compra_gado
      JOIN korbe_pec.recebimento_gado r ON r.id_ordem_compra_gado = oc.id_ordem_compra_gado
     WHERE oc.codigo_empresa = 1 AND l.data = CURRENT_DATE AND l.sequencia = 4
), item AS (
    INSERT INTO korbe_pec.item_recebimento_gado (id_recebimento_gado, curral, quantidade, rastreado)
    SELECT id_recebimento_gado, 'C61', 6, 0 FROM lote
    RETURNING id_item_recebimento_gado
)
INSERT INTO korbe_pec.lote_abate_curral (id_lote_abate, id_item_recebimento_gado, curral, rastreado)
SELECT lote.id_lote_abate, item.id_item_recebimento_gado, 'C61', 0 FROM lote, item;

-- Lot 12 of company 1 (still being slaughtered) goes to the European Union list, where the
-- identification divergences declassify: its untraced and tag-less animals carry that list's
-- codes, some of its documents disagree with their carcass's record (sex, breed, age band), and
-- its GTA declares two males fewer than the lot has slaughtered.
CREATE TEMP TABLE demo_lote12 AS
SELECT l.id_lote_abate
  FROM korbe_pec.lote_abate l
  JOIN korbe_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = l.id_ordem_compra_gado
 WHERE oc.codigo_empresa = 1 AND l.data = CURRENT_DATE AND l.sequencia = 12;
UPDATE korbe_pec.lote_abate l SET id_destino_abate = d.id_destino_abate
  FROM demo_lote12 x, korbe_pec.destino_abate d
 WHERE l.id_lote_abate = x.id_lote_abate AND d.sigla = 'UE';
UPDATE korbe_pec.registro_abate r
   SET numero_brinco = pkg_registro_abate.sigla_rastreabilidade(r.id_lote_abate, r.numero_brinco)
  FROM demo_lote12 x
 WHERE r.id_lote_abate = x.id_lote_abate AND r.numero_brinco IN ('NR', 'SB', 'SB-EX');
CREATE TEMP TABLE demo_divergencia AS
SELECT r.id_dia, r.sequencia_abate AS seq, r.sexo, r.id_raca, r.id_idade
  FROM korbe_pec.registro_abate r JOIN demo_lote12 x ON x.id_lote_abate = r.id_lote_abate
 WHERE r.id_dia IS NOT NULL;
UPDATE korbe_pec.dia x SET sexo = CASE d.sexo WHEN 'M' THEN 'F' ELSE 'M' END
  FROM demo_divergencia d WHERE d.id_dia = x.id_dia AND d.seq % 9 = 2;
UPDATE korbe_pec.dia x SET id_raca = CASE WHEN d.id_raca = 1 THEN 2 ELSE 1 END
  FROM demo_divergencia d WHERE d.id_dia = x.id_dia AND d.seq % 9 = 4;
UPDATE korbe_pec.dia x SET idade_meses = CASE WHEN d.id_idade = 5 THEN 20 ELSE 40 END
  FROM demo_divergencia d WHERE d.id_dia = x.id_dia AND d.seq % 9 = 6;
WITH gta AS (
    SELECT DISTINCT g.id_gta,
           (SELECT count(*) FROM korbe_pec.registro_abate r
             WHERE r.id_lote_abate = x.id_lote_abate AND r.sexo = 'M') - 2 AS machos
      FROM demo_lote12 x
      JOIN korbe_pec.lote_abate_curral lc ON lc.id_lote_abate = x.id_lote_abate
      JOIN korbe_pec.item_recebimento_gado i ON i.id_item_recebimento_gado = lc.id_item_recebimento_gado
      JOIN korbe_pec.gta g ON g.id_recebimento_gado = i.id_recebimento_gado
)
UPDATE korbe_pec.gta g
   SET faixa1_m = 0, faixa2_m = 0, faixa3_m = 0, faixa4_m = 0, faixa5_m = gta.machos
  FROM gta WHERE gta.id_gta = g.id_gta;

------------------------------------------------------------------------------------------------
-- Anomalies and occurrences of the demo day
------------------------------------------------------------------------------------------------
CREATE TEMP TABLE demo_registro AS
SELECT r.id_registro_abate, r.codigo_empresa, r.sequencia_abate AS seq, l.sequencia AS lote_seq,
       l.data_encerramento IS NOT NULL AS encerrado, r.numero_brinco, r.id_dia, r.id_lote_abate,
       pkg_registro_abate.sigla_rastreabilidade(r.id_lote_abate, 'NR') AS sigla_nr,
       pkg_registro_abate.sigla_rastreabilidade(r.id_lote_abate, 'SB') AS sigla_sb
  FROM korbe_pec.registro_abate r
  JOIN korbe_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
 WHERE r.data_abate = CURRENT_DATE;

-- Condemned carcasses: the condemnation typification and its anomaly at FIN ("NE").
UPDATE korbe_pec.registro_abate r SET id_tipificacao = 6, id_tipificacao_b = 6
  FROM demo_registro d
 WHERE d.id_registro_abate = r.id_registro_abate AND d.codigo_empresa = 1 AND d.encerrado AND d.seq % 97 = 13;
UPDATE korbe_pec.carcaca_pesagem c SET id_tipificacao_gado = 6, id_tipificacao_gado_b = 6
  FROM korbe_pec.registro_abate r
 WHERE r.id_carcaca_pesagem = c.id_carcaca_pesagem AND r.id_tipificacao = 6;

INSERT INTO korbe_pec.historico_anomalia (id_registro_abate, motivo_desclassificacao, resultado_classificacao,
                                          ponto_controle, banda, manual)
SELECT a.id_registro_abate, a.motivo,
       CASE WHEN a.motivo = 'CONDENACAO' THEN 'NE' ELSE korbe_pec.resultado_motivo(a.id_registro_abate, a.motivo) END,
       a.ponto, a.banda, 1
  FROM (SELECT d.id_registro_abate, 'HEMATOMA' AS motivo, 'DIF' AS ponto, 'A' AS banda
          FROM demo_registro d WHERE d.codigo_empresa = 1 AND d.seq % 23 = 5
        UNION ALL
        SELECT d.id_registro_abate, 'CONTUSAO', 'FIN', 'B'
          FROM demo_registro d WHERE d.codigo_empresa = 1 AND d.seq % 29 = 7
        UNION ALL
        SELECT d.id_registro_abate, 'ABSCESSO', 'CAL', 'AB'
          FROM demo_registro d WHERE d.codigo_empresa = 1 AND d.seq % 31 = 11
        UNION ALL
        SELECT d.id_registro_abate, 'FALHA ACAB.', 'FIN', 'AB'
          FROM demo_registro d WHERE d.codigo_empresa = 1 AND d.encerrado AND d.seq % 47 = 21
        UNION ALL
        SELECT d.id_registro_abate, 'CONDENACAO', 'FIN', 'AB'
          FROM demo_registro d WHERE d.codigo_empresa = 1 AND d.encerrado AND d.seq % 97 = 13
        UNION ALL
        -- ear tag not the document's number (SB, NR codes)
        SELECT d.id_registro_abate, 'B#D.I.A.', 'CAL', 'AB'
          FROM demo_registro d WHERE d.numero_brinco IN (d.sigla_nr, d.sigla_sb)
        UNION ALL
        -- lot 3 of company 1: irregular GTA, noted at the pen
        SELECT d.id_registro_abate, 'GTA', 'CUR', 'AB'
          FROM demo_registro d WHERE d.codigo_empresa = 1 AND d.lote_seq = 3
        UNION ALL
        -- company 2 does not downgrade per control point: anomalies carry none
        SELECT d.id_registro_abate, 'HEMATOMA', NULL, 'AB'
          FROM demo_registro d WHERE d.codigo_empresa = 2 AND d.seq % 19 = 4
        UNION ALL
        SELECT d.id_registro_abate, 'ABSCESSO', NULL, 'AB'
          FROM demo_registro d WHERE d.codigo_empresa = 2 AND d.seq % 43 = 10) a;

-- The irregular GTA and the animal-level entries of the pen anomaly.
INSERT INTO korbe_pec.historico_anomalia_gta (id_gta, motivo_desclassificacao, resultado_classificacao)
SELECT DISTINCT x.id_gta, 'GTA', 'DC'
  FROM demo_registro d JOIN korbe_pec.dia x ON x.id_dia = d.id_dia
 WHERE d.codigo_empresa = 1 AND d.lote_seq = 3;
INSERT INTO korbe_pec.historico_anomalia_dia (id_dia, resultado_classificacao, motivo_desclassificacao)
SELECT h.id_dia, h.resultado_classificacao, 'GTA'
  FROM (SELECT DISTINCT d.id_dia, a.resultado_classificacao
          FROM demo_registro d
          JOIN korbe_pec.historico_anomalia a ON a.id_registro_abate = d.id_registro_abate
         WHERE a.motivo_desclassificacao = 'GTA' AND a.ponto_controle = 'CUR' AND d.id_dia IS NOT NULL) h;
UPDATE korbe_pec.dia x SET desclassificado = 1, motivo_desclassificacao = 'GTA'
  FROM korbe_pec.historico_anomalia_dia h
 WHERE h.id_dia = x.id_dia AND h.motivo_desclassificacao = 'GTA';

-- Server classification of the measured and aged carcasses of both demo days.
SELECT korbe_pec.aplica_ph(r.id_registro_abate, 0)
  FROM korbe_pec.registro_abate r
 WHERE r.data_abate IN (CURRENT_DATE, CURRENT_DATE - 1)
   AND greatest(r.ph_banda_a, r.ph_banda_b) > 5.80 \g /dev/null
SELECT korbe_pec.aplica_cronologia(r.id_registro_abate)
  FROM korbe_pec.registro_abate r
  JOIN korbe_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
  JOIN korbe_pec.destino_abate d ON d.id_destino_abate = l.id_destino_abate
 WHERE r.data_abate IN (CURRENT_DATE, CURRENT_DATE - 1) AND d.utiliza_cronologia = 1 \g /dev/null

-- Main declassification reason of every record with anomalies: typification reasons first,
-- then "B#D.I.A.", then the others, each group by reason code.
UPDATE korbe_pec.registro_abate r SET motivo_desclassificacao = m.motivo
  FROM (SELECT DISTINCT ON (h.id_registro_abate) h.id_registro_abate, h.motivo_desclassificacao AS motivo
          FROM korbe_pec.historico_anomalia h
         ORDER BY h.id_registro_abate,
                  CASE WHEN EXISTS (SELECT FROM korbe_pec.tipificacao_gado t
                                     WHERE t.motivo_desclassificacao = h.motivo_desclassificacao) THEN 1
                       WHEN h.motivo_desclassificacao = 'B#D.I.A.' THEN 2 ELSE 3 END,
                  h.motivo_desclassificacao) m
 WHERE m.id_registro_abate = r.id_registro_abate;
UPDATE korbe_pec.registro_abate r SET ultimo_ponto_atualizado = 'CUR'
  FROM demo_registro d
 WHERE d.id_registro_abate = r.id_registro_abate AND d.codigo_empresa = 1 AND d.lote_seq = 3 AND NOT d.encerrado;

-- Quality occurrences (company 1 records them).
INSERT INTO korbe_pec.registro_abate_ocorrencia (id_registro_abate, id_ocorrencia_qualidade, banda)
SELECT d.id_registro_abate, o.id, o.banda
  FROM demo_registro d
 CROSS JOIN LATERAL (SELECT 1 AS id, 'A' AS banda WHERE d.seq % 17 = 3
                     UNION ALL SELECT 2, 'AB' WHERE d.seq % 41 = 9
                     UNION ALL SELECT 3, 'B' WHERE d.seq % 59 = 30
                     UNION ALL SELECT 4, 'A' WHERE d.seq % 59 = 30) o
 WHERE d.codigo_empresa = 1;

------------------------------------------------------------------------------------------------
-- The day before: slaughtered out of lot order (lot 3 before lot 2), reorganized by the
-- supervisor at the end of the day, and one carcass advanced within its lot.
------------------------------------------------------------------------------------------------
WITH lotes AS (
    SELECT l.id_lote_abate, l.sequencia, min(r.sequencia_abate) AS primeira, count(*) AS n
      FROM korbe_pec.lote_abate l
      JOIN korbe_pec.registro_abate r ON r.id_lote_abate = l.id_lote_abate
     WHERE l.data = CURRENT_DATE - 1 AND r.codigo_empresa = 1 AND l.sequencia IN (2, 3)
     GROUP BY l.id_lote_abate, l.sequencia
)
UPDATE korbe_pec.registro_abate r
   SET sequencia_abate = r.sequencia_abate
                         + CASE WHEN x.sequencia = 2 THEN (SELECT n FROM lotes WHERE sequencia = 3)
                                ELSE -(SELECT n FROM lotes WHERE sequencia = 2) END
  FROM lotes x
 WHERE x.id_lote_abate = r.id_lote_abate;
SELECT korbe_pec.executa_reorganizacao(CURRENT_DATE - 1, 1) \g /dev/null
SELECT korbe_pec.move_sequencia(x.id_registro_abate, CURRENT_DATE - 1, 1, x.id_lote_abate, -1)
  FROM (SELECT r.id_registro_abate, r.id_lote_abate
          FROM korbe_pec.registro_abate r
          JOIN korbe_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
         WHERE l.data = CURRENT_DATE - 1 AND r.codigo_empresa = 1 AND l.sequencia = 6
         ORDER BY r.sequencia_abate
        OFFSET 10 LIMIT 1) x \g /dev/null
UPDATE korbe_pec.historico_seq_registro_abate h
   SET usuario_alteracao = 'SUPERVISOR',
       data_alteracao = CASE h.operacao WHEN 'R' THEN CURRENT_DATE - 1 + time '18:10'
                                        ELSE CURRENT_DATE - 1 + time '18:25' END;
UPDATE korbe_pec.reorganizacao_sequencia
   SET usuario = 'SUPERVISOR', data_execucao = CURRENT_DATE - 1 + time '18:10';

COMMIT;
ANALYZE;
