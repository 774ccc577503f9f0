// Texts typed into the cells of the lot detail window reach the database as values only: an ear
// tag is stored as typed, a DIA number or a reason that matches nothing finds nothing, and no
// table changes beyond the record being posted.
#include "DetalheDemo.h"

#include "platform/data/RecordSet.h"
#include "support/TextosHostis.h"

#include <QToolButton>
#include <QtTest>

using namespace korbe;
using test::Aberta;

class TstInjecao : public QObject, private test::DetalheDemo {
    Q_OBJECT

    double lote11() { return lote(1, QStringLiteral("L.SEQUENCIA = 11")); }
    // The record of lot 11 each test changes (every row of a test on the same one).
    QString registroDoTeste(int n) { return registro(lote11(), 30 + n); }
    QString coluna(const QString& id, const QString& nome) {
        return valor(QStringLiteral("SELECT COALESCE(%2::text, '') FROM KORBE_PEC.REGISTRO_ABATE "
                                    "WHERE ID_REGISTRO_ABATE = %1")
                         .arg(id, nome));
    }
    // The database outside the record's own rows (the record, its anomalies, its weighings).
    QStringList foraDoRegistro(const QString& id) {
        const std::string cond = "id_registro_abate = " + id.toStdString();
        return tabelas(db->retrato({{"korbe_pec.registro_abate", cond},
                                    {"korbe_pec.historico_anomalia", cond},
                                    {"korbe_pec.carcaca_pesagem", cond}}));
    }
    // One line per table, so that a difference names its table.
    static QStringList tabelas(const std::string& retrato) {
        return test::std2q(retrato).split(QLatin1Char('\n'));
    }
    QString avisos() const { return (*prompter)->texts().join(QLatin1Char('|')); }

private Q_SLOTS:
    void initTestCase() { iniciaDemo("injecao"); }
    void cleanupTestCase() { encerraDemo(); }
    void init() { (*prompter)->clear(); }

    // The ear tag cell: the record keeps the text exactly as typed.
    void brinco_data() { test::linhasHostis(); }
    void brinco() {
        QFETCH(QString, texto);
        const QString id = registroDoTeste(1);
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, lote11(), id);
        const QStringList antes = foraDoRegistro(id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        rs.setFieldValue(QStringLiteral("NUMERO_BRINCO"), texto);
        try {
            rs.post();
        } catch (const std::exception& e) {
            QFAIL(qPrintable(data::errorText(e) + QLatin1Char('|') + avisos()));
        }
        QVERIFY2((*prompter)->records.isEmpty(), qPrintable(avisos()));
        QCOMPARE(coluna(id, QStringLiteral("NUMERO_BRINCO")), texto);
        QCOMPARE(foraDoRegistro(id), antes);
    }

    // The DIA cell: a number no document has leaves the record's document as it was.
    void dia_data() { test::linhasHostis(); }
    void dia() {
        QFETCH(QString, texto);
        const QString id = registroDoTeste(2);
        const QString documento = coluna(id, QStringLiteral("ID_DIA"));
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, lote11(), id);
        const QStringList antes = foraDoRegistro(id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        rs.setFieldValue(QStringLiteral("NUMERO_DIA"), texto);
        try {
            rs.post();
        } catch (const std::exception& e) {
            QFAIL(qPrintable(data::errorText(e) + QLatin1Char('|') + avisos()));
        }
        QCOMPARE(coluna(id, QStringLiteral("ID_DIA")), documento);
        QCOMPARE(foraDoRegistro(id), antes);
    }

    // The reason cell of a new anomaly: refused as unknown, and nothing changes anywhere.
    void motivo_data() { test::linhasHostis(); }
    void motivo() {
        QFETCH(QString, texto);
        const QString id = registroDoTeste(3);
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, lote11(), id);
        const QStringList antes = tabelas(db->retrato());
        test::filho<QToolButton>(a.janela, "b_adicionaAnomalia")->click();
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        QCOMPARE(rs.state(), data::RecordState::Insert);
        rs.fieldByName(QStringLiteral("PONTO_CONTROLE")).setAsString(QStringLiteral("DIF"));
        rs.fieldByName(QStringLiteral("BANDA")).setAsString(QStringLiteral("A"));
        rs.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).setAsString(texto);
        test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        QCOMPARE((*prompter)->texts(),
                 QStringList{QStringLiteral("Motivo não cadastrado ou inativo!")});
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QCOMPARE(tabelas(db->retrato()), antes);
    }
};

QTEST_MAIN(TstInjecao)
#include "tst_injecao.moc"
