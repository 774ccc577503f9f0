// The connection parameter text, its code page, and the clock comparison of the lot list export.
#include "module/AnsiText.h"
#include "module/ClockCheck.h"
#include "module/ConnectionParams.h"

#include <QtTest>

using namespace korbe::module;

// Each pair of slots follows the QtTest data-driven pattern: the _data slot declares named columns
// and adds rows, and the slot of the same name without the suffix runs once per row. That slot
// fetches its inputs with QFETCH and checks the result against the column of the same name with
// QTEST.
class TstModuleRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows pin down how parseConnectionParams reads the text. Lines may end in CR LF, LF or
    // CR, in any mix. Entry names match in any case, and an entry that is absent leaves its field
    // empty.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("company");

        QTest::newRow("CR LF") << "SERVER NAME=korbe\r\nUSER "
                                  "NAME=supervisor\r\nPASSWORD=s3nha\r\nDEFAULT COMPANY=12\r\n"
                               << "korbe"
                               << "supervisor"
                               << "s3nha"
                               << "12";
        QTest::newRow("LF")
            << "SERVER NAME=korbe\nUSER NAME=supervisor\nPASSWORD=s3nha\nDEFAULT COMPANY=12"
            << "korbe"
            << "supervisor"
            << "s3nha"
            << "12";
        QTest::newRow("CR")
            << "SERVER NAME=korbe\rUSER NAME=supervisor\rPASSWORD=s3nha\rDEFAULT COMPANY=12"
            << "korbe"
            << "supervisor"
            << "s3nha"
            << "12";
        QTest::newRow("mixed line ends")
            << "SERVER NAME=korbe\r\nUSER NAME=supervisor\rPASSWORD=s3nha\nDEFAULT COMPANY=12"
            << "korbe"
            << "supervisor"
            << "s3nha"
            << "12";
        QTest::newRow("lower case names")
            << "server name=korbe\r\nuser name=op\r\npassword=x\r\ndefault company=3"
            << "korbe"
            << "op"
            << "x"
            << "3";
        QTest::newRow("mixed case names")
            << "Server Name=korbe\r\nUser Name=op\r\nPassWord=x\r\nDefault Company=3"
            << "korbe"
            << "op"
            << "x"
            << "3";
        // Only the first '=' separates name from value, so later ones stay in the value:
        // "PASSWORD=a=b=" gives the password "a=b=".
        QTest::newRow("'=' inside values")
            << "SERVER NAME=host=/tmp port=5432 dbname=korbe\r\nPASSWORD=a=b=\r\n"
            << "host=/tmp port=5432 dbname=korbe"
            << ""
            << "a=b="
            << "";
        // Each field the text does not name stays an empty string, rather than making the parse
        // fail.
        QTest::newRow("missing entries") << "USER NAME=op"
                                         << ""
                                         << "op"
                                         << ""
                                         << "";
        QTest::newRow("empty text") << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "";
        // A line without '=' such as the bare "SERVER NAME" is skipped, and it does not stop the
        // later "SERVER NAME=korbe" from setting the server. Unknown names such as HOST and
        // LANGUAGE are ignored.
        QTest::newRow("other names, lines without '=', blank lines")
            << "\r\nHOST=x\r\nSERVER NAME\r\nSERVER NAME=korbe\r\n\r\nLANGUAGE=pt\r\n"
            << "korbe"
            << ""
            << ""
            << "";
        // When a name repeats in a different case, the first value is kept, so the user is "um"
        // and not "dois".
        QTest::newRow("first entry of a name counts") << "USER NAME=um\r\nuser name=dois"
                                                      << ""
                                                      << "um"
                                                      << ""
                                                      << "";
        // Nothing is trimmed. "USER NAME " with its trailing blank is not the name USER NAME, so
        // the user stays empty, and the password keeps its blank at each end.
        QTest::newRow("blanks are part of names and values")
            << "USER NAME = op\r\nPASSWORD= com espaço \r\nDEFAULT COMPANY=abc"
            << ""
            << ""
            << " com espaço "
            << "abc";
        QTest::newRow("empty value") << "PASSWORD=\r\nDEFAULT COMPANY="
                                     << ""
                                     << ""
                                     << ""
                                     << "";
    }
    // The whole text goes through one call, and all four fields are compared for every row. A row
    // therefore also checks that the other entries did not leak into the wrong field.
    void parse() {
        QFETCH(QString, text);
        const ConnectionParams p = parseConnectionParams(text);
        QTEST(p.server, "server");
        QTEST(p.user, "user");
        QTEST(p.password, "password");
        QTEST(p.company, "company");
    }

    // The text must name the server and the user; a local socket is named in the server text.
    void refusal_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("refusal");
        const QString noServer = QStringLiteral("Servidor do banco de dados não informado: o "
                                                "parâmetro \"SERVER NAME\" do texto de conexão "
                                                "está vazio.");
        const QString noUser = QStringLiteral("Usuário do banco de dados não informado: o "
                                              "parâmetro \"USER NAME\" do texto de conexão está "
                                              "vazio.");
        // A null QString in the refusal column means the parameters are accepted. A service name,
        // a conninfo naming a socket directory and a URI all pass as long as the server text is
        // not blank.
        QTest::newRow("service name") << "korbe"
                                      << "supervisor" << QString();
        QTest::newRow("local socket") << "host=/var/run/postgresql dbname=korbe"
                                      << "supervisor" << QString();
        QTest::newRow("URI") << "postgresql://db.local/korbe"
                             << "op" << QString();
        QTest::newRow("empty server") << ""
                                      << "supervisor" << noServer;
        // Whitespace alone, a tab included, counts as an empty server.
        QTest::newRow("blank server") << " \t"
                                      << "supervisor" << noServer;
        QTest::newRow("empty user") << "korbe"
                                    << "" << noUser;
        QTest::newRow("blank user") << "korbe"
                                    << "  " << noUser;
        // Only the server message is expected when both are missing, so the server is checked
        // before the user.
        QTest::newRow("both empty: the server first") << ""
                                                      << "" << noServer;
    }
    // The parameters are filled in directly instead of parsed, so each row varies only the server
    // and the user. The password is always set and so takes no part in the result.
    void refusal() {
        QFETCH(QString, server);
        QFETCH(QString, user);
        ConnectionParams p;
        p.server = server;
        p.user = user;
        p.password = QStringLiteral("s3nha");
        QTEST(connectionParamsRefusal(p), "refusal");
    }

    void codePage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("PASSWORD=abc") << QByteArray("WINDOWS-1252")
                               << QStringLiteral("PASSWORD=abc");
        QTest::newRow("accents") << QByteArray("PASSWORD=S\xE3o Jo\xE3o")
                                 << QByteArray("WINDOWS-1252")
                                 << QStringLiteral("PASSWORD=São João");
        QTest::newRow("euro and quotes") << QByteArray("\x80 \x93x\x94")
                                         << QByteArray("WINDOWS-1252") << QStringLiteral("€ “x”");
        // 0x81 has no character in Windows-1252, so the expected text has U+FFFD in its place
        // rather than a dropped byte or an error.
        QTest::newRow("byte undefined in 1252")
            << QByteArray("a\x81z") << QByteArray("WINDOWS-1252") << QStringLiteral("a\uFFFDz");
        // The code page is an argument to fromAnsi, so the same byte decodes under another table;
        // this row reads it as ISO-8859-15.
        QTest::newRow("other code page")
            << QByteArray("\xE3") << QByteArray("ISO-8859-15") << QStringLiteral("ã");
    }
    void codePage() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, codePage);
        QTEST(fromAnsi(bytes, codePage), "text");
    }

    // The code page comes from a process environment variable. When it is unset, ansiCodePage
    // answers WINDOWS-1252; when it is set, the name is returned as given, with no check. The
    // final unset keeps the setting from reaching the slots that run after this one in the same
    // process.
    void codePageSetting() {
        qunsetenv("KORBE_ANSI_CODEPAGE");
        QCOMPARE(ansiCodePage(), QByteArray("WINDOWS-1252"));
        qputenv("KORBE_ANSI_CODEPAGE", "ISO-8859-1");
        QCOMPARE(ansiCodePage(), QByteArray("ISO-8859-1"));
        qputenv("KORBE_ANSI_CODEPAGE", "NAO-EXISTE");
        // The one-argument fromAnsi takes the configured code page. An unknown name is only
        // rejected at conversion time, as a std::runtime_error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, fromAnsi("x"));
        qunsetenv("KORBE_ANSI_CODEPAGE");
    }

    // More than three hours either way; exactly three passes.
    void clocks_data() {
        QTest::addColumn<qint64>("serverAheadMs");
        QTest::addColumn<bool>("differ");
        // One minute in milliseconds. 180 * minute is 10,800,000 ms, the three-hour limit, which
        // must still count as the same.
        const qint64 minute = 60 * 1000;
        QTest::newRow("same") << qint64(0) << false;
        QTest::newRow("2 h 59 min ahead") << 179 * minute << false;
        QTest::newRow("2 h 59 min behind") << -179 * minute << false;
        QTest::newRow("exactly 3 h ahead") << 180 * minute << false;
        QTest::newRow("exactly 3 h behind") << -180 * minute << false;
        // One millisecond past the limit in either direction already counts as different. The test
        // therefore needs a strict greater-than on the size of the difference, with no rounding to
        // seconds or minutes.
        QTest::newRow("3 h and 1 ms ahead") << 180 * minute + 1 << true;
        QTest::newRow("3 h and 1 ms behind") << -180 * minute - 1 << true;
        QTest::newRow("3 h 01 min ahead") << 181 * minute << true;
        QTest::newRow("3 h 01 min behind") << -181 * minute << true;
        QTest::newRow("5 h behind") << -300 * minute << true;
    }
    // The server time is the fixed local instant moved by the row's offset, so the result depends
    // only on the difference. The first argument of clocksDiffer is the server clock and the
    // second the local one. The local time lies half an hour before midnight, so offsets of a few
    // hours cross into another day and must be compared as full date-times.
    void clocks() {
        QFETCH(qint64, serverAheadMs);
        QFETCH(bool, differ);
        const QDateTime local(QDate(2024, 3, 1), QTime(23, 30, 15, 250), Qt::UTC);
        QCOMPARE(clocksDiffer(local.addMSecs(serverAheadMs), local), differ);
    }
};

QTEST_GUILESS_MAIN(TstModuleRules)
#include "tst_module_rules.moc"
