// The editing rules of the slaughter records against the demo database: which posts write,
// the checks before a post with their messages, the anomalies and weighing a destination
// change brings, the defaults of a new record, deletion, a write the database refuses, and a
// post that is one transaction.
#include "DetalheDemo.h"

#include "platform/data/Error.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/LookupComboBox.h"
#include "slaughter/detail/RegrasRegistro.h"

#include <QtTest>

#include <libpq-fe.h>

using namespace korbe;
using test::Aberta;

namespace {

const QString ErroCaption = QStringLiteral(".:: Erro ::.");

} // namespace

class TstRegrasRegistro : public QObject, private test::DetalheDemo {
    Q_OBJECT

    // Opens the lot as a user on the record; the writes are noted from there on.
    Aberta abreEm(const QString& usuario, int empresa, double idLote, const QString& id) {
        Aberta a = DetalheDemo::abreEm(usuario, empresa, idLote, id);
        sql(std::string("TRUNCATE KORBE_PEC.TESTE_ESCRITA"));
        return a;
    }

    // The writes the server saw since the record was opened ("REGISTRO_ABATE UPDATE"...).
    QString escritas() {
        return valor(QStringLiteral("SELECT COALESCE(string_agg(DISTINCT upper(TABELA) || ' ' || "
                                    "OPERACAO, ','), '') FROM KORBE_PEC.TESTE_ESCRITA"));
    }

    // Gives the record a weighing with both destinations set to 3.
    void pesa(const QString& id, int idPesagem) {
        sql(QStringLiteral("INSERT INTO KORBE_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, "
                           "ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_TIPIFICACAO_GADO, "
                           "ID_TIPIFICACAO_GADO_B) SELECT %2, ID_REGISTRO_ABATE, CODIGO_EMPRESA, "
                           "3, 3 FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1;"
                           "UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = %2 "
                           "WHERE ID_REGISTRO_ABATE = %1")
                .arg(id)
                .arg(idPesagem));
    }

