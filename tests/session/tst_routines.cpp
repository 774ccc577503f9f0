// The shared one-statement routines, against a real database.
#include "SessionTestSupport.h"

#include "framework/SharedRoutines.h"
#include "platform/data/Query.h"
#include "support/DerrubaSessao.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace korbe;
using korbe::test::shiftClock;
using korbe::test::TestDatabase;

namespace {

// Runs fn and returns the error text of any std::exception it throws, or an empty string when fn
// completes. An empty result therefore means success, and exceptions not derived from
// std::exception pass through.
QString failureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return data::errorText(e);
    }
    return {};
}

} // namespace

// The shared routines take no library argument, so initTestCase publishes the module through the
// Global_Library global for the whole run, and every test uses that module's connection.
class TstRoutines : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TGlobal_Library> lib;

    // This is the same connection the routines use, so its backend pid identifies their session on
    // the server.
    data::Connection& conn() { return lib->DBXConnection; }

    // The last statement the module's session sent, as the server saw it.
    QString lastStatement() {
        // pg_stat_activity.query holds the most recent statement of that backend as the server
        // received it, read over the separate admin session. Bound parameters therefore appear as
        // $1 placeholders in the expected texts.
        return QString::fromStdString(db->exec("SELECT query FROM pg_stat_activity WHERE pid = " +
                                               std::to_string(conn().backendPid())));
    }

    // Counts rows through the module's own session, so rows the routines inserted there are
    // visible.
    int clausulaRows(int key) {
        data::Query q(conn(),
                      QStringLiteral("SELECT count(*) N FROM KORBE.CLAUSULA_IN WHERE CHAVE = :C"));
        q.paramByName(QStringLiteral("C")).setAsInteger(key);
        q.open();
        return int(q.fieldByName(QStringLiteral("N")).asInteger());
    }

