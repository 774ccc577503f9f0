// The exports called in this process, in the host's order, against a real database; windows
// offscreen, messages and modal shows through the scripted prompter.
#include "framework/SharedRoutines.h"
#include "module/Exports.h"
#include "module/Module.h"
#include "platform/data/Error.h"
#include "platform/data/Field.h"
#include "session/GlobalLibrary.h"
#include "session/SessionTestSupport.h"
#include "support/DerrubaSessao.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <libpq-fe.h>

#include <memory>

using namespace korbe;
using korbe::test::ScopedPrompter;
using korbe::test::shiftClock;
using korbe::test::TestDatabase;

namespace {

// Window title the lot list must carry; the modal test reads it from the shown dialog and the
// non-modal test from the kept window.
const QString Caption = QStringLiteral("Consulta de Rastreabilidade");
// Prompt text compared against prompter->texts(): no test may see it while the window opens, and
// the refused modal case must show exactly this text.
const QString ClockWarning =
    QStringLiteral("Data/hora do servidor é muito diferente do computador local.");

// Reads the module's last error as UTF-8; each test calls it right after an export, and an empty
// string means that call succeeded.
QString lastError() {
    return QString::fromUtf8(KorbeLastError());
}

// Adds the bool comparison as 0 or 1 for each top-level widget named "TF_ManutencaoBrincos"; tests
// expect 0 after each modal call, which shows the window was destroyed and not only hidden.
int lotListsAlive() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->objectName() == QLatin1String("TF_ManutencaoBrincos");
    return n;
}

} // namespace

// QtTest runs the private slots in declaration order against one database, and later slots depend
// on earlier ones: nonModal leaves windows open that libExit then expects to be released, and
// after libExit the module no longer works.
class TstModule : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;

    // Puts CR LF after each entry; for example params("12") yields SERVER NAME, USER
    // NAME=supervisor, PASSWORD and DEFAULT COMPANY=12. A null company drops the DEFAULT COMPANY
    // line, and a null password takes the test login password, while any non-null password, even a
    // wrong one, is passed as given.
    QByteArray params(const QByteArray& company, const QByteArray& password = {}) const {
        QByteArray text =
            "SERVER NAME=" + QByteArray::fromStdString(db->serverConninfo()) +
            "\r\nUSER NAME=supervisor\r\nPASSWORD=" +
            (password.isNull() ? QByteArray::fromStdString(TestDatabase::loginPassword())
                               : password);
        if (!company.isNull())
            text += "\r\nDEFAULT COMPANY=" + company;
        return text + "\r\n";
    }

    // Connects as the host would, with default company 1; QCOMPARE here returns only from this
    // helper, but the calling test is already recorded as failed.
    void connectModule(const QByteArray& company = "1") {
        DBSyncXE(0, 0, params(company).constData());
        QCOMPARE(lastError(), QString());
    }

