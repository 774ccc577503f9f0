-- Tables, sequences and views of the business schemas.
-- Types follow the client's type mapping: ids and codes are numeric with scale 0 (numeric(10)
-- for ids, numeric(4) for company codes, numeric(6) for sequence numbers and counts), flags
-- numeric(1), amounts numeric(p,s); dates are `date` where only the day matters and
-- `timestamp(0)` otherwise. Flags are nullable where "empty" has a meaning of its own.

------------------------------------------------------------------------------------------------
-- KORBE_FIS, KORBE_RH, KORBE_VEN: companies, staff, entities
------------------------------------------------------------------------------------------------
CREATE TABLE korbe_fis.empresa (
    codigo_empresa numeric(4)   PRIMARY KEY,
    razao_social   varchar(100) NOT NULL,
    nome_fantasia  varchar(60),
    cnpj           varchar(18),
    municipio      varchar(60),
    uf             varchar(2),
    numero_sif     varchar(10)
);

CREATE SEQUENCE korbe_rh.sq_funcionario;
CREATE TABLE korbe_rh.funcionario (
    id_funcionario                numeric(10) PRIMARY KEY DEFAULT nextval('korbe_rh.sq_funcionario'),
    nome                          varchar(100) NOT NULL,
    username                      varchar(63) UNIQUE,   -- login name in upper case
    codigo_empresa                numeric(4) REFERENCES korbe_fis.empresa,
    visualiza_rastreabilidade     numeric(1) NOT NULL DEFAULT 0,
    permite_imp_etq_man_brinco    numeric(1) NOT NULL DEFAULT 0,
    permite_reorganizar_seq_abate numeric(1) NOT NULL DEFAULT 0
);

CREATE SEQUENCE korbe_ven.sq_entidade;
CREATE TABLE korbe_ven.entidade (
    id_entidade numeric(10) PRIMARY KEY DEFAULT nextval('korbe_ven.sq_entidade'),
    nome        varchar(100) NOT NULL,
    cpf_cnpj    varchar(18),
    municipio   varchar(60),
    uf          varchar(2)
);

------------------------------------------------------------------------------------------------
-- KORBE: configuration, users' restrictions and companies
------------------------------------------------------------------------------------------------
CREATE TABLE korbe.config_korbe (
    id_config_korbe        numeric(1) PRIMARY KEY DEFAULT 1 CHECK (id_config_korbe = 1),
    versao_rastreabilidade numeric(1) NOT NULL DEFAULT 2 CHECK (versao_rastreabilidade IN (1, 2)),
    tipo_sequencia_abate   varchar(1) NOT NULL DEFAULT 'E'
);

-- Insert/update/delete restrictions of a login user (1 = forbidden); no row = no restriction.
CREATE TABLE korbe.usuario_restricao (
    usuario   varchar(63) PRIMARY KEY,   -- login name in upper case
    no_insert numeric(1) NOT NULL DEFAULT 0,
    no_update numeric(1) NOT NULL DEFAULT 0,
    no_delete numeric(1) NOT NULL DEFAULT 0
);

-- Companies a login user may see; a user without rows sees none.
CREATE TABLE korbe.usuario_empresa (
    usuario        varchar(63) NOT NULL,  -- login name in upper case
    codigo_empresa numeric(4)  NOT NULL REFERENCES korbe_fis.empresa,
    PRIMARY KEY (usuario, codigo_empresa)
);

------------------------------------------------------------------------------------------------
-- KORBE_PEC: reference lists
------------------------------------------------------------------------------------------------
CREATE SEQUENCE korbe_pec.sq_destino_abate;
CREATE TABLE korbe_pec.destino_abate (
    id_destino_abate        numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_destino_abate'),
    sigla                   varchar(10)  NOT NULL UNIQUE,
    descricao               varchar(100) NOT NULL,
    ativo                   numeric(1) NOT NULL DEFAULT 1,
    utiliza_cronologia      numeric(1) NOT NULL DEFAULT 0,
    idade_maxima_meses      numeric(4),                  -- chronology limit of the market
    ordem                   numeric(4) NOT NULL,         -- 1 = noblest market; higher = lower
    id_destino_rebaixamento numeric(10) REFERENCES korbe_pec.destino_abate  -- one step down
);

