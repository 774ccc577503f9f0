// The data module's connection and the session set-up it runs on every opening.
#include "SessionTestSupport.h"

#include "framework/SharedRoutines.h"
#include "platform/data/Query.h"
#include "platform/data/Transaction.h"
#include "session/RolePassword.h"

#include <QtTest>

#include <memory>

using namespace korbe;
using korbe::test::EnvGuard;
using korbe::test::TestDatabase;

// Qt Test runs the private slots in declaration order and each data row as a separate run. The
// case fixture creates a scratch database and a login that may not connect, and installs lib as
// the global library. init closes the connection before every run, so each test configures and
// opens it afresh and the session set-up runs again.
class TstSession : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    // Owned here but published through the global Global_Library pointer in initTestCase;
    // cleanupTestCase clears that pointer before destroying the object so it never points at freed
    // memory.
    std::unique_ptr<TGlobal_Library> lib;
    // Holds the secret files the role-password tests write with test::writeSecret; it and its
    // files go away with the fixture.
    QTemporaryDir dir;

    // A login of this test alone (roles are cluster-wide) that may hold no connection at all.
    std::string loginSemVaga() const { return db->name() + "_sem_vaga"; }

    // The error open() raises, or an empty text when it opens.
    QString openError() {
        try {
            // Any std::exception counts as a failed open, not only data::DbError, so refusals
            // raised before the server is reached are caught too.
            lib->DBXConnection.open();
        } catch (const std::exception& e) {
            // errorText gives the text the application would show, so the assertions check what
            // the user reads rather than raw server fields.
            return data::errorText(e);
        }
        // A successful open yields an empty string; callers test it with isEmpty or compare it to
        // QString().
        return {};
    }