private Q_SLOTS:
    void initTestCase() {
        // One database, named "module", serves every slot.
        db = std::make_unique<TestDatabase>("module");
        module::load(); // what the library's initialisation does when the host loads it
        QVERIFY(Global_Library);
        QCOMPARE(Global_Library->objectName(), QStringLiteral("Global_Library"));
        // The short date format after loading must be dd/MM/yyyy.
        QCOMPARE(shortDateFormat(), QStringLiteral("dd/MM/yyyy"));
    }

    // Before DBSyncXE there is no connection: the modal call fails with the connection error
    // and releases its window.
    void beforeConnecting() {
        ScopedPrompter prompter;
        // Second argument 1 asks for the modal window; with no connection yet the error must be
        // set, no modal show counted and no lot list left alive.
        Ex_F_ManutencaoBrincos(0, 1);
        QVERIFY(!lastError().isEmpty());
        QCOMPARE(prompter->modalCount, 0);
        QCOMPARE(lotListsAlive(), 0);
    }

    void dbSyncXE_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("company");
        const QByteArray server = QByteArray::fromStdString(db->serverConninfo());
        const QByteArray password = QByteArray::fromStdString(TestDatabase::loginPassword());
        // Each row gives a connection text and the company EmpresaSessao must report afterwards;
        // CR LF, LF alone, CR alone and lower-case names must all be parsed.
        QTest::newRow("CR LF, company 12") << params("12") << 12;
        QTest::newRow("LF only") << "SERVER NAME=" + server +
                                        "\nUSER NAME=supervisor\nPASSWORD=" + password +
                                        "\nDEFAULT COMPANY=5"
                                 << 5;
        QTest::newRow("CR only") << "SERVER NAME=" + server +
                                        "\rUSER NAME=supervisor\rPASSWORD=" + password +
                                        "\rDEFAULT COMPANY=7"
                                 << 7;
        QTest::newRow("lower case names")
            << "server name=" + server + "\r\nuser name=supervisor\r\npassword=" + password +
                   "\r\ndefault company=4"
            << 4;
        // Without DEFAULT COMPANY, or with a non-numeric value, the connection still succeeds and
        // the company is 0.
        QTest::newRow("no DEFAULT COMPANY") << params(QByteArray()) << 0;
        QTest::newRow("non-numeric company") << params("abc") << 0;
    }
    void dbSyncXE() {
        QFETCH(QByteArray, text);
        QFETCH(int, company);
        // The two integer arguments stay 0 in every call; only the text varies.
        DBSyncXE(0, 0, text.constData());
        QCOMPARE(lastError(), QString());
        QCOMPARE(EmpresaSessao(), QVariant(company));
    }

    // Called again while connected, DBSyncXE connects anew with the new values.
    void dbSyncXEAgainReconnects() {
        connectModule("12");
        // A different server process id after the second call shows a new session was opened and
        // the old one was not reused.
        const int backend = Global_Library->DBXConnection.backendPid();
        // Set between the two connections so the test can show the new text's company (5) replaces
        // this one (3).
        SetEmpresa(3.0);
        connectModule("5");
        QVERIFY(Global_Library->DBXConnection.backendPid() != backend);
        QCOMPARE(EmpresaSessao(), QVariant(5));
    }

    void dbSyncXEFailure_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("wrongRolePassword");
        // The first row sends a wrong login password in the text; the second keeps the right login
        // password (null makes params use it) and points the role password file at a wrong one.
        QTest::newRow("wrong login password") << QByteArray("senha-errada") << false;
        QTest::newRow("wrong role password") << QByteArray() << true;
    }
    void dbSyncXEFailure() {
        QFETCH(QByteArray, password);
        QFETCH(bool, wrongRolePassword);

        QString expected;
        QTemporaryDir dir;
        // The variable is restored on scope exit even if a QVERIFY returns early, so later slots
        // connect with the normal role password.
        const QByteArray oldRoleFile = qgetenv("KORBE_ROLE_PASSWORD_FILE");
        auto restore = qScopeGuard([&] { qputenv("KORBE_ROLE_PASSWORD_FILE", oldRoleFile); });
        if (wrongRolePassword) {
            QFile f(dir.filePath(QStringLiteral("papel")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("senha-errada\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            // With this file in place the expected error is the module's own message about the
            // KORBE_USER role password.
            qputenv("KORBE_ROLE_PASSWORD_FILE", QFile::encodeName(f.fileName()));
            expected = QStringLiteral("Senha do papel KORBE_USER inválida");
        } else {
            // What the server answers this login, asked directly.
            const QByteArray server = QByteArray::fromStdString(db->serverConninfo());
            const char* keys[] = {"dbname", "user", "password", nullptr};
            const char* values[] = {server.constData(), "supervisor", password.constData(),
                                    nullptr};
            // Asks the server directly with the same credentials; expand_dbname 1 lets the
            // conninfo in "dbname" supply its own keys, and the trimmed libpq message is what the
            // module must report.
            PGconn* c = PQconnectdbParams(keys, values, 1);
            QVERIFY(PQstatus(c) != CONNECTION_OK);
            expected = QString::fromUtf8(PQerrorMessage(c)).trimmed();
            PQfinish(c);
        }

        DBSyncXE(0, 0, params("1", password).constData());
        QCOMPARE(lastError(), expected);
        // In either row the reported error must not contain the password text.
        QVERIFY(!lastError().contains(QLatin1String("senha-errada")));
        // After a failed connection the module's connection is left closed.
        QVERIFY(!Global_Library->DBXConnection.isOpen());
    }

    // The parameter text alone says where and as whom the module connects: an empty server or
    // user is refused (libpq would take them from the workstation: PGHOST, PGUSER, the system's
    // user), and a connection open before is left closed, as after any refused connection.
    void dbSyncXERefusesEmptyServerOrUser_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        const QByteArray server = QByteArray::fromStdString(db->serverConninfo());
        const QByteArray password = QByteArray::fromStdString(TestDatabase::loginPassword());
        const QString noServer = QStringLiteral("Servidor do banco de dados não informado: o "
                                                "parâmetro \"SERVER NAME\" do texto de conexão "
                                                "está vazio.");
        const QString noUser = QStringLiteral("Usuário do banco de dados não informado: o "
                                              "parâmetro \"USER NAME\" do texto de conexão está "
                                              "vazio.");
        QTest::newRow("no USER NAME")
            << "SERVER NAME=" + server + "\r\nPASSWORD=" + password + "\r\nDEFAULT COMPANY=1\r\n"
            << noUser;
        QTest::newRow("blank USER NAME")
            << "SERVER NAME=" + server + "\r\nUSER NAME= \r\nPASSWORD=" + password + "\r\n"
            << noUser;
        QTest::newRow("no SERVER NAME")
            << "USER NAME=supervisor\r\nPASSWORD=" + password + "\r\nDEFAULT COMPANY=1\r\n"
            << noServer;
    }
    void dbSyncXERefusesEmptyServerOrUser() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        // A good connection first, so the check after the refused text shows an open connection
        // was closed, not just never opened.
        connectModule();
        QVERIFY(Global_Library->DBXConnection.isOpen());
        DBSyncXE(0, 0, text.constData());
        QCOMPARE(lastError(), error);
        QVERIFY(!Global_Library->DBXConnection.isOpen());
        // The module works again with a complete text.
        connectModule();
        // The complete text from connectModule sets company 1 again.
        QCOMPARE(EmpresaSessao(), QVariant(1));
    }

    void setEmpresa() {
        connectModule("1");
        // The double 3.0 comes back from EmpresaSessao as the integer 3.
        SetEmpresa(3.0);
        QCOMPARE(lastError(), QString());
        QCOMPARE(EmpresaSessao(), QVariant(3));
    }

    // The modal lot list opens only while the clocks are at most three hours apart; in both
    // cases the window is released before the call returns.
    void modalClockCheck_data() {
        QTest::addColumn<int>("serverAheadMinutes");
        QTest::addColumn<bool>("opens");
        // 179 minutes either way is inside the three-hour limit and 181 is outside it, so the
        // boundary is tested from both sides.
        QTest::newRow("2 h 59 min ahead") << 179 << true;
        QTest::newRow("2 h 59 min behind") << -179 << true;
        QTest::newRow("3 h 01 min ahead") << 181 << false;
        QTest::newRow("3 h 01 min behind") << -181 << false;
    }
    void modalClockCheck() {
        QFETCH(int, serverAheadMinutes);
        QFETCH(bool, opens);
        connectModule();
        // Moves the server clock by the row's minutes for this session.
        Global_Library->DBXConnection.execute(shiftClock(serverAheadMinutes));
        // For 179 minutes ahead this is about 10740 seconds; the 2-second tolerance covers the
        // time between the local and server reads.
        const qint64 ahead =
            data::wallClock(QDateTime::currentDateTime()).secsTo(DataHoraServidor());
        QVERIFY2(qAbs(ahead - serverAheadMinutes * 60) <= 2, qPrintable(QString::number(ahead)));

        ScopedPrompter prompter;
        QString caption;
        QSize size;
        // Replaces the modal run: shows the dialog, processes events so title and size settle,
        // records them and returns Rejected as if the user closed it.
        prompter->onModal = [&](QDialog& window) {
            window.show();
            QCoreApplication::processEvents();
            caption = window.windowTitle();
            size = window.size();
            return int(QDialog::Rejected);
        };
        Ex_F_ManutencaoBrincos(0, 1);
        QCOMPARE(lastError(), QString());
        if (opens) {
            // (The lot list may have messages of its own about the data it shows.)
            QVERIFY(!prompter->texts().contains(ClockWarning));
            QCOMPARE(prompter->modalCount, 1);
            QCOMPARE(caption, Caption);
            // The modal window must come up at 927 by 481.
            QCOMPARE(size, QSize(927, 481));
        } else {
            QCOMPARE(prompter->modalCount, 0);
            // Refused case: exactly one record, a Warning offering only Ok, and no modal show.
            QCOMPARE(prompter->records.size(), 1);
            QCOMPARE(prompter->records[0].kind, ui::PromptKind::Warning);
            QCOMPARE(
                prompter->records[0].text,
                QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
            QCOMPARE(prompter->records[0].buttons, ui::Answers(ui::Answer::Ok));
        }
        // In both cases no lot list outlives the call.
        QCOMPARE(lotListsAlive(), 0);
    }

    // Both modes read the server's clock; when that fails the call reports the error and no
    // window is shown or kept.
    void serverTimeFailure_data() {
        QTest::addColumn<bool>("modal");
        QTest::newRow("modal") << true;
        QTest::newRow("non-modal") << false;
    }
    void serverTimeFailure() {
        QFETCH(bool, modal);
        connectModule();
        data::Connection& c = Global_Library->DBXConnection;
        test::DerrubaSessao derruba(c, *db);
        bool read = false;
        // The session ends just before the clock is read.
        c.beforeStatement = [&](const QByteArray& sql) {
            if (sql.contains("LOCALTIMESTAMP(0) \"Data\"")) {
                read = true;
                derruba.derrubaAgora();
            }
        };
        // Counted before the call so the non-modal row can show no window was added.
        const int nonModalBefore = module::nonModalWindows().size();
        ScopedPrompter prompter;
        Ex_F_ManutencaoBrincos(0, modal ? 1 : 0);
        QVERIFY(read);
        // The error must begin with the module's lost-connection message; QVERIFY2 prints the
        // actual text on failure.
        QVERIFY2(lastError().startsWith(data::lostConnectionError({}, {}).message()),
                 qPrintable(lastError()));
        QCOMPARE(prompter->modalCount, 0);
        QVERIFY(!prompter->texts().contains(ClockWarning));
        QCOMPARE(module::nonModalWindows().size(), nonModalBefore);
        QCOMPARE(lotListsAlive(), 0);
    }

    void twoModalCallsEachCreateAndReleaseTheirWindow() {
        connectModule();
        ScopedPrompter prompter;
        QList<QPointer<QDialog>> shown;
        int released = 0;
        prompter->onModal = [&](QDialog& window) {
            // Counting destroyed signals, and QPointers that turn null on deletion, show each
            // window is freed.
            connect(&window, &QObject::destroyed, this, [&] { ++released; });
            shown << &window;
            window.show();
            QCoreApplication::processEvents();
            return int(QDialog::Rejected);
        };
        Ex_F_ManutencaoBrincos(0, 1);
        QCOMPARE(lastError(), QString());
        // Checked after each call, so each window is destroyed before its own call returns rather
        // than at the end.
        QCOMPARE(released, 1);
        Ex_F_ManutencaoBrincos(0, 1);
        QCOMPARE(lastError(), QString());
        QCOMPARE(released, 2);
        QCOMPARE(prompter->modalCount, 2);
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0].isNull() && shown[1].isNull());
        QCOMPARE(lotListsAlive(), 0);
    }

    // Non-modal: no clock comparison; the window stays alive when closed (only hidden), and
    // closing it does not end the host's event loop.
    void nonModal() {
        connectModule();
        // Five hours ahead is far beyond the modal limit, yet the non-modal call must open without
        // the clock warning.
        Global_Library->DBXConnection.execute(shiftClock(5 * 60));
        ScopedPrompter prompter;
        Ex_F_ManutencaoBrincos(0, 0);
        QCOMPARE(lastError(), QString());
        QVERIFY(!prompter->texts().contains(ClockWarning));
        QCOMPARE(prompter->modalCount, 0);
        // The open non-modal window is kept in module::nonModalWindows.
        QCOMPARE(module::nonModalWindows().size(), 1);
        QPointer<QDialog> first = module::nonModalWindows().constFirst();
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), Caption);

        // With quitOnLastWindowClosed on, closing the window could end exec with a different code;
        // getting 42 from the 300 ms timer shows closing it did not quit the loop.
        QVERIFY(QApplication::quitOnLastWindowClosed());
        QTimer::singleShot(0, first, &QWidget::close);
        QTimer::singleShot(300, this, [] { QCoreApplication::exit(42); });
        QCOMPARE(QApplication::exec(), 42);
        // first is still non-null: closing hid the dialog instead of deleting it.
        QVERIFY(first);
        QVERIFY(!first->isVisible());

        // A second call makes a new window rather than reshowing the hidden one, and both stay
        // listed.
        Ex_F_ManutencaoBrincos(0, 0);
        QCOMPARE(lastError(), QString());
        QCOMPARE(module::nonModalWindows().size(), 2);
        QVERIFY(module::nonModalWindows().constLast() != first);
        QVERIFY(module::nonModalWindows().constLast()->isVisible());
    }

    // LibExit releases the windows still alive and the data module; the module is then unusable.
    void libExit() {
        // Copies the pointers before LibExit; relies on nonModal having left windows open.
        const auto windows = module::nonModalWindows();
        QVERIFY(!windows.isEmpty());
        LibExit();
        QCOMPARE(lastError(), QString());
        // After LibExit the global data module pointer is null.
        QVERIFY(!Global_Library);
        for (const auto& w : windows)
            QVERIFY(w.isNull());
        QCOMPARE(lotListsAlive(), 0);

        // Exports called after LibExit report that the module is not loaded instead of connecting.
        DBSyncXE(0, 0, params("1").constData());
        QCOMPARE(lastError(),
                 QStringLiteral("O módulo não está carregado (LibExit já foi chamado)."));
        SetEmpresa(1.0);
        QVERIFY(!lastError().isEmpty());
    }
};

// Creates the QApplication the widgets need and runs the slots in declaration order.
QTEST_MAIN(TstModule)
#include "tst_module.moc"
