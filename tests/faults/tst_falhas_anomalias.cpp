// Lost connections in the anomaly and occurrence commands of the lot detail window: the server
// session is ended before each statement of a command in turn (see CampanhaFalhas.h for what
// every fault must leave).
#include "FalhasDetalhe.h"

#include "anomalies/OcorrenciasQualidade.h"
#include "platform/data/RecordSet.h"

#include <QToolButton>
#include <QtTest>

using namespace korbe;
using test::Aberta;

// Each test sets up records on the lot with sequence 11 and snapshots them with FotoRegistros. It
// then hands campanha a command that prepares and executes through the detail window's buttons.
class TstFalhasAnomalias : public QObject, private test::FalhasDetalhe {
    Q_OBJECT

    double lote11 = 0;

    // Maps grid positions of lote11 to record ids, in the order given.
    QStringList registros(const QList<int>& posicoes) {
        QStringList ids;
        for (int n : posicoes)
            ids << registro(lote11, n);
        return ids;
    }
    // Only adds and fills the row in the record set; saving it is left to executa.
    static void novaAnomalia(Aberta& a, const QString& ponto, const QString& banda,
                             const QString& motivo) {
        test::filho<QToolButton>(a.janela, "b_adicionaAnomalia")->click();
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        rs.fieldByName("PONTO_CONTROLE").setAsString(ponto);
        rs.fieldByName("BANDA").setAsString(banda);
        rs.fieldByName("MOTIVO_DESCLASSIFICACAO").setAsString(motivo);
    }
    // The change handler is called directly after setting the id, as the grid would run it after
    // an edit.
    static void novaOcorrencia(Aberta& a, int ocorrencia, const QString& banda) {
        test::filho<QToolButton>(a.janela, "btnInserirOcorrencias")->click();
        data::RecordSet& rs = a.dados().cds_OcorrenciaQualidade();
        rs.fieldByName("BANDA").setAsString(banda);
        rs.fieldByName("ID_OCORRENCIA_QUALIDADE").setValue(ocorrencia);
        a.janela->Ocorrencias().OcorrenciaQualidadeDBTVCODIGOPropertiesEditValueChanged();
    }
    // valores is the tail of a VALUES list. For example, "2, 'A'" inserts (id, 2, 'A'), and an
    // empty valores only deletes.
    void ocorrencias(const QStringList& ids, const QString& valores) {
        for (const QString& id : ids)
            sql(QStringLiteral("DELETE FROM KORBE_PEC.REGISTRO_ABATE_OCORRENCIA WHERE "
                               "ID_REGISTRO_ABATE = %1;%2")
                    .arg(id, valores.isEmpty()
                                 ? QString()
                                 : QStringLiteral("INSERT INTO KORBE_PEC.REGISTRO_ABATE_OCORRENCIA "
                                                  "(ID_REGISTRO_ABATE, ID_OCORRENCIA_QUALIDADE, "
                                                  "BANDA) VALUES (%1, %2)")
                                       .arg(id, valores)));
    }

    // The campaign of an anomaly copied to, or removed from, the ticked records.
    void anomaliaEmLote(bool exclusao, const char* nome) {
        // Removal uses positions 6–8, each seeded with one anomaly, and copying uses 3–5 with
        // none, so the two campaigns never share records. The first position is current. Copying
        // ticks the rest, and removal ticks all three.
        const QList<int> posicoes = exclusao ? QList<int>{6, 7, 8} : QList<int>{3, 4, 5};
        const QStringList ids = registros(posicoes);
        for (const QString& id : ids)
            poeAnomalias(id, exclusao ? QStringList{"HEMATOMA FIN A"} : QStringList{});
        // comando keeps a reference to foto, which lives until campanha returns and then drops its
        // copies.
        const test::FotoRegistros foto(*db, ids, exclusao ? "lote_exc" : "lote_grv");
        campanha(QString::fromUtf8(nome),
                 comando(
                     foto, lote11, posicoes.first(), exclusao ? posicoes : posicoes.mid(1),
                     [this, exclusao](Aberta& a) {
                         if (!exclusao) {
                             (*prompter)->answers = {ui::Answer::Yes};
                             novaAnomalia(a, QStringLiteral("CAL"), QStringLiteral("AB"),
                                          QStringLiteral("LESAO VACINAL"));
                         }
                     },
                     [this, exclusao](Aberta& a) {
                         (*prompter)->answers = {ui::Answer::Yes};
                         if (exclusao)
                             test::filho<QToolButton>(a.janela, "b_excluiAnomalia")->click();
                         else
                             test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
                     }));
    }

