-- Demo helpers (schema korbe_demo, for the cluster owner only; nothing here is granted to
-- korbe_user):
--   korbe_demo.gera_dia(data, empresa, lotes, registros_por_lote [, lotes_abertos [, destinos]])
--       a slaughter day of a company: purchase orders, receipts, pens, GTAs with declared counts,
--       one DIA document per animal, lots and slaughter records in lot order, weighings and pH
--       of the closed lots. Set-based; about 150,000 records (50 lots x 3,000) in well under a
--       minute. Returns the number of records created.
--   korbe_demo.move_dia_demo([nova_data])
--       moves every date of the slaughter data by the days between the demo day and nova_data
--       (today by default), so a database loaded on another day shows its lots "today" again.

CREATE SCHEMA korbe_demo;
REVOKE ALL ON SCHEMA korbe_demo FROM PUBLIC;

-- The demo day (the day demo.sql was loaded, or moved to).
CREATE TABLE korbe_demo.dia_demo (
    id   integer PRIMARY KEY DEFAULT 1 CHECK (id = 1),
    data date    NOT NULL
);

CREATE FUNCTION korbe_demo.gera_dia(p_data date, p_empresa numeric, p_lotes integer,
                                    p_registros_por_lote integer, p_lotes_abertos integer DEFAULT 0,
                                    p_destinos varchar[] DEFAULT NULL)
RETURNS integer
LANGUAGE plpgsql
AS $$
DECLARE
    v_por_empresa  boolean;
    v_seq_lote     integer;
    v_seq          integer;
    v_cracha       integer;
    v_destinos     numeric[];
    v_tipificacoes numeric[];
    v_entidades    numeric[];
    v_racas        numeric[];
    v_especie      numeric;
    v_aberto       boolean;
    v_recebidos    integer;
    v_faixa_idade  integer;
    v_ent          numeric;
    v_prop         numeric;
    v_uf           varchar;
    v_dest         numeric;
    v_tip          numeric;
    v_oc           numeric;
    v_lote         numeric;
    v_receb        numeric;
    v_item         numeric;
    v_gta          numeric;
    v_curral       varchar;
    v_total        integer := 0;
    v_linhas       integer;