-- Texts that stand in the ear-tag column for the codes NR, SB and SB-EX, per destination.
CREATE TABLE korbe_pec.destino_sigla_rastreabilidade (
    id_destino_abate    numeric(10) NOT NULL REFERENCES korbe_pec.destino_abate,
    sigla               varchar(5)  NOT NULL CHECK (sigla IN ('NR', 'SB', 'SB-EX')),
    identificacao_sigla varchar(30) NOT NULL,
    PRIMARY KEY (id_destino_abate, sigla)
);

CREATE VIEW korbe_pec.v_sigla_ident_rastreabilidade AS
SELECT s.id_destino_abate AS id_destino_procedencia, s.sigla, s.identificacao_sigla
  FROM korbe_pec.destino_sigla_rastreabilidade s;

CREATE TABLE korbe_pec.motivo_desclassificacao (
    sigla             varchar(20) PRIMARY KEY,
    descricao         varchar(100) NOT NULL,
    ativo             numeric(1),          -- empty counts as active
    visib_curral      numeric(1),          -- visibility per control point; empty counts as 0
    visib_calha       numeric(1),
    visib_cronologia  numeric(1),
    visib_dif         numeric(1),
    visib_classfinal  numeric(1),
    visib_ph          numeric(1),
    visib_camara      numeric(1),
    visibilidade      varchar(1) CHECK (visibilidade IN ('A', 'B', 'P')),
    desclassifica_dif numeric(1)
);

