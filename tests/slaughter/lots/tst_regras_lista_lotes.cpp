// The lot list's rules of the day-wide slaughter sequence without the window: when the
// renumbering is offered, and the renumbering and its undo on the server, on a clone of the demo
// database (see tst_lotlist.cpp for the demo days).
#include "session/SessionTestSupport.h"

#include "framework/SharedRoutines.h"
#include "platform/data/Error.h"
#include "platform/data/Query.h"
#include "slaughter/lots/RegrasListaLotes.h"

#include <QTest>

#include <memory>

using namespace korbe;
using korbe::slaughter::RegrasListaLotes;

class TstRegrasListaLotes : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db;
    std::unique_ptr<TGlobal_Library> lib;
    QDate hoje;

    QString sql(const QString& text) const {
        return QString::fromStdString(db->exec(text.toStdString()));
    }

    // The rules on the module's connection logged in as a demo user, the permission row read as
    // the lot list reads it when it shows.
    std::unique_ptr<RegrasListaLotes> regras(QObject& dono, const QString& usuario, int empresa) {
        test::configure(*lib, *db, QString::number(empresa), usuario);
        lib->DBXConnection.open();
        auto r = std::make_unique<RegrasListaLotes>(lib->DBXConnection, &dono);
        r->lePermissao(UsuarioBanco());
        return r;
    }

    // Company 2's records of the demo day numbered 1..n in lot order.
    bool empresa2EmOrdem() const {
        return sql(QStringLiteral(
                       "SELECT bool_and(x.seq = x.pos) FROM ("
                       " SELECT r.sequencia_abate seq, row_number() OVER (ORDER BY l.sequencia, "
                       "r.sequencia_abate) pos"
                       " FROM korbe_pec.registro_abate r JOIN korbe_pec.lote_abate l"
                       " ON l.id_lote_abate = r.id_lote_abate"
                       " WHERE r.codigo_empresa = 2 AND l.data = '%1') x")
                       .arg(hoje.toString(Qt::ISODate))) == QLatin1String("t");
    }

    // Company 2's history rows of the demo day written by a day-wide run ('R') or its undo ('D').
    int linhasHistorico(const char* operacao, int desfeita) const {
        return sql(QStringLiteral(
                       "SELECT count(*) FROM korbe_pec.historico_seq_registro_abate h"
                       " JOIN korbe_pec.registro_abate r USING (id_registro_abate)"
                       " JOIN korbe_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate"
                       " WHERE l.data = '%1' AND r.codigo_empresa = 2"
                       " AND h.reorganizar_sequencia = 1 AND h.operacao = '%2'"
                       " AND h.desfeita = %3")
                       .arg(hoje.toString(Qt::ISODate), QLatin1String(operacao))
                       .arg(desfeita))
            .toInt();
    }