BEGIN
    IF NOT EXISTS (SELECT FROM korbe_fis.empresa e WHERE e.codigo_empresa = p_empresa) THEN
        RAISE EXCEPTION 'Empresa % não cadastrada', p_empresa;
    END IF;
    IF coalesce(p_lotes, 0) < 1 OR coalesce(p_registros_por_lote, 0) < 1
       OR coalesce(p_lotes_abertos, 0) NOT BETWEEN 0 AND p_lotes THEN
        RAISE EXCEPTION 'Quantidades inválidas: % lotes, % registros por lote, % lotes abertos',
            p_lotes, p_registros_por_lote, p_lotes_abertos;
    END IF;

    v_por_empresa := coalesce((SELECT c.tipo_sequencia_abate FROM korbe.config_korbe c LIMIT 1), 'E') = 'E';
    SELECT coalesce(max(l.sequencia), 0) INTO v_seq_lote
      FROM korbe_pec.lote_abate l
      JOIN korbe_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = l.id_ordem_compra_gado
     WHERE l.data = p_data AND oc.codigo_empresa = p_empresa;
    SELECT coalesce(max(r.sequencia_abate), 0) INTO v_seq
      FROM korbe_pec.registro_abate r
     WHERE r.data_abate = p_data AND (NOT v_por_empresa OR r.codigo_empresa = p_empresa);
    -- The badges go on from the day's highest as a new record of the detail window counts it.
    SELECT coalesce(CAST(max(c.cracha) FILTER (WHERE trim(c.cracha) ~ '^[0-9]+$') AS integer), 0)
      INTO v_cracha
      FROM korbe_pec.registro_abate r
     CROSS JOIN LATERAL (SELECT replace(replace(lpad(r.cracha, 4), '.', ''), '/', '') COLLATE "C" AS cracha) c
     WHERE r.data_abate = p_data AND r.codigo_empresa = p_empresa;

    -- Markets to cycle through: the given ones, or every active destination that no effect
    -- names as the place of a condemned carcass.
    v_destinos := ARRAY(SELECT d.id_destino_abate FROM korbe_pec.destino_abate d
                         WHERE d.ativo = 1
                           AND CASE WHEN p_destinos IS NULL
                                    THEN NOT EXISTS (SELECT FROM korbe_pec.destino_abate_motivo dm
                                                      WHERE dm.id_destino_rebaixado = d.id_destino_abate)
                                    ELSE d.sigla = ANY (p_destinos) END
                         ORDER BY array_position(p_destinos, CAST(d.sigla AS varchar)), d.ordem, d.id_destino_abate);
    v_tipificacoes := ARRAY(SELECT t.id_tipificacao_gado FROM korbe_pec.tipificacao_gado t
                             WHERE t.ativo = 1 AND t.condenacao = 0 ORDER BY t.id_tipificacao_gado);
    v_racas := ARRAY(SELECT r.id_raca FROM korbe_pec.raca r ORDER BY r.id_raca);
    v_especie := (SELECT min(e.id_especie_gado) FROM korbe_pec.especie_gado e);
    v_entidades := ARRAY(SELECT e.id_entidade FROM korbe_ven.entidade e
                          WHERE EXISTS (SELECT FROM korbe_pec.propriedade_rural p WHERE p.id_entidade = e.id_entidade)
                          ORDER BY e.id_entidade);
    IF cardinality(v_entidades) = 0 THEN
        INSERT INTO korbe_ven.entidade (nome, municipio, uf)
        VALUES ('Pecuarista de Demonstração', 'Campo Grande', 'MS') RETURNING id_entidade INTO v_ent;
        INSERT INTO korbe_pec.propriedade_rural (descricao, id_entidade, municipio, uf)
        VALUES ('Fazenda Demonstração', v_ent, 'Campo Grande', 'MS');
        v_entidades := ARRAY[v_ent];
    END IF;

    FOR i IN 1 .. p_lotes LOOP
        v_aberto := i > p_lotes - p_lotes_abertos;
        -- an open lot still has a third of its animals in the pens
        v_recebidos := p_registros_por_lote + CASE WHEN v_aberto THEN greatest(1, p_registros_por_lote / 3) ELSE 0 END;
        v_ent := v_entidades[1 + (v_seq_lote + i + (p_data - date '2000-01-01')) % cardinality(v_entidades)];
        SELECT p.id_propriedade_rural, coalesce(p.uf, 'MS') INTO v_prop, v_uf
          FROM korbe_pec.propriedade_rural p WHERE p.id_entidade = v_ent
         ORDER BY p.id_propriedade_rural LIMIT 1;
        v_dest := v_destinos[1 + (v_seq_lote + i - 1) % greatest(cardinality(v_destinos), 1)];
        v_tip := v_tipificacoes[1 + (v_seq_lote + i - 1) % greatest(cardinality(v_tipificacoes), 1)];
        -- younger animals for markets with an age limit
        v_faixa_idade := CASE WHEN EXISTS (SELECT FROM korbe_pec.destino_abate d
                                            WHERE d.id_destino_abate = v_dest AND d.utiliza_cronologia = 1)
                              THEN 19 ELSE 31 END;
        v_curral := 'C' || lpad(CAST((v_seq_lote + i - 1) % 60 + 1 AS text), 2, '0');

        INSERT INTO korbe_pec.ordem_compra_gado (codigo_empresa, data_compra, data_abate,
                                                 id_entidade_proprietario, id_propriedade_rural, quantidade)
        VALUES (p_empresa, p_data - 7, p_data, v_ent, v_prop, v_recebidos)
        RETURNING id_ordem_compra_gado INTO v_oc;
        INSERT INTO korbe_pec.lote_abate (id_ordem_compra_gado, data, sequencia, numero_lote,
                                          id_destino_abate, data_encerramento, usuario_encerramento)
        VALUES (v_oc, p_data, v_seq_lote + i, NULL, v_dest,
                CASE WHEN v_aberto THEN NULL ELSE p_data + time '17:30' END,
                CASE WHEN v_aberto THEN NULL ELSE 'SUPERVISOR' END)
        RETURNING id_lote_abate INTO v_lote;
        UPDATE korbe_pec.lote_abate SET numero_lote = v_lote WHERE id_lote_abate = v_lote;
        INSERT INTO korbe_pec.recebimento_gado (codigo_empresa, id_ordem_compra_gado, data_recebimento)
        VALUES (p_empresa, v_oc, p_data - 1 + time '16:00')
        RETURNING id_recebimento_gado INTO v_receb;
        INSERT INTO korbe_pec.item_recebimento_gado (id_recebimento_gado, curral, quantidade, rastreado)
        VALUES (v_receb, v_curral, v_recebidos, 1)
        RETURNING id_item_recebimento_gado INTO v_item;
        INSERT INTO korbe_pec.lote_abate_curral (id_lote_abate, id_item_recebimento_gado, curral, rastreado)
        VALUES (v_lote, v_item, v_curral, 1);
        INSERT INTO korbe_pec.gta (numero_gta, serie, uf, id_recebimento_gado, codigo_empresa, data_emissao)
        VALUES (lpad(CAST(v_receb AS text), 6, '0'), 'A', v_uf, v_receb, p_empresa, p_data - 2)
        RETURNING id_gta INTO v_gta;

        -- One document per received animal; the number ends in the document id, so its six
        -- characters from position 10 are the short number the plant types.
        INSERT INTO korbe_pec.dia (id_dia, numero_dia, id_gta, sexo, id_idade, idade_meses,
                                   data_nascimento, id_raca)
        SELECT n.id, '10550' || lpad(CAST(n.id AS text), 10, '0'), v_gta, n.sexo,
               (SELECT max(i2.id_idade) FROM korbe_pec.idade i2
                 WHERE n.meses BETWEEN i2.meses_inicio AND i2.meses_fim),
               n.meses, p_data - CAST(round(n.meses * 30.44) AS integer) - (n.k % 20),
               v_racas[1 + (n.k + v_gta) % greatest(cardinality(v_racas), 1)]
          FROM (SELECT nextval('korbe_pec.sq_dia') AS id, k,
                       CASE WHEN (k * 7 + v_gta) % 10 < 7 THEN 'M' ELSE 'F' END AS sexo,
                       14 + (k * 13 + v_gta * 7) % v_faixa_idade AS meses
                  FROM generate_series(1, v_recebidos) AS k) n;

        UPDATE korbe_pec.gta g
           SET faixa1_m = c.f1m, faixa1_f = c.f1f, faixa2_m = c.f2m, faixa2_f = c.f2f,
               faixa3_m = c.f3m, faixa3_f = c.f3f, faixa4_m = c.f4m, faixa4_f = c.f4f,
               faixa5_m = c.f5m, faixa5_f = c.f5f
          FROM (SELECT count(*) FILTER (WHERE i2.codigo_idade = 1 AND d.sexo = 'M') AS f1m,
                       count(*) FILTER (WHERE i2.codigo_idade = 1 AND d.sexo = 'F') AS f1f,
                       count(*) FILTER (WHERE i2.codigo_idade = 2 AND d.sexo = 'M') AS f2m,
                       count(*) FILTER (WHERE i2.codigo_idade = 2 AND d.sexo = 'F') AS f2f,
                       count(*) FILTER (WHERE i2.codigo_idade = 3 AND d.sexo = 'M') AS f3m,
                       count(*) FILTER (WHERE i2.codigo_idade = 3 AND d.sexo = 'F') AS f3f,
                       count(*) FILTER (WHERE i2.codigo_idade = 4 AND d.sexo = 'M') AS f4m,
                       count(*) FILTER (WHERE i2.codigo_idade = 4 AND d.sexo = 'F') AS f4f,
                       count(*) FILTER (WHERE i2.codigo_idade >= 5 AND d.sexo = 'M') AS f5m,
                       count(*) FILTER (WHERE i2.codigo_idade >= 5 AND d.sexo = 'F') AS f5f
                  FROM korbe_pec.dia d
                  LEFT JOIN korbe_pec.idade i2 ON i2.id_idade = d.id_idade
                 WHERE d.id_gta = v_gta) c
         WHERE g.id_gta = v_gta;

        -- Slaughter records of the first documents, in lot order. Every 53rd animal lost its
        -- document (not traced: NR, or SB where the destination has no NR code), every 37th its
        -- ear tag (SB). Records of an open lot are
        -- typified only in their first half.
        INSERT INTO korbe_pec.registro_abate
               (id_lote_abate, codigo_empresa, data_abate, sequencia_abate, cracha, id_dia,
                numero_brinco, id_tipificacao, id_tipificacao_b, id_idade, sexo, id_raca,
                id_especie, manual, imprimiu, ultimo_ponto_atualizado, ultima_banda_classificada,
                procedencia_curral, procedencia_calha, procedencia_cronologia, procedencia_dif,
                procedencia_dif_b, procedencia_classfinal, procedencia_classfinal_b,
                procedencia_ph, procedencia_ph_b, procedencia_camara, procedencia_camara_b,
                procedencia_final, procedencia_final_b, id_carcaca_pesagem, ph_banda_a, ph_banda_b)
        SELECT v_lote, p_empresa, p_data, v_seq + d.k,
               lpad(CAST((v_cracha + d.k - 1) % 9999 + 1 AS text), 4, '0') || '/' || (v_seq + d.k),
               CASE WHEN d.k % 53 = 0 THEN NULL ELSE d.id_dia END,
               CASE WHEN d.k % 53 = 0 THEN coalesce(pkg_registro_abate.sigla_rastreabilidade(v_lote, 'NR'),
                                                    pkg_registro_abate.sigla_rastreabilidade(v_lote, 'SB'))
                    WHEN d.k % 37 = 0 THEN pkg_registro_abate.sigla_rastreabilidade(v_lote, 'SB')
                    ELSE d.numero_dia END,
               CASE WHEN NOT v_aberto OR d.k <= p_registros_por_lote / 2 THEN v_tip END,
               CASE WHEN NOT v_aberto OR d.k <= p_registros_por_lote / 2 THEN v_tip END,
               d.id_idade, d.sexo, d.id_raca, v_especie, 0,
               CASE WHEN v_aberto THEN 0 ELSE 1 END,
               CASE WHEN v_aberto THEN 'CAL' ELSE 'CAM' END,
               CASE WHEN v_aberto THEN NULL ELSE 'B' END,
               v_dest, v_dest, v_dest, v_dest, v_dest, v_dest, v_dest, v_dest, v_dest, v_dest,
               v_dest, v_dest, v_dest,
               -- closed lots were weighed (hot carcass) and measured (pH in the chilling room)
               CASE WHEN NOT v_aberto THEN nextval('korbe_pec.sq_carcaca_pesagem') END,
               CASE WHEN NOT v_aberto THEN 5.40 + ((d.k * 7 + v_lote) % 100) / 240.0 END,
               CASE WHEN NOT v_aberto THEN 5.40 + ((d.k * 3 + v_lote) % 100) / 240.0 END
          FROM (SELECT x.*, row_number() OVER (ORDER BY x.id_dia) AS k
                  FROM korbe_pec.dia x WHERE x.id_gta = v_gta) d
         WHERE d.k <= p_registros_por_lote;
        GET DIAGNOSTICS v_linhas = ROW_COUNT;
        v_total := v_total + v_linhas;
        v_seq := v_seq + p_registros_por_lote;
        v_cracha := v_cracha + p_registros_por_lote;

        INSERT INTO korbe_pec.carcaca_pesagem (id_carcaca_pesagem, id_registro_abate, codigo_empresa,
                                               data_pesagem, id_tipificacao_gado, id_tipificacao_gado_b,
                                               peso_banda_a, peso_banda_b)
        SELECT r.id_carcaca_pesagem, r.id_registro_abate, p_empresa,
               p_data + time '07:00' + (r.sequencia_abate - 1) * interval '40 seconds',
               r.id_tipificacao, r.id_tipificacao_b,
               112 + (r.id_registro_abate * 37) % 45 + ((r.id_registro_abate * 11) % 100) / 100.0,
               111 + (r.id_registro_abate * 41) % 45 + ((r.id_registro_abate * 13) % 100) / 100.0
          FROM korbe_pec.registro_abate r
         WHERE r.id_lote_abate = v_lote AND r.id_carcaca_pesagem IS NOT NULL;
    END LOOP;
    RETURN v_total;