    // Posts as the grid does: errors reach the caller.
    static void posta(data::RecordSet& rs) { rs.post(); }

private Q_SLOTS:
    void initTestCase() {
        iniciaDemo("regras");
        // Every write to the tables a post touches is noted, whoever makes it.
        sql(std::string(R"(
CREATE TABLE KORBE_PEC.TESTE_ESCRITA (TABELA text, OPERACAO text);
CREATE FUNCTION KORBE_PEC.TESTE_REGISTRA() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
AS $$ BEGIN INSERT INTO KORBE_PEC.TESTE_ESCRITA VALUES (TG_TABLE_NAME, TG_OP); RETURN NULL; END $$;
CREATE TRIGGER TESTE_ESCRITA AFTER INSERT OR UPDATE OR DELETE ON KORBE_PEC.REGISTRO_ABATE
    FOR EACH ROW EXECUTE FUNCTION KORBE_PEC.TESTE_REGISTRA();
CREATE TRIGGER TESTE_ESCRITA AFTER INSERT OR UPDATE OR DELETE ON KORBE_PEC.HISTORICO_ANOMALIA
    FOR EACH ROW EXECUTE FUNCTION KORBE_PEC.TESTE_REGISTRA();
CREATE TRIGGER TESTE_ESCRITA AFTER INSERT OR UPDATE OR DELETE ON KORBE_PEC.CARCACA_PESAGEM
    FOR EACH ROW EXECUTE FUNCTION KORBE_PEC.TESTE_REGISTRA();
-- Lot 1 of company 2 is open again, so its destinations can change.
UPDATE KORBE_PEC.LOTE_ABATE SET DATA_ENCERRAMENTO = NULL, USUARIO_ENCERRAMENTO = NULL
 WHERE ID_LOTE_ABATE = (SELECT L.ID_LOTE_ABATE FROM KORBE_PEC.LOTE_ABATE L
                          JOIN KORBE_PEC.ORDEM_COMPRA_GADO OC USING (ID_ORDEM_COMPRA_GADO)
                         WHERE OC.CODIGO_EMPRESA = 2 AND L.DATA = (SELECT DATA FROM KORBE_DEMO.DIA_DEMO)
                         ORDER BY L.SEQUENCIA LIMIT 1);
)"));
    }
    void cleanupTestCase() { encerraDemo(); }
    void init() { (*prompter)->clear(); }

    // Ticking the selection column, or an edit that leaves the watched columns as they were
    // read, writes nothing, reads nothing again and leaves the refresh flag on; a change of any
    // watched column writes the record and reads it again.
    void relevancia_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("relevante");
        QTest::newRow("seleção") << "ETIQUETA"
                                 << "1" << false;
        QTest::newRow("sexo igual") << "SEXO"
                                    << "=" << false;
        QTest::newRow("sexo") << "SEXO"
                              << "troca" << true;
        QTest::newRow("raça") << "ID_RACA"
                              << "2" << true;
        QTest::newRow("brinco") << "NUMERO_BRINCO"
                                << "SB" << true;
        QTest::newRow("situação") << "SITUACAO"
                                  << "Não Conforme" << true;
    }
    void relevancia() {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(bool, relevante);
        const QString texto = valor;
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, 3);
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        // Another workstation changes a column this one does not edit.
        const QString outra =
            rs.fieldByName("ULTIMA_BANDA_CLASSIFICADA").asString() == QLatin1String("Z")
                ? QStringLiteral("Y")
                : QStringLiteral("Z");
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ULTIMA_BANDA_CLASSIFICADA = '%2' "
                           "WHERE ID_REGISTRO_ABATE = %1; TRUNCATE KORBE_PEC.TESTE_ESCRITA")
                .arg(id, outra));
        const QString antes = retrato(id);
        QVariant novo = texto;
        if (texto == QLatin1String("="))
            novo = rs.value(campo);
        else if (texto == QLatin1String("troca"))
            novo = rs.fieldByName(campo).asString() == QLatin1String("M") ? "F" : "M";
        if (campo == QLatin1String("ETIQUETA")) {
            // As the user ticks the box in the grid, then leaves the row.
            ui::DataGrid& g = *test::filho<ui::DataGrid>(a.janela, "DTVGta");
            const QModelIndex caixa = g.model()->index(
                g.viewRow(rs.currentRow()),
                g.viewColumnOf(test::filho<ui::GridColumn>(a.janela, "cbEtiquetas")));
            QVERIFY(g.model()->setData(caixa, Qt::Checked, Qt::CheckStateRole));
        } else {
            rs.setFieldValue(campo, novo);
        }
        posta(rs);
        QVERIFY((*prompter)->records.isEmpty());
        QVERIFY(a.dados().vAtualizarHistoricoAnomalia());
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asString(), id);
        QCOMPARE(rs.fieldByName("ULTIMA_BANDA_CLASSIFICADA").asString() == outra, relevante);
        if (!relevante) {
            QCOMPARE(escritas(), QString());
            QCOMPARE(retrato(id), antes);
            if (campo == QLatin1String("ETIQUETA"))
                QCOMPARE(rs.fieldByName("ETIQUETA").asInteger(), qint64(1));
        } else if (campo != QLatin1String("SITUACAO")) { // a display column is never written
            QVERIFY(escritas().contains(QStringLiteral("REGISTRO_ABATE UPDATE")));
            QCOMPARE(this->valor(QStringLiteral("SELECT %2 FROM KORBE_PEC.REGISTRO_ABATE WHERE "
                                                "ID_REGISTRO_ABATE = %1")
                                     .arg(id, campo)),
                     novo.toString());
        }
    }

    // "Sem DIA" clears the document; a number without a document keeps the one the record had.
    void numeroDia_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("limpa");
        QTest::newRow("Sem DIA") << "Sem DIA" << true;
        QTest::newRow("sem documento") << "99999999" << false;
    }
    void numeroDia() {
        QFETCH(QString, numero);
        QFETCH(bool, limpa);
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, limpa ? 4 : 5);
        const QString idDia =
            valor(QStringLiteral(
                      "SELECT ID_DIA FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                      .arg(id));
        QVERIFY(!idDia.isEmpty());
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        rs.setFieldValue(QStringLiteral("NUMERO_DIA"), numero);
        posta(rs);
        QCOMPARE(valor(QStringLiteral("SELECT COALESCE(ID_DIA::text, 'nulo') FROM "
                                      "KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                           .arg(id)),
                 limpa ? QStringLiteral("nulo") : idDia);
    }

    // A company that does not classify per band writes a changed band B destination with the
    // record and runs no band B rule: no anomaly, no weighing.
    void bandaBSemBandas() {
        const double idLote = lote(2);
        const QString id = registro(idLote, 2);
        const QString pesagemB = valor(
            QStringLiteral("SELECT P.ID_TIPIFICACAO_GADO_B FROM KORBE_PEC.CARCACA_PESAGEM P JOIN "
                           "KORBE_PEC.REGISTRO_ABATE R USING (ID_CARCACA_PESAGEM) WHERE "
                           "R.ID_REGISTRO_ABATE = %1")
                .arg(id));
        QVERIFY(!pesagemB.isEmpty());
        Aberta a = abreEm(QStringLiteral("supervisor"), 2, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO_B"), 6);
        posta(rs);
        QVERIFY((*prompter)->records.isEmpty());
        QCOMPARE(escritas(), QStringLiteral("REGISTRO_ABATE UPDATE"));
        QCOMPARE(valor(QStringLiteral("SELECT ID_TIPIFICACAO_B FROM KORBE_PEC.REGISTRO_ABATE "
                                      "WHERE ID_REGISTRO_ABATE = %1")
                           .arg(id)),
                 QStringLiteral("6"));
        QCOMPARE(
            valor(QStringLiteral("SELECT P.ID_TIPIFICACAO_GADO_B FROM KORBE_PEC.CARCACA_PESAGEM "
                                 "P JOIN KORBE_PEC.REGISTRO_ABATE R USING "
                                 "(ID_CARCACA_PESAGEM) WHERE R.ID_REGISTRO_ABATE = %1")
                      .arg(id)),
            pesagemB);
    }

    // A condemning destination adds its reason as "NE" at DIF or FIN (by the reason's
    // DESCLASSIFICA_DIF) on the band of the column, after the anomalies of the previous
    // destination's reason went; the weighing takes the new destination. A record that had no
    // destination loses the new destination's reason before it is added again.
    void condenacao_data() {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<int>("desclassificaDif");
        QTest::addColumn<bool>("semDestino");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("banda A, FIN")
            << 1 << "ID_TIPIFICACAO" << 0 << false << "NE CONDENACAO FIN A";
        QTest::newRow("banda A, DIF")
            << 1 << "ID_TIPIFICACAO" << 1 << false << "NE CONDENACAO DIF A";
        QTest::newRow("banda B") << 1 << "ID_TIPIFICACAO_B" << 0 << false << "NE CONDENACAO FIN B";
        QTest::newRow("sem bandas")
            << 2 << "ID_TIPIFICACAO" << 0 << false << "NE CONDENACAO FIN AB";
        QTest::newRow("sem destino antes")
            << 1 << "ID_TIPIFICACAO" << 0 << true << "NE CONDENACAO FIN A";
    }
    void condenacao() {
        QFETCH(int, empresa);
        QFETCH(QString, coluna);
        QFETCH(int, desclassificaDif);
        QFETCH(bool, semDestino);
        QFETCH(QString, esperado);
        static int vez = 0;
        ++vez;
        const double idLote = empresa == 1 ? lote(1, QStringLiteral("L.SEQUENCIA = 11")) : lote(2);
        const QString id = registro(idLote, 10 + vez);
        if (empresa == 1)
            pesa(id, 90000 + vez);
        const QString bandaColuna = coluna == QLatin1String("ID_TIPIFICACAO_B")
                                        ? QStringLiteral("B")
                                    : empresa == 1 ? QStringLiteral("A")
                                                   : QStringLiteral("AB");
        sql(QStringLiteral("UPDATE KORBE_PEC.MOTIVO_DESCLASSIFICACAO SET DESCLASSIFICA_DIF = %1 "
                           "WHERE SIGLA = 'CONDENACAO'")
                .arg(desclassificaDif));
        auto restaura = qScopeGuard([&] {
            sql(std::string("UPDATE KORBE_PEC.MOTIVO_DESCLASSIFICACAO SET DESCLASSIFICA_DIF = 0 "
                            "WHERE SIGLA = 'CONDENACAO'"));
        });
        if (semDestino) {
            // No destination yet, and a stale anomaly of the reason on the band (at the chilling
            // room, so the final classification's destination stays as it was).
            sql(QStringLiteral(
                    "UPDATE KORBE_PEC.REGISTRO_ABATE SET %2 = NULL WHERE "
                    "ID_REGISTRO_ABATE = %1; INSERT INTO KORBE_PEC.HISTORICO_ANOMALIA "
                    "(ID_REGISTRO_ABATE, MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO,"
                    " PONTO_CONTROLE, BANDA, MANUAL) VALUES (%1, 'CONDENACAO', 'NE', "
                    "'CAM', '%3', 0)")
                    .arg(id, coluna, bandaColuna));
        }
        Aberta a = abreEm(QStringLiteral("supervisor"), empresa, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        rs.setFieldValue(coluna, 6);
        posta(rs);
        QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
        const QString anomalias =
            QStringLiteral(
                "SELECT COALESCE(string_agg(RESULTADO_CLASSIFICACAO || ' ' || "
                "MOTIVO_DESCLASSIFICACAO "
                "|| ' ' || PONTO_CONTROLE || ' ' || BANDA || ' ' || MANUAL, ','), '') FROM "
                "KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1 AND "
                "MOTIVO_DESCLASSIFICACAO = 'CONDENACAO'")
                .arg(id);
        QCOMPARE(valor(anomalias), esperado + QStringLiteral(" 1"));
        QCOMPARE(
            valor(QStringLiteral("SELECT RESULTADO_CLASSIFICACAO FROM KORBE_PEC.REGISTRO_ABATE "
                                 "WHERE ID_REGISTRO_ABATE = %1")
                      .arg(id)),
            QStringLiteral("NE"));
        QCOMPARE(rs.fieldByName("SITUACAO").asString(), QStringLiteral("Não Conforme"));
        if (empresa == 1) {
            const QString colunaPesagem = coluna == QLatin1String("ID_TIPIFICACAO_B")
                                              ? QStringLiteral("ID_TIPIFICACAO_GADO_B")
                                              : QStringLiteral("ID_TIPIFICACAO_GADO");
            QCOMPARE(valor(QStringLiteral("SELECT %2 FROM KORBE_PEC.CARCACA_PESAGEM WHERE "
                                          "ID_CARCACA_PESAGEM = %1")
                               .arg(90000 + vez)
                               .arg(colunaPesagem)),
                     QStringLiteral("6"));
        }

        // Back to a destination that condemns nothing: the reason goes from that band.
        (*prompter)->clear();
        rs.setFieldValue(coluna, 4);
        posta(rs);
        QCOMPARE(valor(anomalias), QString());
    }

    // An inactive destination is refused with the text of the column, and the whole edit goes.
    void destinoInativo_data() {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("texto");
        QTest::newRow("sem bandas") << 2 << "ID_TIPIFICACAO"
                                    << "O Destino está inativo. Verifique";
        QTest::newRow("banda A") << 1 << "ID_TIPIFICACAO"
                                 << "O Destino Banda A está inativo. Verifique";
        QTest::newRow("banda B") << 1 << "ID_TIPIFICACAO_B"
                                 << "O Destino Banda B está inativo. Verifique";
    }
    void destinoInativo() {
        QFETCH(int, empresa);
        QFETCH(QString, coluna);
        QFETCH(QString, texto);
        const double idLote = empresa == 1 ? lote(1, QStringLiteral("L.SEQUENCIA = 11")) : lote(2);
        const QString id = registro(idLote, 20);
        Aberta a = abreEm(QStringLiteral("supervisor"), empresa, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const QString antes = retrato(id);
        const QString sexo = rs.fieldByName("SEXO").asString();
        rs.setFieldValue(QStringLiteral("SEXO"), sexo == QLatin1String("M") ? "F" : "M");
        rs.setFieldValue(coluna, 7);
        QVERIFY_THROWS_EXCEPTION(data::SilentAbort, posta(rs));
        QCOMPARE((*prompter)->records.size(), 1);
        QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::SystemBox);
        QCOMPARE((*prompter)->records.first().caption, ErroCaption);
        QCOMPARE((*prompter)->records.first().text, texto);
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QCOMPARE(rs.fieldByName("SEXO").asString(), sexo);
        QVERIFY(rs.fieldByName(coluna).asInteger() != 7);
        QCOMPARE(retrato(id), antes);
    }

    // In a closed lot the destination cannot change, nor the age where the company settles
    // purchases by age; the edit stays for the user.
    void loteEncerrado_data() {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<int>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("destino")
            << 1 << "ID_TIPIFICACAO" << 4
            << "Atenção! Não é possível alterar o Destino em Lotes com Abate Encerrado!";
        QTest::newRow("destino banda B")
            << 1 << "ID_TIPIFICACAO_B" << 4
            << "Atenção! Não é possível alterar o Destino em Lotes com Abate Encerrado!";
        QTest::newRow("idade, acerto por idade")
            << 1 << "ID_IDADE" << 3
            << "Atenção! Não é possível alterar a Idade em Lotes com Abate Encerrado!";
        QTest::newRow("idade, sem acerto por idade") << 2 << "ID_IDADE" << 3 << "";
    }
    void loteEncerrado() {
        QFETCH(int, empresa);
        QFETCH(QString, coluna);
        QFETCH(int, valor);
        QFETCH(QString, texto);
        const double idLote = lote(empresa, QStringLiteral("L.DATA_ENCERRAMENTO IS NOT NULL"));
        const QString id = valor == 3 ? registro(idLote, 7) : registro(idLote, 8);
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_IDADE = 2, ID_ESPECIE = 1, "
                           "ID_TIPIFICACAO = 3, ID_TIPIFICACAO_B = 3 WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        Aberta a = abreEm(QStringLiteral("supervisor"), empresa, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const QString antes = retrato(id);
        rs.setFieldValue(coluna, valor);
        if (texto.isEmpty()) {
            posta(rs);
            QVERIFY((*prompter)->records.isEmpty());
            QCOMPARE(this->valor(QStringLiteral("SELECT %2 FROM KORBE_PEC.REGISTRO_ABATE WHERE "
                                                "ID_REGISTRO_ABATE = %1")
                                     .arg(id, coluna)),
                     QString::number(valor));
            return;
        }
        QVERIFY_THROWS_EXCEPTION(data::SilentAbort, posta(rs));
        QCOMPARE((*prompter)->texts(), QStringList{texto});
        QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::Warning);
        QCOMPARE(rs.state(), data::RecordState::Edit);
        QCOMPARE(rs.fieldByName(coluna).asInteger(), qint64(valor));
        QCOMPARE(retrato(id), antes);
        // Esc in the grid gives the record its stored values back, and the user can go on.
        ui::DataGrid& g = *test::filho<ui::DataGrid>(a.janela, "DTVGta");
        g.setFocus();
        QTest::keyClick(&g, Qt::Key_Escape);
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QCOMPARE(rs.fieldByName(coluna).asInteger(), qint64(coluna == "ID_IDADE" ? 2 : 3));
        rs.next();
        QCOMPARE(retrato(id), antes);
        QCOMPARE((*prompter)->texts(), QStringList{texto});
    }

    // The age band must be one the species' genus lists, unless the genus lists none; a record
    // without species, or without age, is refused unless its genus has no list.
    void idade_data() {
        QTest::addColumn<QString>("especie");
        QTest::addColumn<QString>("idadeLida");
        QTest::addColumn<QString>("idade");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("bovino, idade da lista") << "1"
                                                << "2"
                                                << "3" << true;
        QTest::newRow("bovino, idade fora da lista") << "1"
                                                     << "2"
                                                     << "1" << false;
        QTest::newRow("sem espécie") << "NULL"
                                     << "2"
                                     << "3" << false;
        QTest::newRow("bubalino, sem lista") << "2"
                                             << "2"
                                             << "1" << true;
        QTest::newRow("idade vazia, bovino") << "1"
                                             << "NULL"
                                             << "" << false;
        QTest::newRow("idade vazia, bubalino") << "2"
                                               << "NULL"
                                               << "" << true;
    }
    void idade() {
        QFETCH(QString, especie);
        QFETCH(QString, idadeLida);
        QFETCH(QString, idade);
        QFETCH(bool, aceita);
        static int vez = 0;
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 12"));
        const QString id = registro(idLote, 1 + ++vez);
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_ESPECIE = %2, ID_IDADE = %3 "
                           "WHERE ID_REGISTRO_ABATE = %1")
                .arg(id, especie, idadeLida));
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const QString antes = retrato(id);
        if (idade.isEmpty()) // the age stays empty: another watched column makes the post
            rs.setFieldValue(QStringLiteral("SEXO"),
                             rs.fieldByName("SEXO").asString() == QLatin1String("M") ? "F" : "M");
        else
            rs.setFieldValue(QStringLiteral("ID_IDADE"), idade);
        if (aceita) {
            posta(rs);
            QVERIFY((*prompter)->records.isEmpty());
            QVERIFY(retrato(id) != antes);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(data::SilentAbort, posta(rs));
        QCOMPARE((*prompter)->records.size(), 1);
        QCOMPARE((*prompter)->records.first().caption, ErroCaption);
        QCOMPARE((*prompter)->records.first().text,
                 QStringLiteral("Idade não permitida para o gênero informado"));
        QCOMPARE(rs.state(), data::RecordState::Edit);
        QCOMPARE(retrato(id), antes);
        rs.cancel();
    }

    // Closing with an unsaved edit and answering "Sim": a post the rules or the database
    // refuse shows its message after the question, the window stays open, and nothing is
    // written. A refusal that undoes the edit leaves the record as stored; the others keep it.
    void fechaSimRecusado_data() {
        QTest::addColumn<QString>("sequenciaLote"); // the lot's sequence of the day, company 1
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<int>("tipo");      // ui::PromptKind of the refusal
        QTest::addColumn<QString>("texto"); // empty: the database's own text
        QTest::addColumn<bool>("mantemEdicao");
        QTest::newRow("idade não permitida")
            << "12"
            << "ID_IDADE"
            << "1" << int(ui::PromptKind::SystemBox)
            << "Idade não permitida para o gênero informado" << true;
        QTest::newRow("destino em lote encerrado")
            << "ENCERRADO"
            << "ID_TIPIFICACAO"
            << "4" << int(ui::PromptKind::Warning)
            << "Atenção! Não é possível alterar o Destino em Lotes com Abate Encerrado!" << true;
        QTest::newRow("destino inativo") << "11"
                                         << "ID_TIPIFICACAO"
                                         << "7" << int(ui::PromptKind::SystemBox)
                                         << "O Destino Banda A está inativo. Verifique" << false;
        QTest::newRow("gravação recusada pelo banco")
            << "11"
            << "SEXO"
            << "X" << int(ui::PromptKind::Error) << QString() << false;
    }
    void fechaSimRecusado() {
        QFETCH(QString, sequenciaLote);
        QFETCH(QString, coluna);
        QFETCH(QString, valor);
        QFETCH(int, tipo);
        QFETCH(QString, texto);
        QFETCH(bool, mantemEdicao);
        sql(std::string("ALTER TABLE KORBE_PEC.REGISTRO_ABATE ADD CONSTRAINT TESTE_SEXO "
                        "CHECK (SEXO IN ('M', 'F'))"));
        auto restaura = qScopeGuard([&] {
            sql(std::string("ALTER TABLE KORBE_PEC.REGISTRO_ABATE DROP CONSTRAINT TESTE_SEXO"));
        });
        const double idLote = lote(1, sequenciaLote == QLatin1String("ENCERRADO")
                                          ? QStringLiteral("L.DATA_ENCERRAMENTO IS NOT NULL")
                                          : QStringLiteral("L.SEQUENCIA = %1").arg(sequenciaLote));
        const QString id = registro(idLote, 45);
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_IDADE = 2, ID_ESPECIE = 1, "
                           "ID_TIPIFICACAO = 3 WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const QString antes = retrato(id);
        if (texto.isEmpty()) { // what the server answers such a write, on the same connection
            data::Query q(conn(), QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET %1 = :V "
                                                 "WHERE ID_REGISTRO_ABATE = :ID")
                                      .arg(coluna));
            q.paramByName(QStringLiteral("V")).setAsString(valor);
            q.paramByName(QStringLiteral("ID")).setAsString(id);
            try {
                q.execSql();
            } catch (const std::exception& e) {
                texto = data::errorText(e);
            }
            QVERIFY(!texto.isEmpty());
        }
        QCOMPARE(retrato(id), antes);
        sql(std::string("TRUNCATE KORBE_PEC.TESTE_ESCRITA"));
        const QString lido = rs.fieldByName(coluna).asString();
        rs.setFieldValue(coluna, valor);
        QCOMPARE(rs.state(), data::RecordState::Edit);

        (*prompter)->answers = {ui::Answer::Yes};
        a.janela->close();
        QCOMPARE((*prompter)->records.size(), 2);
        QCOMPARE((*prompter)->records[0].text,
                 QStringLiteral("Dados não salvos!\nDeseja salvar os dados?"));
        QCOMPARE(int((*prompter)->records[1].kind), tipo);
        QCOMPARE((*prompter)->records[1].text, texto);
        QVERIFY(a.janela->isVisible());
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asString(), id);
        QCOMPARE(rs.state(), mantemEdicao ? data::RecordState::Edit : data::RecordState::Browse);
        QCOMPARE(rs.fieldByName(coluna).asString(), mantemEdicao ? valor : lido);
        QCOMPARE(retrato(id), antes);
        QCOMPARE(escritas(), QString());
        // The user can still leave without saving.
        (*prompter)->clear();
        (*prompter)->answers = {ui::Answer::No};
        a.janela->close();
        QVERIFY(!a.janela->isVisible());
        QCOMPARE(retrato(id), antes);
    }

    // A new record: next sequence and badge of the day (of the company with "E", of every
    // company otherwise), the lot's company, date and lot, manual, male, age code 1. The badge
    // goes on from the highest of the day's badges compared as text, each cut or padded with
    // blanks to 4 characters and stripped of "." and "/"; a badge that is then no number does
    // not count.
    void novoRegistro_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("ultimo"); // badge of sequence 57
        QTest::addColumn<double>("sequencia");
        QTest::addColumn<QString>("cracha");
        QTest::newRow("por empresa") << "E"
                                     << "0123/57" << 58.0 << "124/58";
        QTest::newRow("por dia") << "D"
                                 << "0123/57" << 121.0 << "124/121";
        QTest::newRow("maior como texto") << "E"
                                          << "1.5/57" << 58.0 << "16/58";
        QTest::newRow("curto, com brancos à esquerda") << "E"
                                                       << "99" << 58.0 << "57/58";
        QTest::newRow("crachá que não é número") << "E"
                                                 << "A123/57" << 58.0 << "57/58";
    }
    void novoRegistro() {
        QFETCH(QString, tipo);
        QFETCH(QString, ultimo);
        QFETCH(double, sequencia);
        QFETCH(QString, cracha);
        // Company 1 keeps sequences 1 to 57 on the day, badges 0001 to 0056 and the case's on
        // 57; company 2 keeps 1 to 120 with badges up to 0120.
        const std::string prepara = R"(
UPDATE KORBE_PEC.REGISTRO_ABATE SET DATA_ABATE = DATA_ABATE - 3650
 WHERE DATA_ABATE = (SELECT DATA FROM KORBE_DEMO.DIA_DEMO) AND CODIGO_EMPRESA = 1
   AND SEQUENCIA_ABATE > 57;
UPDATE KORBE_PEC.REGISTRO_ABATE SET CRACHA = ')" +
                                    ultimo.toStdString() + R"('
 WHERE DATA_ABATE = (SELECT DATA FROM KORBE_DEMO.DIA_DEMO) AND CODIGO_EMPRESA = 1
   AND SEQUENCIA_ABATE = 57;)";
        const std::string desfaz = R"(
