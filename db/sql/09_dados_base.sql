-- Rows the system relies on in every installation.

-- Configuration: traceability version 2, slaughter sequence per company.
INSERT INTO korbe.config_korbe (id_config_korbe, versao_rastreabilidade, tipo_sequencia_abate)
VALUES (1, 2, 'E');

-- Reasons with a fixed meaning: identification divergences (written by the record rules at
-- CAL), pH (PH control point) and chronology (written by the server at CRO).
INSERT INTO korbe_pec.motivo_desclassificacao
       (sigla, descricao, ativo, visib_curral, visib_calha, visib_cronologia, visib_dif,
        visib_classfinal, visib_ph, visib_camara, visibilidade, desclassifica_dif)
VALUES ('B#D.I.A.', 'Brinco divergente do D.I.A.', 1, 0, 1, 0, 0, 0, 0, 0, 'A', 0),
       ('S#D.I.A.', 'Sexo divergente do D.I.A./GTA', 1, 0, 1, 0, 0, 0, 0, 0, 'A', 0),
       ('I#D.I.A.', 'Idade divergente do D.I.A.', 1, 0, 1, 0, 0, 0, 0, 0, 'A', 0),
       ('R#D.I.A.', 'Raça divergente do D.I.A.', 1, 0, 1, 0, 0, 0, 0, 0, 'A', 0),
       ('PH', 'pH acima do limite', 1, 0, 0, 0, 0, 0, 1, 1, 'B', 0),
       ('CRONOLOGIA', 'Idade acima do limite do destino (cronologia)', 1, 0, 0, 1, 0, 0, 0, 0, 'A', 0);