-- Effect of a reason at a destination; id_destino_rebaixado, when set, is where the carcass
-- goes when the reason declassifies (otherwise one step down the destination's own ladder).
CREATE TABLE korbe_pec.destino_abate_motivo (
    id_destino_abate        numeric(10) NOT NULL REFERENCES korbe_pec.destino_abate,
    motivo_desclassificacao varchar(20) NOT NULL REFERENCES korbe_pec.motivo_desclassificacao,
    desclassifica           numeric(1)  NOT NULL DEFAULT 0,
    resultado_classificacao varchar(5),
    id_destino_rebaixado    numeric(10) REFERENCES korbe_pec.destino_abate,
    PRIMARY KEY (id_destino_abate, motivo_desclassificacao)
);

CREATE SEQUENCE korbe_pec.sq_tipificacao_gado;
CREATE TABLE korbe_pec.tipificacao_gado (
    id_tipificacao_gado     numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_tipificacao_gado'),
    descricao               varchar(100) NOT NULL,
    ativo                   numeric(1) NOT NULL DEFAULT 1,
    condenacao              numeric(1) NOT NULL DEFAULT 0,
    motivo_desclassificacao varchar(20) REFERENCES korbe_pec.motivo_desclassificacao
);

CREATE TABLE korbe_pec.idade (
    id_idade     numeric(10) PRIMARY KEY,
    codigo_idade numeric(2)  NOT NULL UNIQUE,
    descricao    varchar(60) NOT NULL,
    meses_inicio numeric(4)  NOT NULL,
    meses_fim    numeric(4)  NOT NULL
);

CREATE TABLE korbe_pec.raca (
    id_raca   numeric(10) PRIMARY KEY,
    sigla     varchar(5),
    descricao varchar(60) NOT NULL
);

CREATE TABLE korbe_pec.genero (
    id_genero numeric(10) PRIMARY KEY,
    descricao varchar(60) NOT NULL
);

CREATE TABLE korbe_pec.genero_idade (
    id_genero numeric(10) NOT NULL REFERENCES korbe_pec.genero,
    id_idade  numeric(10) NOT NULL REFERENCES korbe_pec.idade,
    PRIMARY KEY (id_genero, id_idade)
);

CREATE TABLE korbe_pec.especie_gado (
    id_especie_gado numeric(10) PRIMARY KEY,
    descricao       varchar(60) NOT NULL,
    id_genero       numeric(10) NOT NULL REFERENCES korbe_pec.genero
);

CREATE TABLE korbe_pec.ocorrencia_qualidade (
    id_ocorrencia_qualidade numeric(10) PRIMARY KEY,
    codigo                  varchar(30)  NOT NULL UNIQUE,
    descricao               varchar(100)
);

-- The seven control points of the line, in their fixed order.
CREATE VIEW korbe_pec.v_descricao_ponto_controle AS
SELECT p.ponto_controle::varchar(3) AS ponto_controle, p.descricao::varchar(30) AS descricao,
       p.ordem::numeric(2) AS ordem
  FROM (VALUES ('CUR', 'CURRAL', 1), ('CAL', 'CALHA SANGRIA', 2), ('CRO', 'CRONOLOGIA', 3),
               ('DIF', 'DIF', 4), ('FIN', 'CLAS. FINAL', 5), ('PH', 'pH', 6),
               ('CAM', 'CÂMARA', 7)) AS p (ponto_controle, descricao, ordem);

------------------------------------------------------------------------------------------------
-- KORBE_VEN: label layouts
------------------------------------------------------------------------------------------------
CREATE SEQUENCE korbe_ven.sq_layout_exp;
CREATE TABLE korbe_ven.layout_exp (
    id_layout_exp             numeric(10) PRIMARY KEY DEFAULT nextval('korbe_ven.sq_layout_exp'),
    descricao                 varchar(100) NOT NULL,
    sql                       text,
    ativo                     numeric(1) NOT NULL DEFAULT 1,
    novo_layout               numeric(1) NOT NULL DEFAULT 0,
    layout_etiqueta           text,   -- template, 203 dpi
    layout_etiqueta_300dpi    text,
    layout_etiqueta_600dpi    text,
    data_ultima_utilizacao    timestamp(0),
    usuario_ultima_utilizacao varchar(63)
);

CREATE SEQUENCE korbe_ven.sq_layout_exp_registro;
CREATE TABLE korbe_ven.layout_exp_registro (
    id_layout_exp_registro numeric(10) PRIMARY KEY DEFAULT nextval('korbe_ven.sq_layout_exp_registro'),
    id_layout_exp          numeric(10) NOT NULL REFERENCES korbe_ven.layout_exp ON DELETE CASCADE,
    ordem                  numeric(4)  NOT NULL
);
CREATE INDEX ix_layout_exp_registro ON korbe_ven.layout_exp_registro (id_layout_exp, ordem);

CREATE SEQUENCE korbe_ven.sq_layout_exp_campo;
CREATE TABLE korbe_ven.layout_exp_campo (
    id_layout_exp_campo    numeric(10) PRIMARY KEY DEFAULT nextval('korbe_ven.sq_layout_exp_campo'),
    id_layout_exp_registro numeric(10) NOT NULL REFERENCES korbe_ven.layout_exp_registro ON DELETE CASCADE,
    ordem                  numeric(4)  NOT NULL,
    tipo                   varchar(1)  NOT NULL,   -- 'V' = column of the layout's query, else constant
    formato                varchar(60),            -- Oracle TO_CHAR format model
    tamanho                numeric(4),
    conteudo               varchar(200),
    nome                   varchar(60)
);
CREATE INDEX ix_layout_exp_campo ON korbe_ven.layout_exp_campo (id_layout_exp_registro, ordem);

------------------------------------------------------------------------------------------------
-- KORBE_PCP: scales and printer graphics
------------------------------------------------------------------------------------------------
CREATE TABLE korbe_pcp.parametro_balanca (
    codigo_empresa             numeric(4)  NOT NULL REFERENCES korbe_fis.empresa,
    estacao                    varchar(15) NOT NULL,
    resolucao_impressora_zebra varchar(1),   -- '1' 203 dpi, '2' 300 dpi, '3' 600 dpi
    PRIMARY KEY (codigo_empresa, estacao)
);

CREATE SEQUENCE korbe_pcp.sq_pacote_grf;
CREATE TABLE korbe_pcp.pacote_grf (
    id_pacote_grf numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pcp.sq_pacote_grf'),
    descricao     varchar(100) NOT NULL
);

CREATE SEQUENCE korbe_pcp.sq_arquivos_grf;
CREATE TABLE korbe_pcp.arquivos_grf (
    id_arquivos_grf numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pcp.sq_arquivos_grf'),
    id_pacote_grf   numeric(10) NOT NULL REFERENCES korbe_pcp.pacote_grf,
    nome_arquivo    varchar(100) NOT NULL,
    arquivo         text
);

CREATE TABLE korbe_ven.layout_exp_grf (
    id_layout_exp numeric(10) NOT NULL REFERENCES korbe_ven.layout_exp,
    id_pacote_grf numeric(10) NOT NULL REFERENCES korbe_pcp.pacote_grf,
    PRIMARY KEY (id_layout_exp, id_pacote_grf)
);

CREATE SEQUENCE korbe_pcp.sq_arquivos_grf_impressao;
CREATE TABLE korbe_pcp.arquivos_grf_impressao (
    id_arquivos_grf_impressao numeric(10) PRIMARY KEY,
    id_arquivos_grf           numeric(10) REFERENCES korbe_pcp.arquivos_grf,
    descricao_pacote          varchar(100),
    nome_arquivo              varchar(100),
    data_impressao            timestamp(0),
    usuario_impressao         varchar(63),
    estacao_trabalho          varchar(30),
    porta_impressao           varchar(255)
);

------------------------------------------------------------------------------------------------
-- KORBE_PEC: parameters per company
------------------------------------------------------------------------------------------------
CREATE TABLE korbe_pec.parametros (
    codigo_empresa                 numeric(4) PRIMARY KEY REFERENCES korbe_fis.empresa,
    layout_etiqueta_classificacao  numeric(10) REFERENCES korbe_ven.layout_exp,
    quantidade_etiquetas           numeric(2),
    utiliza_classificacao_canaleta numeric(1),
    utiliza_apontamento_ocorrencia numeric(1),
    rebaixamento_procedencia       numeric(1),
    utiliza_desclassificacao_banda numeric(1),
    ph_maximo                      numeric(3,2) NOT NULL DEFAULT 5.80
);

CREATE TABLE korbe_pec.parametro_ordem_compra_gado (
    codigo_empresa          numeric(4) PRIMARY KEY REFERENCES korbe_fis.empresa,
    acerto_por_idade_animal numeric(1)
);

------------------------------------------------------------------------------------------------
-- KORBE_PEC: purchase, receipt, transit permits, identification documents
------------------------------------------------------------------------------------------------
CREATE SEQUENCE korbe_pec.sq_propriedade_rural;
CREATE TABLE korbe_pec.propriedade_rural (
    id_propriedade_rural numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_propriedade_rural'),
    descricao            varchar(100) NOT NULL,
    id_entidade          numeric(10) REFERENCES korbe_ven.entidade,
    municipio            varchar(60),
    uf                   varchar(2)
);

CREATE SEQUENCE korbe_pec.sq_ordem_compra_gado;
CREATE TABLE korbe_pec.ordem_compra_gado (
    id_ordem_compra_gado     numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_ordem_compra_gado'),
    codigo_empresa           numeric(4)  NOT NULL REFERENCES korbe_fis.empresa,
    data_compra              date,
    data_abate               date,
    id_entidade_proprietario numeric(10) NOT NULL REFERENCES korbe_ven.entidade,
    id_propriedade_rural     numeric(10) NOT NULL REFERENCES korbe_pec.propriedade_rural,
    quantidade               numeric(6)
);
CREATE INDEX ix_ordem_compra_gado_abate ON korbe_pec.ordem_compra_gado (codigo_empresa, data_abate);

CREATE SEQUENCE korbe_pec.sq_recebimento_gado;
CREATE TABLE korbe_pec.recebimento_gado (
    id_recebimento_gado  numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_recebimento_gado'),
    codigo_empresa       numeric(4)  NOT NULL REFERENCES korbe_fis.empresa,
    id_ordem_compra_gado numeric(10) NOT NULL REFERENCES korbe_pec.ordem_compra_gado,
    data_recebimento     timestamp(0)
);
CREATE INDEX ix_recebimento_gado_oc ON korbe_pec.recebimento_gado (id_ordem_compra_gado);

CREATE SEQUENCE korbe_pec.sq_item_recebimento_gado;
CREATE TABLE korbe_pec.item_recebimento_gado (
    id_item_recebimento_gado numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_item_recebimento_gado'),
    id_recebimento_gado      numeric(10) NOT NULL REFERENCES korbe_pec.recebimento_gado,
    curral                   varchar(10),
    quantidade               numeric(6) NOT NULL,
    rastreado                numeric(1) NOT NULL DEFAULT 1
);
CREATE INDEX ix_item_recebimento_gado ON korbe_pec.item_recebimento_gado (id_recebimento_gado);

CREATE SEQUENCE korbe_pec.sq_gta;
CREATE TABLE korbe_pec.gta (
    id_gta              numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_gta'),
    numero_gta          varchar(20) NOT NULL,
    serie               varchar(3),
    uf                  varchar(2),
    id_recebimento_gado numeric(10) NOT NULL REFERENCES korbe_pec.recebimento_gado,
    codigo_empresa      numeric(4)  NOT NULL REFERENCES korbe_fis.empresa,
    data_emissao        date,
    -- declared heads per age band (1..5, as KORBE_PEC.IDADE) and sex
    faixa1_m numeric(5) NOT NULL DEFAULT 0, faixa1_f numeric(5) NOT NULL DEFAULT 0,
    faixa2_m numeric(5) NOT NULL DEFAULT 0, faixa2_f numeric(5) NOT NULL DEFAULT 0,
    faixa3_m numeric(5) NOT NULL DEFAULT 0, faixa3_f numeric(5) NOT NULL DEFAULT 0,
    faixa4_m numeric(5) NOT NULL DEFAULT 0, faixa4_f numeric(5) NOT NULL DEFAULT 0,
    faixa5_m numeric(5) NOT NULL DEFAULT 0, faixa5_f numeric(5) NOT NULL DEFAULT 0
);
CREATE INDEX ix_gta_recebimento ON korbe_pec.gta (id_recebimento_gado);

-- Animal identification document (one per animal; the ear tag carries the same number).
CREATE SEQUENCE korbe_pec.sq_dia;
CREATE TABLE korbe_pec.dia (
    id_dia                  numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_dia'),
    numero_dia              varchar(20) NOT NULL UNIQUE,
    id_gta                  numeric(10) REFERENCES korbe_pec.gta,
    sexo                    varchar(1) CHECK (sexo IN ('M', 'F')),
    id_idade                numeric(10) REFERENCES korbe_pec.idade,
    idade_meses             numeric(4),
    data_nascimento         date,
    id_raca                 numeric(10) REFERENCES korbe_pec.raca,
    desclassificado         numeric(1) NOT NULL DEFAULT 0,
    motivo_desclassificacao varchar(20) REFERENCES korbe_pec.motivo_desclassificacao
);
CREATE INDEX ix_dia_gta ON korbe_pec.dia (id_gta);
CREATE INDEX ix_dia_numero_curto ON korbe_pec.dia (substr(numero_dia, 10, 6));

CREATE SEQUENCE korbe_pec.sq_historico_anomalia_gta;
CREATE TABLE korbe_pec.historico_anomalia_gta (
    id_historico_anomalia_gta numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_historico_anomalia_gta'),
    id_gta                    numeric(10) NOT NULL REFERENCES korbe_pec.gta,
    motivo_desclassificacao   varchar(20) NOT NULL REFERENCES korbe_pec.motivo_desclassificacao,
    resultado_classificacao   varchar(5)
);
CREATE INDEX ix_historico_anomalia_gta ON korbe_pec.historico_anomalia_gta (id_gta);

------------------------------------------------------------------------------------------------
-- KORBE_PEC: slaughter lots, pens, slaughter records
------------------------------------------------------------------------------------------------
CREATE SEQUENCE korbe_pec.sq_lote_abate;
CREATE TABLE korbe_pec.lote_abate (
    id_lote_abate        numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_lote_abate'),
    id_ordem_compra_gado numeric(10) NOT NULL REFERENCES korbe_pec.ordem_compra_gado,
    data                 date        NOT NULL,
    sequencia            numeric(4)  NOT NULL,
    numero_lote          numeric(8),
    id_destino_abate     numeric(10) REFERENCES korbe_pec.destino_abate,
    data_encerramento    timestamp(0),
    usuario_encerramento varchar(63)
);
CREATE INDEX ix_lote_abate_data ON korbe_pec.lote_abate (data, sequencia);
CREATE INDEX ix_lote_abate_oc ON korbe_pec.lote_abate (id_ordem_compra_gado);

CREATE SEQUENCE korbe_pec.sq_lote_abate_curral;
CREATE TABLE korbe_pec.lote_abate_curral (
    id_lote_abate_curral     numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_lote_abate_curral'),
    id_lote_abate            numeric(10) NOT NULL REFERENCES korbe_pec.lote_abate,
    id_item_recebimento_gado numeric(10) NOT NULL REFERENCES korbe_pec.item_recebimento_gado,
    curral                   varchar(10),
    rastreado                numeric(1) NOT NULL DEFAULT 1
);
CREATE INDEX ix_lote_abate_curral_lote ON korbe_pec.lote_abate_curral (id_lote_abate);
CREATE INDEX ix_lote_abate_curral_item ON korbe_pec.lote_abate_curral (id_item_recebimento_gado);

CREATE SEQUENCE korbe_pec.sq_registro_abate;
CREATE TABLE korbe_pec.registro_abate (
    id_registro_abate             numeric(10) PRIMARY KEY,  -- from the server (a_id_servidor, 08_permissoes.sql)
    id_lote_abate                 numeric(10) NOT NULL REFERENCES korbe_pec.lote_abate,
    codigo_empresa                numeric(4)  NOT NULL REFERENCES korbe_fis.empresa,
    data_abate                    date        NOT NULL,
    sequencia_abate               numeric(6),
    cracha                        varchar(20),
    id_dia                        numeric(10) REFERENCES korbe_pec.dia,
    numero_brinco                 varchar(30),
    resultado_classificacao       varchar(5),
    motivo_desclassificacao       varchar(20) REFERENCES korbe_pec.motivo_desclassificacao,
    id_tipificacao                numeric(10) REFERENCES korbe_pec.tipificacao_gado,
    id_tipificacao_b              numeric(10) REFERENCES korbe_pec.tipificacao_gado,
    id_idade                      numeric(10) REFERENCES korbe_pec.idade,
    sexo                          varchar(1),
    id_raca                       numeric(10) REFERENCES korbe_pec.raca,
    id_especie                    numeric(10) REFERENCES korbe_pec.especie_gado,
    manual                        numeric(1) NOT NULL DEFAULT 0,
    imprimiu                      numeric(1),
    procedencia_impressao         numeric(10),
    procedencia_impressao_b       numeric(10),
    segunda_via                   numeric(1),
    usuario_segunda_via           varchar(63),
    data_imp_segunda_via          timestamp(0),
    procedencia_imp_segunda_via   numeric(10),
    procedencia_imp_segunda_via_b numeric(10),
    ultimo_ponto_atualizado       varchar(3),
    ultima_banda_classificada     varchar(2),
    -- destinations per control point, kept by the server from the record's anomalies
    procedencia_curral            numeric(10),
    procedencia_calha             numeric(10),
    procedencia_cronologia        numeric(10),
    procedencia_dif               numeric(10),
    procedencia_dif_b             numeric(10),
    procedencia_classfinal        numeric(10),
    procedencia_classfinal_b      numeric(10),
    procedencia_ph                numeric(10),
    procedencia_ph_b              numeric(10),
    procedencia_camara            numeric(10),
    procedencia_camara_b          numeric(10),
    procedencia_final             numeric(10),
    procedencia_final_b           numeric(10),
    id_carcaca_pesagem            numeric(10),   -- 0 or null when the carcass was not weighed
    ph_banda_a                    numeric(3,2),  -- pH measured in the chilling room
    ph_banda_b                    numeric(3,2),
    -- No two carcasses of a day and company share a number, whoever writes it. Checked at the end
    -- of each statement, so that one statement may move numbers past each other (a day's
    -- renumbering, a swap of two neighbours).
    CONSTRAINT uq_registro_abate_sequencia UNIQUE (data_abate, codigo_empresa, sequencia_abate)
        DEFERRABLE INITIALLY IMMEDIATE
);
CREATE INDEX ix_registro_abate_lote ON korbe_pec.registro_abate (id_lote_abate, sequencia_abate);
CREATE INDEX ix_registro_abate_cracha ON korbe_pec.registro_abate (data_abate, codigo_empresa, substr(cracha, 1, 4));
-- The label layouts read a carcass by its whole badge on the day (R.CRACHA = :CRACHA); without
-- this every label of a full day scanned the day's records.
CREATE INDEX ix_registro_abate_cracha_inteiro ON korbe_pec.registro_abate (data_abate, codigo_empresa, cracha);
CREATE INDEX ix_registro_abate_id_dia ON korbe_pec.registro_abate (id_dia);
CREATE INDEX ix_registro_abate_brinco ON korbe_pec.registro_abate (numero_brinco, data_abate);

CREATE SEQUENCE korbe_pec.sq_carcaca_pesagem;
CREATE TABLE korbe_pec.carcaca_pesagem (
    id_carcaca_pesagem    numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_carcaca_pesagem'),
    id_registro_abate     numeric(10) REFERENCES korbe_pec.registro_abate,  -- a weighing keeps its record
    codigo_empresa        numeric(4) REFERENCES korbe_fis.empresa,
    data_pesagem          timestamp(0),
    id_tipificacao_gado   numeric(10),   -- written by the record rules; 0 = none
    id_tipificacao_gado_b numeric(10),
    peso_banda_a          numeric(7,2),
    peso_banda_b          numeric(7,2)
);
CREATE INDEX ix_carcaca_pesagem_registro ON korbe_pec.carcaca_pesagem (id_registro_abate);

CREATE SEQUENCE korbe_pec.sq_historico_seq_registro_abate;
CREATE SEQUENCE korbe_pec.sq_reorganizacao_sequencia;
-- One row per day-wide renumbering, those that changed nothing included: the undo refers to the
-- latest one of the day and company.
CREATE TABLE korbe_pec.reorganizacao_sequencia (
    id_reorganizacao    numeric(10)  PRIMARY KEY DEFAULT nextval('korbe_pec.sq_reorganizacao_sequencia'),
    data_abate          date         NOT NULL,
    codigo_empresa      numeric(4)   NOT NULL REFERENCES korbe_fis.empresa,
    usuario             varchar(63)  NOT NULL,
    data_execucao       timestamp(0) NOT NULL,
    registros_alterados numeric(6)   NOT NULL,
    desfeita            numeric(1)   NOT NULL DEFAULT 0
);
CREATE INDEX ix_reorganizacao_sequencia_dia
    ON korbe_pec.reorganizacao_sequencia (data_abate, codigo_empresa, id_reorganizacao);
CREATE TABLE korbe_pec.historico_seq_registro_abate (
    id_historico_seq_registro_abate numeric(10) PRIMARY KEY DEFAULT nextval('korbe_pec.sq_historico_seq_registro_abate'),
    id_registro_abate        numeric(10) NOT NULL REFERENCES korbe_pec.registro_abate ON DELETE CASCADE,
    sequencia_abate_atual    numeric(6),
    sequencia_abate_anterior numeric(6),
    usuario_alteracao        varchar(63),
    data_alteracao           timestamp(0),
    reorganizar_sequencia    numeric(1) NOT NULL,  -- 1 day-wide reorganization, 0 single record
    -- R reorganization, D undo of one, A advance, T delay
    operacao                 varchar(1) NOT NULL CHECK (operacao IN ('R', 'D', 'A', 'T')),
    id_reorganizacao         numeric(10) REFERENCES korbe_pec.reorganizacao_sequencia,  -- R and D rows
    desfeita                 numeric(1) NOT NULL DEFAULT 0  -- R rows of a run that was undone
);
CREATE INDEX ix_historico_seq_registro ON korbe_pec.historico_seq_registro_abate (id_registro_abate);
CREATE INDEX ix_historico_seq_reorganizacao ON korbe_pec.historico_seq_registro_abate (id_reorganizacao);

CREATE SEQUENCE korbe_pec.sq_historico_anomalia;
CREATE TABLE korbe_pec.historico_anomalia (
    id_historico_anomalia   numeric(10) PRIMARY KEY,  -- from the server (a_id_servidor, 08_permissoes.sql)
    id_registro_abate       numeric(10) NOT NULL REFERENCES korbe_pec.registro_abate ON DELETE CASCADE,
    motivo_desclassificacao varchar(20) REFERENCES korbe_pec.motivo_desclassificacao,
    resultado_classificacao varchar(5),
    ponto_controle          varchar(3),
    banda                   varchar(2),
    manual                  numeric(1) NOT NULL DEFAULT 1
);
CREATE INDEX ix_historico_anomalia_registro ON korbe_pec.historico_anomalia (id_registro_abate, motivo_desclassificacao);

CREATE SEQUENCE korbe_pec.sq_historico_anomalia_dia;
CREATE TABLE korbe_pec.historico_anomalia_dia (
    id_historico_anomalia_dia numeric(10) PRIMARY KEY,  -- from the server (a_id_servidor, 08_permissoes.sql)
    id_dia                    numeric(10) NOT NULL REFERENCES korbe_pec.dia,
    resultado_classificacao   varchar(5),
    motivo_desclassificacao   varchar(20) NOT NULL REFERENCES korbe_pec.motivo_desclassificacao,
    UNIQUE (id_dia, motivo_desclassificacao)
);

CREATE SEQUENCE korbe_pec.sq_registro_abate_ocorrencia;
CREATE TABLE korbe_pec.registro_abate_ocorrencia (
    id_registro_abate_ocorrencia numeric(10) PRIMARY KEY,  -- from the server (a_id_servidor, 08_permissoes.sql)
    id_registro_abate            numeric(10) NOT NULL REFERENCES korbe_pec.registro_abate ON DELETE CASCADE,
    id_ocorrencia_qualidade      numeric(10),   -- rows outside the catalogue are simply not listed
    banda                        varchar(2)
);
CREATE INDEX ix_registro_abate_ocorrencia ON korbe_pec.registro_abate_ocorrencia (id_registro_abate);