private Q_SLOTS:
    void initTestCase() {
        db = std::make_unique<test::TestDatabase>("regras_lista_lotes");
        hoje = QDate::currentDate();
        if (sql(QStringLiteral("SELECT data FROM korbe_demo.dia_demo")) !=
            hoje.toString(Qt::ISODate))
            db->exec("SELECT korbe_demo.move_dia_demo('" +
                     hoje.toString(Qt::ISODate).toStdString() + "')");
        // CONSULTA may not edit the traceability data but is given the permission to
        // reorganize: the renumbering is still not offered to it.
        db->exec("UPDATE korbe_rh.funcionario SET permite_reorganizar_seq_abate = 1"
                 " WHERE username = 'CONSULTA'");
        lib = std::make_unique<TGlobal_Library>();
        Global_Library = lib.get();
    }

    void cleanupTestCase() {
        Global_Library = nullptr;
        lib.reset();
        db.reset();
    }

    // The renumbering is offered only with a day and a company, once the check of that day found
    // its traced slaughter finished, to a user who may edit and may reorganize; forgetting the
    // day withdraws it. Whether the day has a renumbering to undo is read from its history.
    void ofereceSequencia_data() {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<int>("empresa");
        QTest::addColumn<int>("dias");          // from the demo day
        QTest::addColumn<bool>("comEmpresa");   // a company selected
        QTest::addColumn<bool>("permitido");    // may edit the traceability data
        QTest::addColumn<bool>("terminado");    // the day's traced slaughter is over
        QTest::addColumn<bool>("oferece");      // the two commands are offered
        QTest::addColumn<bool>("reorganizado"); // the day has a renumbering to undo
        QTest::newRow("supervisor, finished day")
            << "supervisor" << 2 << 0 << true << true << true << true << false;
        QTest::newRow("supervisor, reorganized day")
            << "supervisor" << 1 << -1 << true << true << true << true << true;
        QTest::newRow("supervisor, unfinished day")
            << "supervisor" << 1 << 0 << true << true << false << false << false;
        QTest::newRow("supervisor, no company")
            << "supervisor" << 1 << -1 << false << true << true << false << false;
        QTest::newRow("operador: no reorganization")
            << "operador" << 1 << -1 << true << true << true << false << true;
        QTest::newRow("consulta: may not edit")
            << "consulta" << 2 << 0 << true << false << true << false << false;
    }

    void ofereceSequencia() {
        QFETCH(QString, usuario);
        QFETCH(int, empresa);
        QFETCH(int, dias);
        QFETCH(bool, comEmpresa);
        QFETCH(bool, permitido);
        QFETCH(bool, terminado);
        QFETCH(bool, oferece);
        QFETCH(bool, reorganizado);
        QObject dono;
        auto r = regras(dono, usuario, empresa);
        const QDate dia = hoje.addDays(dias);
        const QVariant selecionada = comEmpresa ? QVariant(double(empresa)) : QVariant();

        QCOMPARE(r->permitido(), permitido);
        QVERIFY(r->linhaPermissao().isActive());
        // Nothing is offered before the day has been checked.
        QVERIFY(!r->ofereceSequencia(dia, selecionada));
        QCOMPARE(r->verificaAbate(dia, double(empresa)), terminado);
        QCOMPARE(r->ofereceSequencia(dia, selecionada), oferece);
        QCOMPARE(r->ofereceSequencia(QDate(), selecionada), false);
        QCOMPARE(r->possuiReorganizacao(dia, selecionada), reorganizado);
        r->esqueceDia();
        QVERIFY(!r->ofereceSequencia(dia, selecionada));
    }

    // The renumbering puts company 2's records of the day in lot order with history rows of a
    // day-wide reorganization, which the day then has to undo; the undo puts the numbers back;
    // an undo with nothing left is the server's refusal, and changes nothing.
    void renumeraEDesfaz() {
        // The demo day slaughtered out of order: the first records of lots 1 and 2 swapped.
        const QString primeiro =
            QStringLiteral("SELECT r.id_registro_abate FROM korbe_pec.registro_abate r"
                           " JOIN korbe_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate"
                           " WHERE r.codigo_empresa = 2 AND l.data = '%1' AND l.sequencia = %2"
                           " ORDER BY r.sequencia_abate LIMIT 1");
        const QString a = sql(primeiro.arg(hoje.toString(Qt::ISODate)).arg(1));
        const QString b = sql(primeiro.arg(hoje.toString(Qt::ISODate)).arg(2));
        const QString seqDe = QStringLiteral(
            "SELECT sequencia_abate FROM korbe_pec.registro_abate WHERE id_registro_abate = %1");
        const QString seqA = sql(seqDe.arg(a));
        const QString seqB = sql(seqDe.arg(b));
        sql(QStringLiteral("UPDATE korbe_pec.registro_abate SET sequencia_abate = CASE"
                           " id_registro_abate WHEN %1 THEN %4 ELSE %3 END"
                           " WHERE id_registro_abate IN (%1, %2)")
                .arg(a, b, seqA, seqB));
        QVERIFY(!empresa2EmOrdem());

        QObject dono;
        auto r = regras(dono, QStringLiteral("supervisor"), 2);
        const QVariant empresa(2.0);
        QVERIFY(!r->possuiReorganizacao(hoje, empresa));

        r->reorganiza(hoje, empresa);
        QVERIFY(empresa2EmOrdem());
        const int renumerados = linhasHistorico("R", 0);
        QVERIFY(renumerados > 0);
        QCOMPARE(linhasHistorico("D", 0), 0);
        QVERIFY(r->possuiReorganizacao(hoje, empresa));

        r->desfazReorganizacao(hoje, empresa);
        QCOMPARE(sql(seqDe.arg(a)), seqB);
        QCOMPARE(sql(seqDe.arg(b)), seqA);
        QVERIFY(!empresa2EmOrdem());
        QCOMPARE(linhasHistorico("R", 0), 0);
        QCOMPARE(linhasHistorico("R", 1), renumerados);
        QCOMPARE(linhasHistorico("D", 0), renumerados);

        try {
            r->desfazReorganizacao(hoje, empresa);
            QFAIL("an undo with nothing to undo was accepted");
        } catch (const std::exception& e) {
            QCOMPARE(data::errorText(e),
                     QStringLiteral("Não há reorganização da sequência de abate a desfazer em ") +
                         hoje.toString(QStringLiteral("dd/MM/yyyy")));
        }
        QCOMPARE(sql(seqDe.arg(a)), seqB);
        QCOMPARE(linhasHistorico("D", 0), renumerados);
    }
};

QTEST_MAIN(TstRegrasListaLotes)
#include "tst_regras_lista_lotes.moc"
