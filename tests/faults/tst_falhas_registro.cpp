// Lost connections in the record commands of the lot detail window: the record post, the
// deletion of the ticked records and the sequence moves, with the server session ended before
// each statement of a command in turn (see CampanhaFalhas.h); and the server gone altogether.
#include "FalhasDetalhe.h"

#include "platform/data/RecordSet.h"
#include "platform/ui/Guard.h"

#include <QToolButton>
#include <QtTest>

using namespace korbe;
using test::Aberta;

class TstFalhasRegistro : public QObject, private test::FalhasDetalhe {
    Q_OBJECT

    // The whole command is one unit: all of its records change together or none does.
    static test::ComandoSobFalha inteiro(test::ComandoSobFalha c) {
        c.retrato = [r = c.retrato] { return QStringList{r().join(QLatin1Char('\n'))}; };
        return c;
    }

private Q_SLOTS:
    void initTestCase() { iniciaFalhas("falhas_registro"); }
    void cleanupTestCase() { encerraFalhas(); }

    // The post of a destination change on both bands: the record with its anomaly, weighing and
    // classification statements, one transaction.
    void postagem() {
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, 40);
        sql(QStringLiteral("INSERT INTO KORBE_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, "
                           "ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_TIPIFICACAO_GADO, "
                           "ID_TIPIFICACAO_GADO_B) SELECT 96001, ID_REGISTRO_ABATE, "
                           "CODIGO_EMPRESA, 3, 3 FROM KORBE_PEC.REGISTRO_ABATE WHERE "
                           "ID_REGISTRO_ABATE = %1;"
                           "UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = 96001, "
                           "ID_ESPECIE = 1, ID_IDADE = 2 WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        poeAnomalias(id, {});
        const test::FotoRegistros foto(*db, {id}, "postagem");
        campanha(QStringLiteral("gravação do registro"),
                 comando(
                     foto, idLote, 40, {},
                     [](Aberta& a) {
                         data::RecordSet& rs = a.janela->Dados().cds_Brincos();
                         rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO"), 6);
                         rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO_B"), 5);
                     },
                     [](Aberta& a) { a.janela->Dados().cds_Brincos().post(); }));
    }

    // The ticked records deleted: the work-table rows and the deletion, one transaction.
    void exclusaoMarcados() {
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 12"));
        const test::FotoRegistros foto(*db, {registro(idLote, 2), registro(idLote, 5)}, "exclusao");
        campanha(QStringLiteral("exclusão dos marcados"),
                 inteiro(comando(
                     foto, idLote, 1, {2, 5}, [](Aberta&) {},
                     [this](Aberta& a) {
                         (*prompter)->answers = {ui::Answer::Yes};
                         test::filho<QToolButton>(a.janela, "b_Exclui")->click();
                     })));
    }

    // Advance and delay: one procedure that commits by itself.
    void movimento_data() {
        QTest::addColumn<bool>("adianta");
        QTest::newRow("adianta a sequência") << true;
        QTest::newRow("retarda a sequência") << false;
    }
    void movimento() {
        QFETCH(bool, adianta);
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 9"));
        const test::FotoRegistros foto(
            *db, {registro(idLote, 10), registro(idLote, 11), registro(idLote, 12)},
            adianta ? "adianta" : "retarda");
        campanha(QString::fromUtf8(QTest::currentDataTag()),
                 inteiro(comando(
                     foto, idLote, 11, {}, [](Aberta&) {},
                     [adianta](Aberta& a) {
                         (adianta ? test::filho<QToolButton>(a.janela, "b_AdiantaSeq")
                                  : test::filho<QToolButton>(a.janela, "b_RetardaSeq"))
                             ->click();
                     })));
    }

    // The server gone: the command that finds the session lost says so, the ones after it say
    // that the connection cannot be made again; nothing is written, nothing crashes; once the
    // server is back the next command runs on a new session set up as before.
    void servidorFora() {
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 10"));
        const QString id = registro(idLote, 8);
        poeAnomalias(id, {});
        const test::FotoRegistros foto(*db, {id}, "servidor_fora");
        janela = abreEm(QStringLiteral("supervisor"), 1, idLote, id);
        const QString sessao = test::estadoSessao(conn());
        const QString servidor = conn().server();
        data::RecordSet& rs = janela->janela->Dados().cds_Brincos();
        const QString antes = foto.retrato().join(QLatin1Char('\n'));
        auto posta = [&] {
            (*prompter)->clear();
            rs.setFieldValue(QStringLiteral("SEXO"),
                             rs.fieldByName("SEXO").asString() == QLatin1String("M") ? "F" : "M");
            return ui::guarded([&] { rs.post(); });
        };
        // The server stops answering on its address (nothing listens on port 1).
        conn().setServer(servidor + QStringLiteral(" port=1"));
        injetor->derrubaAgora();
        QVERIFY(!posta());
        QVERIFY2(test::avisouConexaoPerdida(**prompter),
                 qPrintable((*prompter)->texts().join('|')));
        for (int vez = 0; vez < 2; ++vez) {
            if (rs.isEditing())
                rs.cancel();
            QVERIFY(!posta());
            QCOMPARE((*prompter)->records.size(), 1);
            QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::Error);
            QVERIFY2((*prompter)->records.first().text.startsWith(
                         QStringLiteral("A conexão com o banco de dados foi perdida e não foi "
                                        "possível restabelecê-la.")),
                     qPrintable((*prompter)->records.first().text));
            QVERIFY(!conn().isOpen());
        }
        QCOMPARE(foto.retrato().join(QLatin1Char('\n')), antes);

        // The server is back.
        conn().setServer(servidor);
        if (rs.isEditing())
            rs.cancel();
        QVERIFY2(posta(), qPrintable((*prompter)->texts().join('|')));
        QVERIFY(conn().isOpen());
        QCOMPARE(test::estadoSessao(conn()), sessao);
        QVERIFY(foto.retrato().join(QLatin1Char('\n')) != antes);
        janela.reset();
    }
};

QTEST_MAIN(TstFalhasRegistro)
#include "tst_falhas_registro.moc"