UPDATE KORBE_PEC.REGISTRO_ABATE SET DATA_ABATE = DATA_ABATE + 3650
 WHERE DATA_ABATE = (SELECT DATA FROM KORBE_DEMO.DIA_DEMO) - 3650 AND CODIGO_EMPRESA = 1;
UPDATE KORBE_PEC.REGISTRO_ABATE SET CRACHA = '0057/57'
 WHERE DATA_ABATE = (SELECT DATA FROM KORBE_DEMO.DIA_DEMO) AND CODIGO_EMPRESA = 1
   AND SEQUENCIA_ABATE = 57;
UPDATE KORBE.CONFIG_KORBE SET TIPO_SEQUENCIA_ABATE = 'E';)";
        sql(prepara);
        sql(QStringLiteral("UPDATE KORBE.CONFIG_KORBE SET TIPO_SEQUENCIA_ABATE = '%1'").arg(tipo));
        auto restaura = qScopeGuard([&] { sql(desfaz); });

        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 12"));
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, idLote, registro(idLote, 1));
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const double proximo =
            std::stod(sql(std::string("SELECT last_value FROM KORBE_PEC.SQ_REGISTRO_ABATE"))) + 1;
        rs.append();
        QCOMPARE(rs.state(), data::RecordState::Insert);
        QCOMPARE(rs.fieldByName("SEQUENCIA_ABATE").asFloat(), sequencia);
        QCOMPARE(rs.fieldByName("CRACHA").asString(), cracha);
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asFloat(), proximo);
        QCOMPARE(rs.fieldByName("ID_LOTE_ABATE").asFloat(), idLote);
        QCOMPARE(rs.fieldByName("CODIGO_EMPRESA").asInteger(), qint64(1));
        QCOMPARE(rs.fieldByName("DATA_ABATE").asDateTime().date(), diaDemo);
        QCOMPARE(rs.fieldByName("MANUAL").asInteger(), qint64(1));
        QCOMPARE(rs.fieldByName("CODIGO_IDADE").asInteger(), qint64(1));
        QCOMPARE(rs.fieldByName("SEXO").asString(), QStringLiteral("M"));

        // Saved with an age its species allows, it reaches the table.
        rs.fieldByName("ID_ESPECIE").setValue(1);
        rs.fieldByName("ID_IDADE").setValue(3);
        posta(rs);
        QVERIFY((*prompter)->records.isEmpty());
        QCOMPARE(valor(QStringLiteral("SELECT SEQUENCIA_ABATE || ' ' || CRACHA || ' ' || MANUAL "
                                      "FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                           .arg(proximo)),
                 QStringLiteral("%1 %2 1").arg(sequencia).arg(cracha));
        sql(QStringLiteral("DELETE FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                .arg(proximo));
    }

    // A weighed carcass cannot be deleted; without a weighing (0 or none) the row goes from the
    // table. A weighing the record does not name refuses the deletion in the database: its
    // message is shown and the record comes back.
    void exclusao_data() {
        QTest::addColumn<QString>("pesagem");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("sem pesagem") << "NULL"
                                     << "excluido";
        QTest::newRow("pesagem 0") << "0"
                                   << "excluido";
        QTest::newRow("pesado") << "77"
                                << "aviso";
        QTest::newRow("pesagem não vinculada") << "vinculo"
                                               << "recusa";
    }
    void exclusao() {
        QFETCH(QString, pesagem);
        QFETCH(QString, resultado);
        static int vez = 0;
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 12"));
        const QString id = registro(idLote, 30 + ++vez);
        if (pesagem == QLatin1String("vinculo")) {
            pesa(id, 80000 + vez);
            sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = 0 WHERE "
                               "ID_REGISTRO_ABATE = %1")
                    .arg(id));
        } else {
            sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = %2 WHERE "
                               "ID_REGISTRO_ABATE = %1")
                    .arg(id, pesagem));
        }
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const int linhas = rs.recordCount();
        const QString existe =
            QStringLiteral(
                "SELECT count(*) FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                .arg(id);
        if (resultado == QLatin1String("excluido")) {
            try {
                rs.remove();
            } catch (const std::exception& e) {
                QFAIL(qPrintable(data::errorText(e)));
            }
            QVERIFY((*prompter)->records.isEmpty());
            QCOMPARE(rs.recordCount(), linhas - 1);
            QCOMPARE(valor(existe), QStringLiteral("0"));
        } else if (resultado == QLatin1String("aviso")) {
            QVERIFY_THROWS_EXCEPTION(data::SilentAbort, rs.remove());
            QCOMPARE((*prompter)->texts(),
                     QStringList{"Atenção! Esta etiqueta possui uma pesagem relacionada. Efetue "
                                 "o estorno pelo programa de pesagem!"});
            QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::Warning);
            QCOMPARE(rs.recordCount(), linhas);
            QCOMPARE(valor(existe), QStringLiteral("1"));
        } else {
            try {
                rs.remove();
                QFAIL("the database took the deletion");
            } catch (const data::DbError& e) {
                QVERIFY(e.message().contains(QStringLiteral("carcaca_pesagem")));
                QCOMPARE(e.sqlState(), QStringLiteral("23503"));
            }
            QCOMPARE(rs.recordCount(), linhas);
            QCOMPARE(rs.changeCount(), 0);
            QVERIFY(rs.locate(QStringLiteral("ID_REGISTRO_ABATE"), id.toDouble()));
            QCOMPARE(valor(existe), QStringLiteral("1"));
        }
    }

    // Ctrl+Delete in the grid asks before deleting, for a user who may edit; the rules of the
    // deletion then run.
    void exclusaoPelaGrade_data() {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("pergunta");
        QTest::addColumn<bool>("exclui");
        QTest::newRow("sim") << "supervisor" << int(ui::Answer::Yes) << true << true;
        QTest::newRow("não") << "supervisor" << int(ui::Answer::No) << true << false;
        QTest::newRow("sem permissão") << "consulta" << int(ui::Answer::Yes) << false << false;
    }
    void exclusaoPelaGrade() {
        QFETCH(QString, usuario);
        QFETCH(int, resposta);
        QFETCH(bool, pergunta);
        QFETCH(bool, exclui);
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 12"));
        const QString id = registro(idLote, 38);
        Aberta a = abreEm(usuario, 1, idLote, id);
        (*prompter)->answers = {ui::Answer(resposta)};
        test::filho<ui::DataGrid>(a.janela, "DTVGta")->setFocus();
        QTest::keyClick(test::filho<ui::DataGrid>(a.janela, "DTVGta"), Qt::Key_Delete,
                        Qt::ControlModifier);
        QCOMPARE((*prompter)->texts(),
                 pergunta ? QStringList{"Excluir o registro?"} : QStringList{});
        QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM KORBE_PEC.REGISTRO_ABATE WHERE "
                                      "ID_REGISTRO_ABATE = %1")
                           .arg(id)),
                 exclui ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // The destination drop-downs list the descriptions under the header "Descrição".
    void listaDeDestinos() {
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 12"));
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, idLote);
        ui::DataGrid& g = *test::filho<ui::DataGrid>(a.janela, "DTVGta");
        for (ui::GridColumn* coluna : {test::filho<ui::GridColumn>(a.janela, "grdTipificacaoA"),
                                       test::filho<ui::GridColumn>(a.janela, "grdTipificacaoB")}) {
            const QModelIndex celula = g.model()->index(0, g.viewColumnOf(coluna));
            g.setCurrentIndex(celula);
            g.edit(celula);
            auto* lista = g.viewport()->findChild<ui::LookupComboBox*>();
            QVERIFY(lista);
            QCOMPARE(lista->view()->model()->headerData(0, Qt::Horizontal).toString(),
                     QStringLiteral("Descrição"));
            QVERIFY(lista->findText(QStringLiteral("Mercado Interno")) >= 0);
            g.closePersistentEditor(celula);
            QTest::keyClick(lista, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
    }

    // A write the database refuses: its message reaches the user, the pending changes go, the
    // record shows what is stored, and the anomaly and weighing statements of the same post are
    // undone with it.
    void escritaRecusada() {
        sql(std::string("ALTER TABLE KORBE_PEC.REGISTRO_ABATE ADD CONSTRAINT TESTE_SEXO "
                        "CHECK (SEXO IN ('M', 'F'))"));
        auto restaura = qScopeGuard([&] {
            sql(std::string("ALTER TABLE KORBE_PEC.REGISTRO_ABATE DROP CONSTRAINT TESTE_SEXO"));
        });
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, 30);
        pesa(id, 95001);
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const QString antes = retrato(id);
        const QString sexo = rs.fieldByName("SEXO").asString();
        const QVariant destino = rs.value(QStringLiteral("ID_TIPIFICACAO"));
        rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO"), 6);
        rs.setFieldValue(QStringLiteral("SEXO"), QStringLiteral("X"));
        try {
            posta(rs);
            QFAIL("the database took the record");
        } catch (const data::DbError& e) {
            QCOMPARE(e.sqlState(), QStringLiteral("23514"));
            QVERIFY(e.message().contains(QStringLiteral("teste_sexo")));
        }
        QCOMPARE(retrato(id), antes);
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QCOMPARE(rs.changeCount(), 0);
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asString(), id);
        QCOMPARE(rs.fieldByName("SEXO").asString(), sexo);
        QVERIFY(data::sameValue(rs.value(QStringLiteral("ID_TIPIFICACAO")), destino));
        // The connection goes on: the next post writes.
        rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO"), 4);
        posta(rs);
        QCOMPARE(valor(QStringLiteral("SELECT ID_TIPIFICACAO FROM KORBE_PEC.REGISTRO_ABATE WHERE "
                                      "ID_REGISTRO_ABATE = %1")
                           .arg(id)),
                 QStringLiteral("4"));
    }

    // With traceability version 1, a relevant post of a record that has a document (or the
    // destination's SB-EX code as ear tag) in a lot that uses chronology checks the chronology
    // of every record of the lot with that document (or ear tag): another record over the
    // destination's age limit gets its chronology anomaly. Version 2 checks the posted record
    // only.
    void cronologiaDaVersao1_data() {
        QTest::addColumn<int>("versao");
        QTest::addColumn<bool>("sbex");
        QTest::addColumn<int>("posicao"); // the posted record in lot 12
        QTest::addColumn<int>("outro");   // the record that shares its document or ear tag
        QTest::addColumn<bool>("recebe");
        QTest::newRow("versão 1, documento") << 1 << false << 21 << 25 << true;
        QTest::newRow("versão 1, SB-EX") << 1 << true << 22 << 24 << true;
        QTest::newRow("versão 2, documento") << 2 << false << 20 << 23 << false;
    }
    void cronologiaDaVersao1() {
        QFETCH(int, versao);
        QFETCH(bool, sbex);
        QFETCH(int, posicao);
        QFETCH(int, outro);
        QFETCH(bool, recebe);
        const double lote12 = lote(1, QStringLiteral("L.SEQUENCIA = 12"));
        const QString id = registro(lote12, posicao);
        const QString idOutro = registro(lote12, outro);
        // The other record: no anomaly, over the UE destination's 30 months, and the posted
        // record's document (its age is the document's) or, without a document, the SB-EX code
        // with an age band from 37 months.
        sql(QStringLiteral("DELETE FROM KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %2;"
                           "UPDATE KORBE_PEC.DIA SET IDADE_MESES = 40 WHERE ID_DIA = (SELECT "
                           "ID_DIA FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1);"
                           "UPDATE KORBE.CONFIG_KORBE SET VERSAO_RASTREABILIDADE = %3")
                .arg(id, idOutro)
                .arg(versao));
        auto restaura = qScopeGuard(
            [&] { sql(std::string("UPDATE KORBE.CONFIG_KORBE SET VERSAO_RASTREABILIDADE = 2")); });
        if (sbex)
            sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_DIA = NULL, NUMERO_BRINCO "
                               "= 'SBEX-UE', ID_IDADE = 5 WHERE ID_REGISTRO_ABATE IN (%1, %2)")
                    .arg(id, idOutro));
        else
            sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_DIA = (SELECT ID_DIA FROM "
                               "KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1) WHERE "
                               "ID_REGISTRO_ABATE = %2")
                    .arg(id, idOutro));
        const QString cronologia =
            QStringLiteral("SELECT COALESCE(string_agg(PONTO_CONTROLE || ' ' || BANDA || ' ' || "
                           "MANUAL, ','), '') FROM KORBE_PEC.HISTORICO_ANOMALIA WHERE "
                           "ID_REGISTRO_ABATE = %1 AND MOTIVO_DESCLASSIFICACAO = 'CRONOLOGIA'")
                .arg(idOutro);
        QCOMPARE(valor(cronologia), QString());
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, lote12, id);
        QCOMPARE(a.dados().vVersaoRastreabilidade(), versao);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        rs.setFieldValue(QStringLiteral("SEXO"),
                         rs.fieldByName("SEXO").asString() == QLatin1String("M") ? "F" : "M");
        posta(rs);
        QVERIFY2((*prompter)->records.isEmpty() || versao == 2,
                 qPrintable((*prompter)->texts().join(QLatin1Char('|'))));
        QCOMPARE(valor(cronologia), recebe ? QStringLiteral("CRO AB 0") : QString());
    }

    // A post whose record lacks a required value fails after the checks wrote their anomalies:
    // nothing stays, and no transaction is left open on the connection.
    void campoObrigatorio() {
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, 35);
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const QString antes = retrato(id);
        rs.fieldByName(QStringLiteral("CRACHA")).setRequired(true);
        rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO"), 6);
        rs.setFieldValue(QStringLiteral("CRACHA"), QVariant());
        QVERIFY_THROWS_EXCEPTION(data::DataError, posta(rs));
        QCOMPARE(rs.state(), data::RecordState::Edit);
        QCOMPARE(retrato(id), antes);
        QCOMPARE(PQtransactionStatus(conn().rawHandle()), PQTRANS_IDLE);
        rs.cancel();
    }

    // A post abandoned at its last check, or cut off by the server in the middle of its
    // write, leaves the record, its anomalies and its weighing exactly as they were.
    void postUmaTransacao_data() {
        QTest::addColumn<bool>("derruba");
        QTest::newRow("abandonado na idade") << false;
        QTest::newRow("sessão encerrada no meio") << true;
    }
    void postUmaTransacao() {
        QFETCH(bool, derruba);
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, derruba ? 32 : 31);
        pesa(id, derruba ? 95003 : 95002);
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_ESPECIE = 1, ID_IDADE = 2 "
                           "WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        if (derruba) {
            // The server ends the session as the record itself is written, after the anomaly
            // and weighing statements of the post.
            sql(QStringLiteral(R"(
CREATE FUNCTION KORBE_PEC.TESTE_DERRUBA() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
AS $$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$;
CREATE TRIGGER TESTE_DERRUBA BEFORE UPDATE OF SEXO ON KORBE_PEC.REGISTRO_ABATE
   FOR EACH ROW WHEN (NEW.ID_REGISTRO_ABATE = %1) EXECUTE FUNCTION KORBE_PEC.TESTE_DERRUBA();)")
                    .arg(id));
        }
        auto restaura = qScopeGuard([&] {
            sql(std::string("DROP TRIGGER IF EXISTS TESTE_DERRUBA ON KORBE_PEC.REGISTRO_ABATE;"
                            "DROP FUNCTION IF EXISTS KORBE_PEC.TESTE_DERRUBA()"));
        });
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const QString antes = retrato(id);
        rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO"), 6);
        rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO_B"), 5);
        if (derruba) {
            rs.setFieldValue(QStringLiteral("SEXO"),
                             rs.fieldByName("SEXO").asString() == QLatin1String("M") ? "F" : "M");
            try {
                posta(rs);
                QFAIL("the post survived the end of its session");
            } catch (const data::DbError& e) {
                QVERIFY(e.connectionLost());
                QVERIFY(!e.message().isEmpty());
            }
            QCOMPARE(rs.changeCount(), 0);
        } else {
            rs.setFieldValue(QStringLiteral("ID_IDADE"), 1);
            QVERIFY_THROWS_EXCEPTION(data::SilentAbort, posta(rs));
            QCOMPARE((*prompter)->texts(),
                     QStringList{"Idade não permitida para o gênero informado"});
            QCOMPARE(rs.state(), data::RecordState::Edit);
        }
        QCOMPARE(retrato(id), antes);
        if (!derruba)
            rs.cancel();
    }
};

QTEST_MAIN(TstRegrasRegistro)
#include "tst_regras_registro.moc"