    // The campaign of a row of ocorrencia_data or ocorrenciaEmLote_data.
    void campanhaOcorrencia(const char* nome) {
        QFETCH(bool, exclusao);
        QFETCH(QList<int>, posicoes);
        const QStringList ids = registros(posicoes);
        for (const QString& id : ids)
            poeAnomalias(id, {});
        // Removal needs an occurrence (2, 'A') on every record to remove. Saving starts with none.
        ocorrencias(ids, exclusao ? QStringLiteral("2, 'A'") : QString());
        const test::FotoRegistros foto(
            *db, ids, QStringLiteral("oc_%1_%2").arg(exclusao).arg(posicoes.size()));
        // A single position ticks nothing and acts on the current record. Otherwise ticking
        // follows the anomaly rule.
        const QList<int> marcados =
            posicoes.size() == 1 ? QList<int>{} : (exclusao ? posicoes : posicoes.mid(1));
        const auto prepara = [this, exclusao](Aberta& a) {
            if (!exclusao) {
                (*prompter)->answers = {ui::Answer::Yes};
                novaOcorrencia(a, 2, QStringLiteral("A"));
            }
        };
        const auto executa = [this, exclusao](Aberta& a) {
            (*prompter)->answers = {ui::Answer::Yes};
            if (exclusao)
                test::filho<QToolButton>(a.janela, "btnExcluirOcorrencias")->click();
            else
                test::filho<QToolButton>(a.janela, "btnSalvarOcorrencia")->click();
        };
        campanha(QString::fromUtf8(nome),
                 comando(foto, lote11, posicoes.first(), marcados, prepara, executa));
    }

private Q_SLOTS:
    void initTestCase() {
        // The injector is built here, after the demo database exists.
        iniciaFalhas("falhas_anomalias");
        lote11 = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
    }
    void cleanupTestCase() { encerraFalhas(); }

    // Saving and removing one anomaly row: one transaction each.
    void anomalia_data() {
        QTest::addColumn<bool>("exclusao");
        QTest::newRow("gravação") << false;
        QTest::newRow("exclusão") << true;
    }
    void anomalia() {
        QFETCH(bool, exclusao);
        // Saving uses position 1 with no anomalies, and removal uses position 2 seeded with one.
        // Nothing is ticked.
        const QString id = registro(lote11, exclusao ? 2 : 1);
        poeAnomalias(id, exclusao ? QStringList{"HEMATOMA DIF A"} : QStringList{});
        const test::FotoRegistros foto(*db, {id}, exclusao ? "an_exc" : "an_grv");
        const int posicao = exclusao ? 2 : 1;
        campanha(QString::fromUtf8(QTest::currentDataTag()),
                 comando(
                     foto, lote11, posicao, {},
                     [exclusao](Aberta& a) {
                         // Saving asks nothing, while removal is confirmed with Yes.
                         if (!exclusao)
                             novaAnomalia(a, QStringLiteral("DIF"), QStringLiteral("A"),
                                          QStringLiteral("HEMATOMA"));
                     },
                     [this, exclusao](Aberta& a) {
                         if (exclusao) {
                             (*prompter)->answers = {ui::Answer::Yes};
                             test::filho<QToolButton>(a.janela, "b_excluiAnomalia")->click();
                         } else {
                             test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
                         }
                     }));
    }

    // An anomaly copied to, or removed from, the ticked records: one transaction per record.
    // One test function each: each runs for minutes, within the test library's time limit of a
    // function.
    void anomaliaCopiadaAosMarcados() { anomaliaEmLote(false, "cópia aos marcados"); }
    // Kept separate from the copy so each stays within the per-function time limit.
    void anomaliaRemovidaDosMarcados() { anomaliaEmLote(true, "remoção dos marcados"); }
    // Quality occurrences, on the current record or over the ticked records (a function of its
    // own, for the time limit).
    void ocorrencia_data() {
        QTest::addColumn<bool>("exclusao");
        QTest::addColumn<QList<int>>("posicoes");
        // Positions 9 and 10 are used only by these rows.
        QTest::newRow("ocorrência gravada") << false << QList<int>{9};
        QTest::newRow("ocorrência excluída") << true << QList<int>{10};
    }
    void ocorrencia() { campanhaOcorrencia(QTest::currentDataTag()); }
    void ocorrenciaEmLote_data() {
        QTest::addColumn<bool>("exclusao");
        QTest::addColumn<QList<int>>("posicoes");
        // Each lot row uses three positions not shared with any other test.
        QTest::newRow("ocorrência copiada aos marcados") << false << QList<int>{11, 12, 13};
        QTest::newRow("ocorrência removida dos marcados") << true << QList<int>{14, 15, 16};
    }
    void ocorrenciaEmLote() { campanhaOcorrencia(QTest::currentDataTag()); }
};

QTEST_MAIN(TstFalhasAnomalias)
#include "tst_falhas_anomalias.moc"