private Q_SLOTS:
    void initTestCase() {
        db = std::make_unique<TestDatabase>("routines");
        // teste.lookup covers a text value, 0/1 flags and a row with null name and weight.
        // sq_teste is granted to korbe_user but sq_sem_direito is not, and teste.alvo exists only
        // so the sequence tests can check it survives.
        db->exec(R"(
            CREATE SCHEMA teste;
            GRANT USAGE ON SCHEMA teste TO korbe_user;
            CREATE TABLE teste.lookup (id numeric(10) PRIMARY KEY, nome varchar(30),
                                       ativo numeric(1), peso numeric(10,2));
            INSERT INTO teste.lookup VALUES (1, 'UM', 1, 10.5), (2, 'DOIS', 0, 20), (3, NULL, 1, NULL);
            GRANT SELECT ON teste.lookup TO korbe_user;
            CREATE SEQUENCE teste.sq_teste;
            GRANT USAGE, SELECT ON SEQUENCE teste.sq_teste TO korbe_user;
            CREATE SEQUENCE teste.sq_sem_direito;
            CREATE TABLE teste.alvo (x int);
            GRANT ALL ON teste.alvo TO korbe_user;
        )");
        lib = std::make_unique<TGlobal_Library>();
        Global_Library = lib.get();
    }

    // The global is cleared before the module is destroyed so it never points at a freed object;
    // the database goes last.
    void cleanupTestCase() {
        Global_Library = nullptr;
        lib.reset();
        db.reset();
    }

    // Several tests close the connection (notConnected, dataHoraServidor) or lose the session, so
    // each test reopens it when needed, with company "1".
    void init() {
        if (!conn().isOpen()) {
            test::configure(*lib, *db, QStringLiteral("1"));
            conn().open();
        }
    }

    // Without a connection every routine fails with the access layer's connection error;
    // ProximoValorSequencia turns it into its own text, and a value of the wrong kind is refused
    // before anything runs.
    void notConnected_data() {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("expected"); // empty: the connection error
        QTest::newRow("DataHoraServidor") << "DataHoraServidor" << QString();
        QTest::newRow("EmpresaSessao") << "EmpresaSessao" << QString();
        QTest::newRow("UsuarioBanco") << "UsuarioBanco" << QString();
        QTest::newRow("LeConfiguracao") << "LeConfiguracao" << QString();
        QTest::newRow("LookupValor") << "LookupValor" << QString();
        QTest::newRow("LimpaClausulaIn") << "LimpaClausulaIn" << QString();
        QTest::newRow("InsereClausulaIn") << "InsereClausulaIn" << QString();
        // The name is passed with blanks around it, and the expected message shows it trimmed.
        QTest::newRow("ProximoValorSequencia")
            << "ProximoValorSequencia" << QStringLiteral("Sequence teste.sq_teste não existe!");
        QTest::newRow("InsereClausulaIn of a Boolean")
            << "InsereClausulaIn bool" << QStringLiteral("Tipo de dado inválido!");
    }
    void notConnected() {
        QFETCH(QString, routine);
        QFETCH(QString, expected);
        const QMap<QString, std::function<void()>> call{
            {"DataHoraServidor", [] { DataHoraServidor(); }},
            {"EmpresaSessao", [] { EmpresaSessao(); }},
            {"UsuarioBanco", [] { UsuarioBanco(); }},
            {"LeConfiguracao", [] { LeConfiguracao(QStringLiteral("VERSAO_RASTREABILIDADE")); }},
            {"LookupValor", [] { LookupValor("teste.lookup", "NOME", "ID", 1, {}); }},
            {"LimpaClausulaIn", [] { LimpaClausulaIn(1); }},
            {"InsereClausulaIn", [] { InsereClausulaIn(1, 5); }},
            {"InsereClausulaIn bool", [] { InsereClausulaIn(1, true); }},
            {"ProximoValorSequencia",
             [] { ProximoValorSequencia(QStringLiteral(" teste.sq_teste ")); }},
        };
        conn().close();
        bool connectionError = false;
        QString text;
        try {
            // A routine name missing from the map would yield an empty std::function, whose call
            // throws std::bad_function_call and lands in the std::exception handler.
            call[routine]();
        } catch (const data::DbError& e) {
            connectionError = e.connectionLost();
            text = e.message();
        } catch (const std::exception& e) {
            text = data::errorText(e);
        }
        // An empty expected text demands a DbError flagged as connection-lost; the caught text is
        // printed if it is not.
        if (expected.isEmpty())
            QVERIFY2(connectionError, qPrintable(text));
        else
            QCOMPARE(text, expected);
    }

    // The server's clock in the session's time zone, which the set-up makes the workstation's.
    void dataHoraServidor() {
        const QDateTime local = data::wallClock(QDateTime::currentDateTime());
        const QDateTime server = DataHoraServidor();
        // Two seconds of slack cover the round trip, and the zero milliseconds show the value
        // comes in whole seconds.
        QVERIFY2(qAbs(server.secsTo(local)) <= 2, qPrintable(server.toString(Qt::ISODate)));
        QCOMPARE(server.time().msec(), 0);

        // shiftClock(300) adds five hours to the workstation's UTC offset; at UTC-03:00 the total
        // is 120 minutes and the statement sets '+02:00'. The server's clock should then read
        // about 18000 seconds ahead.
        conn().execute(shiftClock(5 * 60));
        const qint64 ahead =
            data::wallClock(QDateTime::currentDateTime()).secsTo(DataHoraServidor());
        // Closing drops the shifted time zone with the session, so init reconnects with the normal
        // zone for the next test.
        conn().close();
        QVERIFY2(qAbs(ahead - 5 * 3600) <= 2, qPrintable(QString::number(ahead)));
    }

    void empresaSessao() {
        // The company is set as a double, yet EmpresaSessao must return it as an Int.
        lib->SetEmpresa(5.0);
        const QVariant v = EmpresaSessao();
        QCOMPARE(v.metaType().id(), int(QMetaType::Int));
        QCOMPARE(v.toInt(), 5);
    }

    // The login user, not the role the session acts as; upper case as USERNAME columns hold it.
    void usuarioBanco() { QCOMPARE(UsuarioBanco(), QStringLiteral("SUPERVISOR")); }

    void leConfiguracao_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("adminSql");
        QTest::addColumn<int>("type");
        // Each row gives a column, an admin query for the true value and the metatype
        // LeConfiguracao must return. The lower-case row shows the column name is matched
        // regardless of case.
        QTest::newRow("version") << "VERSAO_RASTREABILIDADE"
                                 << "SELECT versao_rastreabilidade FROM korbe.config_korbe"
                                 << int(QMetaType::SChar);
        QTest::newRow("sequence kind")
            << "TIPO_SEQUENCIA_ABATE"
            << "SELECT tipo_sequencia_abate FROM korbe.config_korbe" << int(QMetaType::QString);
        QTest::newRow("lower case name")
            << "versao_rastreabilidade"
            << "SELECT versao_rastreabilidade FROM korbe.config_korbe" << int(QMetaType::SChar);
    }
    void leConfiguracao() {
        QFETCH(QString, column);
        QFETCH(QString, adminSql);
        QFETCH(int, type);
        const QVariant v = LeConfiguracao(column);
        QCOMPARE(v.metaType().id(), type);
        const QString expected = QString::fromStdString(db->exec(adminSql.toStdString()));
        // Text settings compare as strings and small numeric ones as integers, since exec returns
        // every value as text.
        if (type == QMetaType::QString)
            QCOMPARE(v.toString(), expected);
        else
            QCOMPARE(v.toLongLong(), expected.toLongLong());
    }

    void leConfiguracaoUnknownColumn() {
        const QString error = failureOf([] { LeConfiguracao(QStringLiteral("NAO_EXISTE")); });
        // The server's error names the column in lower case, the form an unquoted identifier takes
        // in its message.
        QVERIFY2(error.contains(QLatin1String("nao_existe")), qPrintable(error));
    }

    void leConfiguracaoEmptyTable() {
        db->exec("CREATE TABLE teste.config_guardada AS SELECT * FROM korbe.config_korbe; "
                 "DELETE FROM korbe.config_korbe");
        // The guard restores the saved rows even when a check fails, because a failed QVERIFY
        // returns from the test early.
        auto restore = qScopeGuard([&] {
            db->exec("INSERT INTO korbe.config_korbe SELECT * FROM teste.config_guardada; "
                     "DROP TABLE teste.config_guardada");
        });
        const QVariant v = LeConfiguracao(QStringLiteral("VERSAO_RASTREABILIDADE"));
        // With no configuration row the result is an invalid QVariant rather than an error.
        QVERIFY(!v.isValid());
    }

    void lookupValor_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("keyColumn");
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("sent");
        // The sent texts show identifiers upper-cased, the key bound as $1 and any condition
        // appended on its own line in parentheses. Found values come back as text, so the numeric
        // ATIVO 1 reads "1", and a null NOME gives a valid empty string, unlike the invalid result
        // for no row.
        const QString byId = QStringLiteral("SELECT NOME FROM TESTE.LOOKUP WHERE ID = $1");
        QTest::newRow("text by id")
            << "NOME"
            << "ID" << QVariant(1) << QString() << QVariant(QStringLiteral("UM")) << byId;
        QTest::newRow("number as text")
            << "ATIVO"
            << "ID" << QVariant(1.0) << QString() << QVariant(QStringLiteral("1"))
            << QStringLiteral("SELECT ATIVO FROM TESTE.LOOKUP WHERE ID = $1");
        QTest::newRow("key as text")
            << "ID"
            << "NOME" << QVariant(QStringLiteral("DOIS")) << QString()
            << QVariant(QStringLiteral("2"))
            << QStringLiteral("SELECT ID FROM TESTE.LOOKUP WHERE NOME = $1");
        QTest::newRow("no row") << "NOME"
                                << "ID" << QVariant(9) << QString() << QVariant() << byId;
        QTest::newRow("null value")
            << "NOME"
            << "ID" << QVariant(3) << QString() << QVariant(QString(QLatin1String(""))) << byId;
        QTest::newRow("condition met")
            << "NOME"
            << "ID" << QVariant(1) << "ATIVO = 1" << QVariant(QStringLiteral("UM"))
            << byId + QStringLiteral("\nAND (ATIVO = 1)");
        QTest::newRow("condition not met") << "NOME"
                                           << "ID" << QVariant(2) << "ATIVO = 1" << QVariant()
                                           << byId + QStringLiteral("\nAND (ATIVO = 1)");
    }
    void lookupValor() {
        QFETCH(QString, column);
        QFETCH(QString, keyColumn);
        QFETCH(QVariant, key);
        QFETCH(QString, condition);
        QFETCH(QVariant, expected);
        QFETCH(QString, sent);
        QVariant v;
        const QString error = failureOf([&] {
            v = LookupValor(QStringLiteral("TESTE.LOOKUP"), column, keyColumn, key, condition);
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Validity is compared first because an invalid result stands for "no row" and has no
        // value to compare.
        QCOMPARE(v.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(v.metaType().id(), int(QMetaType::QString));
            QCOMPARE(v.toString(), expected.toString());
        }
        QCOMPARE(lastStatement(), sent);
    }

    void proximoValorSequencia_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error"); // empty: two calls give consecutive values
        // Unknown names are reported trimmed but in the caller's case. A sequence without
        // privilege reads as missing, and a name holding SQL is reported verbatim as an unknown
        // sequence.
        QTest::newRow("schema and name") << "TESTE.SQ_TESTE" << QString();
        QTest::newRow("blanks around") << "  teste.sq_teste  " << QString();
        QTest::newRow("business sequence") << "KORBE_PEC.SQ_REGISTRO_ABATE" << QString();
        QTest::newRow("unknown") << "TESTE.NAO_EXISTE"
                                 << QStringLiteral("Sequence TESTE.NAO_EXISTE não existe!");
        QTest::newRow("unknown, blanks trimmed")
            << " TESTE.NAO_EXISTE " << QStringLiteral("Sequence TESTE.NAO_EXISTE não existe!");
        QTest::newRow("no privilege")
            << "teste.sq_sem_direito"
            << QStringLiteral("Sequence teste.sq_sem_direito não existe!");
        QTest::newRow("not a name")
            << "teste.sq_teste'); DROP TABLE teste.alvo; --"
            << QStringLiteral("Sequence teste.sq_teste'); DROP TABLE teste.alvo; -- não existe!");
    }
    void proximoValorSequencia() {
        QFETCH(QString, name);
        QFETCH(QString, error);
        if (error.isEmpty()) {
            const double first = ProximoValorSequencia(name);
            // Consecutive calls differ by one, so each call advances the sequence exactly once.
            QCOMPARE(ProximoValorSequencia(name), first + 1);
        } else {
            QCOMPARE(failureOf([&] { ProximoValorSequencia(name); }), error);
        }
        // After every row teste.alvo still exists ("t" is the server's text for true), so no name
        // was ever run as SQL.
        QCOMPARE(db->exec("SELECT to_regclass('teste.alvo') IS NOT NULL"), std::string("t"));
    }

    // A session the server dropped is reported as the lost connection it is, not as a missing
    // sequence; the next call connects again and gets the next value.
    void proximoValorSequenciaSessaoPerdida() {
        const QString name = QStringLiteral("teste.sq_teste");
        const double before = ProximoValorSequencia(name);
        test::DerrubaSessao derruba(conn(), *db);
        // The call after the drop must raise a connection-lost DbError carrying the standard
        // lost-connection message. The next call then reconnects and returns before + 1, so the
        // failed call used up no value.
        derruba.derrubaAgora();
        bool lost = false;
        QString message;
        try {
            ProximoValorSequencia(name);
        } catch (const data::DbError& e) {
            lost = e.connectionLost();
            message = e.message();
        } catch (const std::exception& e) {
            message = data::errorText(e);
        }
        QVERIFY2(lost, qPrintable(message));
        QCOMPARE(message, data::lostConnectionError({}, {}).message());
        QCOMPARE(ProximoValorSequencia(name), before + 1);
    }

    void insereClausulaIn_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        // Numbers of every accepted width land in NUMERO, dates in DATA (a bare date at midnight)
        // and text or byte arrays in CARACTER. The accented text checks that encoding survives the
        // round trip.
        QTest::newRow("16-bit integer") << QVariant::fromValue(short(5)) << "NUMERO"
                                        << "5";
        QTest::newRow("32-bit integer") << QVariant(-7) << "NUMERO"
                                        << "-7";
        QTest::newRow("single") << QVariant(1.5f) << "NUMERO"
                                << "1.5";
        QTest::newRow("double") << QVariant(2.25) << "NUMERO"
                                << "2.25";
        QTest::newRow("unsigned byte") << QVariant::fromValue(uchar(200)) << "NUMERO"
                                       << "200";
        QTest::newRow("signed byte (small numeric field)")
            << QVariant::fromValue(qint8(-3)) << "NUMERO"
            << "-3";
        QTest::newRow("date") << QVariant(QDate(2024, 3, 1)) << "DATA"
                              << "2024-03-01 00:00:00";
        QTest::newRow("date-time")
            << QVariant(QDateTime(QDate(2024, 3, 1), QTime(13, 45, 10))) << "DATA"
            << "2024-03-01 13:45:10";
        QTest::newRow("text") << QVariant(QStringLiteral("Lote ação 1")) << "CARACTER"
                              << "Lote ação 1";
        QTest::newRow("8-bit text") << QVariant(QByteArray("abc")) << "CARACTER"
                                    << "abc";
    }
    void insereClausulaIn() {
        QFETCH(QVariant, value);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        // Clearing key 7 first makes the single-row check hold whatever earlier rows used that
        // key.
        LimpaClausulaIn(7);
        InsereClausulaIn(7, value);
        // NUMERO is read as text and DATA formatted to the second, so the comparisons depend on
        // neither client formatting nor type conversion.
        data::Query q(conn(), QStringLiteral("SELECT NUMERO::text N, "
                                             "to_char(DATA, 'YYYY-MM-DD HH24:MI:SS') D, "
                                             "CARACTER C FROM KORBE.CLAUSULA_IN WHERE CHAVE = 7"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        const QMap<QString, QString> fieldOf{{"NUMERO", "N"}, {"DATA", "D"}, {"CARACTER", "C"}};
        // Only the column matching the value's type may be filled; the other two must stay null.
        for (auto it = fieldOf.cbegin(); it != fieldOf.cend(); ++it) {
            const QVariant v = q.value(it.value());
            if (it.key() == column)
                QCOMPARE(v.toString(), stored);
            else
                QVERIFY2(v.isNull(), qPrintable(it.key()));
        }
    }

    void insereClausulaInInvalid_data() {
        QTest::addColumn<QVariant>("value");
        // 64-bit and unsigned 16-, 32- and 64-bit integers are refused, though the unsigned byte
        // above is accepted. Null, typed-null, character and list values are refused as well.
        QTest::newRow("Boolean") << QVariant(true);
        QTest::newRow("64-bit integer") << QVariant(qlonglong(5));
        QTest::newRow("unsigned 64-bit") << QVariant(qulonglong(5));
        QTest::newRow("unsigned 16-bit") << QVariant::fromValue(ushort(5));
        QTest::newRow("unsigned 32-bit") << QVariant(5u);
        QTest::newRow("null") << QVariant();
        QTest::newRow("typed null") << QVariant(QMetaType::fromType<int>());
        QTest::newRow("character") << QVariant(QChar(u'x'));
        QTest::newRow("list") << QVariant(QStringList{"a"});
    }
    void insereClausulaInInvalid() {
        QFETCH(QVariant, value);
        LimpaClausulaIn(8);
        // A valid row is stored first, so the final count of 1 shows a refused value neither adds
        // a row nor removes the existing one.
        InsereClausulaIn(8, 1);
        QCOMPARE(failureOf([&] { InsereClausulaIn(8, value); }),
                 QStringLiteral("Tipo de dado inválido!"));
        QCOMPARE(clausulaRows(8), 1);
    }

    void limpaClausulaIn() {
        LimpaClausulaIn(1);
        LimpaClausulaIn(2);
        InsereClausulaIn(1, 10);
        InsereClausulaIn(1, 11);
        InsereClausulaIn(2, 20);
        QCOMPARE(clausulaRows(1), 2);
        LimpaClausulaIn(1);
        // The routine sends a procedure call with the key bound as $1, and only key 1's rows go;
        // key 2 keeps its row.
        QCOMPARE(lastStatement(), QStringLiteral("CALL KORBE.LIMPA_CLAUSULA_IN($1)"));
        QCOMPARE(clausulaRows(1), 0);
        QCOMPARE(clausulaRows(2), 1);
    }
};

QTEST_MAIN(TstRoutines)
#include "tst_routines.moc"