private Q_SLOTS:
    void initTestCase() {
        db = std::make_unique<TestDatabase>("session");
        // Roles outlive a dropped database, so one left behind by an aborted run is removed first;
        // otherwise CREATE ROLE would fail.
        db->exec("DROP ROLE IF EXISTS \"" + loginSemVaga() + "\"");
        // CONNECTION LIMIT 0 makes the server refuse every connection of this login as too many
        // connections, which the first refusal row depends on.
        db->exec("CREATE ROLE \"" + loginSemVaga() + "\" LOGIN CONNECTION LIMIT 0 PASSWORD '" +
                 TestDatabase::loginPassword() + "'");
        // With CONNECT granted, the refusal for this login comes from its connection limit and not
        // from a missing privilege.
        db->exec("GRANT CONNECT ON DATABASE \"" + db->name() + "\" TO \"" + loginSemVaga() + "\"");
        lib = std::make_unique<TGlobal_Library>();
        // Set before any test opens a connection and cleared first in cleanupTestCase.
        Global_Library = lib.get();
        QVERIFY(dir.isValid());
    }

    // Runs even when initTestCase failed part way, so db may still be null here.
    void cleanupTestCase() {
        Global_Library = nullptr;
        lib.reset();
        if (db) {
            // PostgreSQL will not drop a role that still holds privileges on a database, so the
            // grant is revoked before the DROP ROLE.
            db->exec("REVOKE CONNECT ON DATABASE \"" + db->name() + "\" FROM \"" + loginSemVaga() +
                     "\"");
            db->exec("DROP ROLE \"" + loginSemVaga() + "\"");
        }
        db.reset();
    }

    // Runs before every test function and data row; a connection left open by an earlier test
    // would otherwise skip the set-up the next test checks.
    void init() { lib->DBXConnection.close(); }

    // The server refusing the connection itself: too many connections for the login, and a
    // login of the cluster without the right to connect to the business database, in the
    // system's words with the server's text after them; any other refusal in the server's words.
    void serverRefusesConnection_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("serverText");
        const QString password = QString::fromStdString(TestDatabase::loginPassword());
        // Rows with a serverText expect the system's own sentence as the exact message, with the
        // server's wording kept in the detail.
        QTest::newRow("login at its connection limit")
            << QString::fromStdString(loginSemVaga()) << password
            << QStringLiteral("O servidor recusou a conexão: número máximo de conexões atingido. "
                              "Feche outra sessão do sistema, nesta ou em outra estação, e tente "
                              "novamente.")
            << QStringLiteral("too many connections for role");
        QTest::newRow("login outside the system")
            << QStringLiteral("visitante") << password
            << QStringLiteral("Usuário VISITANTE sem acesso ao sistema")
            << QStringLiteral("permission denied for database");
        // An empty serverText sends the test down the other branch: the message only has to
        // contain the server's own sentence.
        QTest::newRow("wrong password")
            << QStringLiteral("operador") << QStringLiteral("senha-errada")
            << QStringLiteral("password authentication failed for user \"operador\"") << QString();
    }
    void serverRefusesConnection() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, serverText);
        // Points the library at the test database with default company text "1" and the row's
        // login and password.
        test::configure(*lib, *db, QStringLiteral("1"), user, password);
        try {
            lib->DBXConnection.open();
            QFAIL("the server took the connection");
        } catch (const data::DbError& e) {
            QVERIFY(!lib->DBXConnection.isOpen());
            // All three refusals are reported as SQLSTATE 08001, whatever code the server itself
            // sent.
            QCOMPARE(e.sqlState(), QStringLiteral("08001"));
            if (serverText.isEmpty()) {
                QVERIFY2(e.message().contains(message), qPrintable(e.message()));
                // Raw server parts, such as the 28P01 code or a LOCATION line, must not reach the
                // message shown.
                QVERIFY2(!e.message().contains(QLatin1String("28P01")) &&
                             !e.message().contains(QLatin1String("LOCATION")),
                         qPrintable(e.message()));
            } else {
                QCOMPARE(e.message(), message);
                QVERIFY2(e.detail().contains(serverText), qPrintable(e.detail()));
                // errorText joins the message and the server detail with one blank line between
                // them.
                QCOMPARE(data::errorText(e), message + QStringLiteral("\n\n") + e.detail());
            }
            // The password typed for the refused login must not be echoed in anything shown to the
            // user.
            QVERIFY(!data::errorText(e).contains(QLatin1String("senha-errada")));
        }
    }

    void setupRunsRoleFormatsZoneAndCompany() {
        // The second connection must stay closed both before and after opening DBXConnection; the
        // set-up only ever opens DBXConnection.
        QVERIFY(!lib->SQLconectionThreads.isOpen());
        test::configure(*lib, *db, QStringLiteral("12"));
        lib->DBXConnection.open();
        // The aliases are lower case while the checks below read them in upper case, so the test
        // relies on value() finding the field under either case.
        data::Query q(
            lib->DBXConnection,
            QStringLiteral("SELECT session_user::text AS login, current_user::text AS papel, "
                           "current_setting('TimeZone') AS zona, "
                           "current_setting('DateStyle') AS datas, "
                           "current_setting('korbe.nls_date_format', true) AS nls, "
                           "pkg_korbe.get_empresa() AS empresa"));
        q.open();
        // session_user stays the login, while current_user shows the role the set-up switched to.
        QCOMPARE(q.value("LOGIN").toString(), QStringLiteral("supervisor"));
        QCOMPARE(q.value("PAPEL").toString(), QStringLiteral("korbe_user"));
        QCOMPARE(q.value("ZONA").toString().toLatin1(), session::clientTimeZone());
        QVERIFY2(q.value("DATAS").toString().contains(QLatin1String("DMY")),
                 qPrintable(q.value("DATAS").toString()));
        // get_empresa comes back as a number, so the default text "12" is compared as 12.0.
        QCOMPARE(q.value("EMPRESA").toDouble(), 12.0);
        QVERIFY(!lib->SQLconectionThreads.isOpen());
        // The grant that enabled the role ended with the set-up's transaction.
        QCOMPARE(db->exec("SELECT pg_has_role('supervisor', 'korbe_user', 'MEMBER')"),
                 std::string("f"));
    }

    // The role the set-up takes is the one the server names for the user: read-only users get
    // the read role, and their session still reads and keeps its work list.
    void roleOfTheUser_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        // Users who may edit take korbe_user, and users without edit rights or without a staff row
        // take korbe_leitura.
        QTest::newRow("supervisor") << "supervisor"
                                    << "korbe_user";
        QTest::newRow("restrito: no insert or delete") << "restrito"
                                                       << "korbe_user";
        QTest::newRow("consulta: may not edit") << "consulta"
                                                << "korbe_leitura";
        QTest::newRow("semcadastro: no staff row") << "semcadastro"
                                                   << "korbe_leitura";
    }
    void roleOfTheUser() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        // The row's user replaces the default login; the default password is kept.
        test::configure(*lib, *db, QStringLiteral("1"), user);
        lib->DBXConnection.open();
        data::Query q(lib->DBXConnection,
                      QStringLiteral("SELECT current_user::text AS papel, (SELECT count(*) FROM "
                                     "korbe_pec.registro_abate) AS registros"));
        q.open();
        QCOMPARE(q.value("PAPEL").toString(), role);
        // A count above zero shows the chosen role can read the business table.
        QVERIFY(q.value("REGISTROS").toInt() > 0);
        q.close();
        // Clearing key 5, inserting 10 and 11, then clearing key 6 must leave exactly 2 rows under
        // key 5. This shows the work list is writable even under the read role and that clearing
        // one key leaves other keys alone.
        LimpaClausulaIn(5);
        InsereClausulaIn(5, 10);
        InsereClausulaIn(5, 11);
        LimpaClausulaIn(6);
        q.setSql(QStringLiteral("SELECT count(*) N FROM KORBE.CLAUSULA_IN WHERE CHAVE = 5"));
        q.open();
        QCOMPARE(q.value("N").toInt(), 2);
        q.close();
        LimpaClausulaIn(5);
        // The same SQL is reopened after clearing, so a count of 0 proves the clear was kept.
        q.open();
        QCOMPARE(q.value("N").toInt(), 0);
        // After the set-up, the login holds neither application role, whichever one it took.
        for (const char* granted : {"korbe_user", "korbe_leitura"})
            QCOMPARE(db->exec("SELECT pg_has_role('" + user.toStdString() + "', '" + granted +
                              "', 'MEMBER')"),
                     std::string("f"));
    }

    // A role name the set-up does not know is refused, whatever the server answers: the session
    // never takes it and stays closed.
    void unknownRoleRefused() {
        // The real function is kept under another name. The wrapper still calls it, so its grant
        // really happens, and then returns korbe_dono, a name the set-up must refuse.
        db->exec("ALTER FUNCTION korbe.habilita_papel(text) RENAME TO habilita_papel_fora");
        db->exec("CREATE FUNCTION korbe.habilita_papel(p text) RETURNS text LANGUAGE sql"
                 " BEGIN ATOMIC SELECT korbe.habilita_papel_fora(p); SELECT 'korbe_dono'; END");
        // Lets the test login call the wrapper that replaced the original function.
        db->exec("GRANT EXECUTE ON FUNCTION korbe.habilita_papel(text) TO PUBLIC");
        // The scope guard puts the original function back even when a QVERIFY returns early.
        auto repair = qScopeGuard([&] {
            db->exec("DROP FUNCTION korbe.habilita_papel(text)");
            db->exec("ALTER FUNCTION korbe.habilita_papel_fora(text) RENAME TO habilita_papel");
        });
        test::configure(*lib, *db, QStringLiteral("1"));
        const QString error = openError();
        QVERIFY2(error.contains(QStringLiteral("papel desconhecido")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("korbe_dono")), qPrintable(error));
        QVERIFY(!lib->DBXConnection.isOpen());
        // Even though the role name was refused, the grant made by the called function does not
        // outlive the failed open.
        QCOMPARE(db->exec("SELECT pg_has_role('supervisor', 'korbe_user', 'MEMBER')"),
                 std::string("f"));
    }

    void defaultCompany_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("company");
        // Only a positive whole number becomes the default company; every other text gives 0.
        QTest::newRow("12") << QStringLiteral("12") << 12;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("non-numeric") << QStringLiteral("abc") << 0;
        QTest::newRow("number and letters") << QStringLiteral("12abc") << 0;
        QTest::newRow("zero") << QStringLiteral("0") << 0;
        // Read as numbers by the locale, but never a company's code.
        QTest::newRow("nan") << QStringLiteral("nan") << 0;
        QTest::newRow("inf") << QStringLiteral("inf") << 0;
        // Surrounding spaces do not make " -inf " acceptable; the result is still 0.
        QTest::newRow("-inf") << QStringLiteral(" -inf ") << 0;
    }
    void defaultCompany() {
        QFETCH(QString, text);
        QFETCH(int, company);
        test::configure(*lib, *db, text);
        lib->DBXConnection.open();
        QCOMPARE(EmpresaSessao(), QVariant(company));
    }

    void setEmpresa_data() {
        QTest::addColumn<double>("company");
        // 3.0 and 12 are whole values, so int(company) below compares exactly: 3.0 gives
        // QVariant(3).
        QTest::newRow("3.0") << 3.0;
        QTest::newRow("12") << 12.0;
        // Zero can be set explicitly, even though as a default it means no company.
        QTest::newRow("0") << 0.0;
    }
    void setEmpresa() {
        QFETCH(double, company);
        test::configure(*lib, *db, QStringLiteral("7"));
        lib->DBXConnection.open();
        lib->SetEmpresa(company);
        QCOMPARE(EmpresaSessao(), QVariant(int(company)));
    }

    // Opening the connection again runs the set-up again: the company is "DEFAULT COMPANY"'s.
    void reconnectRestoresDefaultCompany_data() {
        QTest::addColumn<bool>("serverEndsSession");
        QTest::newRow("closed and opened") << false;
        QTest::newRow("session ended by the server") << true;
    }
    void reconnectRestoresDefaultCompany() {
        QFETCH(bool, serverEndsSession);
        test::configure(*lib, *db, QStringLiteral("12"));
        lib->DBXConnection.open();
        lib->SetEmpresa(3.0);
        QCOMPARE(EmpresaSessao(), QVariant(3));
        if (serverEndsSession) {
            // pg_terminate_backend ends the session on the server; the client only finds out on
            // its next statement.
            db->exec("SELECT pg_terminate_backend(" +
                     std::to_string(lib->DBXConnection.backendPid()) + ")");
            bool lost = false;
            try {
                EmpresaSessao();
            } catch (const data::DbError& e) {
                // connectionLost separates a dropped session from an ordinary SQL error, and only
                // that case counts here.
                lost = e.connectionLost();
            }
            QVERIFY(lost);
        } else {
            lib->DBXConnection.close();
        }
        lib->DBXConnection.open();
        // After either way of reopening, the company is the default 12 again, not the 3 set
        // earlier.
        QCOMPARE(EmpresaSessao(), QVariant(12));
    }

    // A session the server ended comes back by itself on the next statement, set up as it
    // was: the application role, the formats, and the company the host had made current.
    void lostSessionComesBackSetUp() {
        test::configure(*lib, *db, QStringLiteral("12"));
        lib->DBXConnection.open();
        lib->SetEmpresa(3.0);
        // One string holds the company, role, float digits and time zone, so a single comparison
        // covers everything the set-up restores.
        auto sessao = [this] {
            data::Query q(lib->DBXConnection,
                          QStringLiteral("SELECT concat_ws('|', pkg_korbe.get_empresa(), "
                                         "current_user, current_setting('extra_float_digits'), "
                                         "current_setting('TimeZone'))"));
            q.open();
            return q.field(0).asString();
        };
        const QString antes = sessao();
        QVERIFY(antes.startsWith(QStringLiteral("3|korbe_user|")));
        const int backend = lib->DBXConnection.backendPid();
        // The 10000 ms timeout makes the call wait until the backend has exited, so the next
        // statement is sure to meet a dead session.
        db->exec("SELECT pg_terminate_backend(" + std::to_string(backend) + ", 10000)");
        // The statement that finds the session dead still fails; the reconnection shows on the
        // statement after it.
        QVERIFY_THROWS_EXCEPTION(data::DbError, EmpresaSessao());
        // Unlike an explicit reopen, the automatic reconnection keeps company 3 instead of falling
        // back to the default 12.
        QCOMPARE(sessao(), antes);
        // A different backend pid proves a new server session really served the query.
        QVERIFY(lib->DBXConnection.backendPid() != backend);
        QCOMPARE(EmpresaSessao(), QVariant(3));
    }

    // Each step's failure ends the set-up there, with the server's message; the connection
    // stays closed and no grant of the application role is left behind.
    void failureAtEachStep_data() {
        QTest::addColumn<bool>("wrongRolePassword");
        QTest::addColumn<QStringList>("broken"); // routines renamed away for the case
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("notExpected");
        const QString role = QStringLiteral("FUNCTION korbe.habilita_papel(text)");
        const QString formats = QStringLiteral("PROCEDURE korbe.set_nls_parameters()");
        const QString company = QStringLiteral("PROCEDURE pkg_korbe.set_empresa(numeric)");
        const QString refused = QStringLiteral("Senha do papel KORBE_USER inválida");
        // The wrong role-password file makes the role step fail without renaming anything.
        QTest::newRow("role password refused") << true << QStringList() << refused << QString();
        QTest::newRow("role routine missing")
            << false << QStringList{role} << QStringLiteral("korbe.habilita_papel") << QString();
        QTest::newRow("formats routine missing")
            << false << QStringList{formats} << QStringLiteral("korbe.set_nls_parameters")
            << QString();
        QTest::newRow("company routine missing")
            << false << QStringList{company} << QStringLiteral("pkg_korbe.set_empresa")
            << QString();
        // With both the role and the formats broken, the error names the role and never the
        // formats, which shows the role step runs first.
        QTest::newRow("role refused before formats")
            << true << QStringList{formats} << refused << QStringLiteral("set_nls_parameters");
        // With the formats and the company both missing, only the formats routine is named, which
        // shows the formats step comes before the company step.
        QTest::newRow("formats before company")
            << false << QStringList{formats, company} << QStringLiteral("korbe.set_nls_parameters")
            << QStringLiteral("set_empresa");
    }
    void failureAtEachStep() {
        QFETCH(bool, wrongRolePassword);
        QFETCH(QStringList, broken);
        QFETCH(QString, expected);
        QFETCH(QString, notExpected);

        // The variable is set only for rows with a wrong role password and is restored when the
        // guard leaves scope.
        std::optional<EnvGuard> wrongFile;
        if (wrongRolePassword)
            wrongFile.emplace("KORBE_ROLE_PASSWORD_FILE",
                              QFile::encodeName(test::writeSecret(dir, QStringLiteral("errada"),
                                                                  "senha-errada\n")));
        // "PROCEDURE s.name(args)" is renamed to s.name_fora(args) and back.
        auto rename = [&](const QString& routine, bool away) {
            // Example: "PROCEDURE korbe.set_nls_parameters()" splits into kind PROCEDURE, schema
            // korbe, name set_nls_parameters and args "()". Going away, it runs ALTER PROCEDURE
            // korbe.set_nls_parameters() RENAME TO set_nls_parameters_fora.
            const QString kind = routine.section(QLatin1Char(' '), 0, 0);
            const QString signature = routine.section(QLatin1Char(' '), 1);
            const QString schema = signature.section(QLatin1Char('.'), 0, 0);
            const QString name =
                signature.section(QLatin1Char('.'), 1).section(QLatin1Char('('), 0, 0);
            // The arguments keep their parentheses and types, because ALTER identifies the routine
            // by its full signature.
            const QString args = signature.mid(signature.indexOf(QLatin1Char('(')));
            const QString from = away ? name : name + QStringLiteral("_fora");
            const QString to = away ? name + QStringLiteral("_fora") : name;
            db->exec(QStringLiteral("ALTER %1 %2.%3%4 RENAME TO %5")
                         .arg(kind, schema, from, args, to)
                         .toStdString());
        };
        for (const QString& r : broken)
            rename(r, true);
        // Renames everything back on every exit path, so later tests find the routines under their
        // real names.
        auto repair = qScopeGuard([&] {
            for (const QString& r : broken)
                rename(r, false);
        });

        test::configure(*lib, *db, QStringLiteral("12"));
        const QString error = openError();
        QVERIFY2(error.contains(expected), qPrintable(error));
        if (!notExpected.isEmpty())
            QVERIFY2(!error.contains(notExpected), qPrintable(error));
        // The wrong role password written to the file must not appear in the error shown.
        QVERIFY(!error.contains(QLatin1String("senha-errada")));
        QVERIFY(!lib->DBXConnection.isOpen());
        // No failed step may leave the login a member of korbe_user.
        QCOMPARE(db->exec("SELECT pg_has_role('supervisor', 'korbe_user', 'MEMBER')"),
                 std::string("f"));
    }

    // The role password setting: a file only its owner reads, else the environment.
    void rolePasswordSetting_data() {
        const QByteArray real = QByteArray::fromStdString(TestDatabase::rolePassword());
        // Only owner read and write; adding any group or other read bit must make the set-up
        // refuse the file.
        const auto ownerOnly = QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner);
        QTest::addColumn<bool>("useFile");
        QTest::addColumn<QByteArray>("fileText");
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QByteArray>("envValue");
        QTest::addColumn<QString>("expected"); // empty: the connection opens

        // A trailing LF, or CR LF in the next row, is stripped; otherwise the role password would
        // not match.
        QTest::newRow("file, owner only") << true << real + "\n"
                                          << int(ownerOnly) << QByteArray() << QString();
        QTest::newRow("file with CR LF") << true << real + "\r\n"
                                         << int(ownerOnly) << QByteArray() << QString();
        // The file is used and the wrong environment value is ignored, so the connection still
        // opens.
        QTest::newRow("file wins over environment")
            << true << real << int(ownerOnly) << QByteArray("senha-errada") << QString();
        // With no file set, the password comes from the environment variable.
        QTest::newRow("environment only") << false << QByteArray() << 0 << real << QString();
        QTest::newRow("file readable by group")
            << true << real << int(ownerOnly | QFile::ReadGroup) << QByteArray()
            << QStringLiteral("pode ser lido por outros usuários");
        QTest::newRow("file readable by others")
            << true << real << int(ownerOnly | QFile::ReadOther) << QByteArray()
            << QStringLiteral("pode ser lido por outros usuários");
        // An empty file is refused instead of falling back to the environment.
        QTest::newRow("empty file") << true << QByteArray() << int(ownerOnly) << QByteArray()
                                    << QStringLiteral("está vazio");
        QTest::newRow("nothing set")
            << false << QByteArray() << 0 << QByteArray()
            << QStringLiteral("Senha do papel da aplicação não configurada");
    }
    void rolePasswordSetting() {
        QFETCH(bool, useFile);
        QFETCH(QByteArray, fileText);
        QFETCH(int, permissions);
        QFETCH(QByteArray, envValue);
        QFETCH(QString, expected);
        const QByteArray real = QByteArray::fromStdString(TestDatabase::rolePassword());

        // Without a file, path stays nullopt, so the EnvGuard below leaves the variable unset for
        // this row.
        std::optional<QByteArray> path;
        if (useFile)
            path = QFile::encodeName(test::writeSecret(dir, QStringLiteral("papel"), fileText,
                                                       QFile::Permissions(permissions)));
        EnvGuard file("KORBE_ROLE_PASSWORD_FILE", path);
        // An empty envValue means the variable is unset, not set to an empty value.
        EnvGuard env("KORBE_ROLE_PASSWORD",
                     envValue.isEmpty() ? std::nullopt : std::optional<QByteArray>(envValue));
        test::configure(*lib, *db, QStringLiteral("1"));
        const QString error = openError();
        if (expected.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // Company 1 being current shows the whole set-up ran after the password was accepted.
            QCOMPARE(EmpresaSessao(), QVariant(1));
        } else {
            QVERIFY2(error.contains(expected), qPrintable(error));
            QVERIFY(!lib->DBXConnection.isOpen());
            // The real role password must never appear in an error text.
            QVERIFY(!error.contains(QString::fromUtf8(real)));
        }
    }

    // The lock wait: KORBE_LOCK_TIMEOUT seconds, 5 when it is not set; anything that is not a
    // number of seconds refuses the connection with the setting's name.
    void lockTimeoutSetting_data() {
        QTest::addColumn<QByteArray>("value"); // empty: not set
        QTest::addColumn<QString>("expected"); // lock_timeout, or the error
        // Not set gives 5 seconds, which the server reports as 5s.
        QTest::newRow("not set") << QByteArray() << "5s";
        // Spaces are trimmed and the value is read as seconds: 0.25 s becomes 250ms.
        QTest::newRow("fraction") << QByteArray(" 0.25 ") << "250ms";
        // Zero is accepted and turns the lock wait limit off.
        QTest::newRow("no limit") << QByteArray("0") << "0";
        QTest::newRow("not a number") << QByteArray("cinco") << "KORBE_LOCK_TIMEOUT";
        QTest::newRow("negative") << QByteArray("-1") << "KORBE_LOCK_TIMEOUT";
        // Only a bare number of seconds is accepted; a unit suffix is refused.
        QTest::newRow("with a unit") << QByteArray("5s") << "KORBE_LOCK_TIMEOUT";
    }
    void lockTimeoutSetting() {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        EnvGuard wait("KORBE_LOCK_TIMEOUT",
                      value.isEmpty() ? std::nullopt : std::optional<QByteArray>(value));
        test::configure(*lib, *db, QStringLiteral("1"));
        const QString error = openError();
        // Error rows are recognised by the setting name in expected; success rows hold the
        // server's lock_timeout text.
        if (expected.contains(QLatin1String("KORBE"))) {
            QVERIFY2(error.contains(expected), qPrintable(error));
            QVERIFY(!lib->DBXConnection.isOpen());
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        data::Query q(lib->DBXConnection, QStringLiteral("SELECT current_setting('lock_timeout')"));
        q.open();
        // Compares the server's display form of the value, for example 250ms.
        QCOMPARE(q.field(0).asString(), expected);
    }

    // A row another workstation holds: the statement gives up after the lock wait with the
    // system's message instead of freezing the window, and works once the row is free.
    void lockedRowGivesUp() {
        EnvGuard wait("KORBE_LOCK_TIMEOUT", QByteArray("0.3"));
        // The session runs as korbe_user after the set-up, so the table is granted to that role.
        db->exec("CREATE TABLE trava (id int PRIMARY KEY, v int); INSERT INTO trava VALUES (1, 0);"
                 "GRANT ALL ON trava TO korbe_user");
        test::configure(*lib, *db, QStringLiteral("1"));
        QCOMPARE(openError(), QString());
        // A second, admin connection takes the row lock and keeps it in an open transaction.
        data::Connection other;
        other.setServer(QString::fromStdString(db->adminConninfo()));
        other.open();
        // The row stays locked for as long as this transaction is alive.
        auto holder = std::make_unique<data::Transaction>(other);
        other.execute(QStringLiteral("SELECT * FROM trava WHERE id = 1 FOR UPDATE"));

        data::Query q(lib->DBXConnection, QStringLiteral("UPDATE trava SET v = :V WHERE id = 1"));
        q.paramByName(QStringLiteral("V")).setAsInteger(2);
        QElapsedTimer waited;
        waited.start();
        try {
            q.execSql();
            QFAIL("the row is held by another connection");
        } catch (const data::DbError& e) {
            // 55P03 is PostgreSQL's lock-not-available code, raised once lock_timeout expires.
            QCOMPARE(e.sqlState(), QStringLiteral("55P03"));
            QCOMPARE(data::errorText(e),
                     QStringLiteral("O registro está em uso por outra estação. Tente novamente."));
            // A lock timeout is not a lost session, so reconnection must not start.
            QVERIFY(!e.connectionLost());
        }
        // A wait well under 3 s shows the 0.3 s limit applied and the statement did not hang.
        QVERIFY2(waited.elapsed() < 3000, qPrintable(QString::number(waited.elapsed())));
        holder.reset(); // the other workstation lets go
        // Once the lock is released, the same query runs and reports one affected row.
        QCOMPARE(q.execSql(), 1);
        QCOMPARE(db->exec("SELECT v FROM trava"), std::string("2"));
    }

    void missingRolePasswordFile() {
        // A file variable naming a missing file is an error, not a reason to fall back to the
        // environment.
        EnvGuard file("KORBE_ROLE_PASSWORD_FILE", QFile::encodeName(dir.filePath("nao-existe")));
        test::configure(*lib, *db, QStringLiteral("1"));
        QVERIFY(openError().contains(QStringLiteral("não encontrado")));
    }
};

// The class is declared in this .cpp file, so the moc output included below must be compiled here
// for its Q_OBJECT slots to exist.
QTEST_MAIN(TstSession)
#include "tst_session.moc"