END
$$;

CREATE FUNCTION korbe_demo.move_dia_demo(p_nova_data date DEFAULT CURRENT_DATE)
RETURNS integer
LANGUAGE plpgsql
AS $$
DECLARE
    v_dias integer;
BEGIN
    SELECT p_nova_data - d.data INTO v_dias FROM korbe_demo.dia_demo d;
    IF coalesce(v_dias, 0) = 0 THEN
        RETURN 0;
    END IF;
    UPDATE korbe_pec.ordem_compra_gado SET data_compra = data_compra + v_dias, data_abate = data_abate + v_dias;
    UPDATE korbe_pec.lote_abate SET data = data + v_dias,
                                    data_encerramento = data_encerramento + v_dias * interval '1 day';
    UPDATE korbe_pec.recebimento_gado SET data_recebimento = data_recebimento + v_dias * interval '1 day';
    UPDATE korbe_pec.gta SET data_emissao = data_emissao + v_dias;
    UPDATE korbe_pec.dia SET data_nascimento = data_nascimento + v_dias;
    UPDATE korbe_pec.registro_abate SET data_abate = data_abate + v_dias,
                                        data_imp_segunda_via = data_imp_segunda_via + v_dias * interval '1 day';
    UPDATE korbe_pec.carcaca_pesagem SET data_pesagem = data_pesagem + v_dias * interval '1 day';
    UPDATE korbe_pec.historico_seq_registro_abate SET data_alteracao = data_alteracao + v_dias * interval '1 day';
    UPDATE korbe_demo.dia_demo SET data = p_nova_data;
    RETURN v_dias;
END
$$;
