// korbe-host as the business application runs it: a separate process that loads the built
// module with dlopen and calls its four exports, offscreen.
#include "support/TestDatabase.h"

#include <QtTest>

#include <memory>

using korbe::test::TestDatabase;

namespace {

// Result of one host run: `exitCode` stays -1 when the process had to be killed for not finishing
// and becomes -2 when it did not exit normally. Either value can never match the 0 to 3 the tests
// expect.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class TstHost : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dir;

    // Builds CRLF-separated `KEY=value` lines, ending in CRLF. A null `password` (the default
    // `{}`) takes the database's login password, while any non-null value replaces it. For
    // example, `params("senha-errada")` ends in `PASSWORD=senha-errada\r\nDEFAULT COMPANY=1\r\n`.
    QByteArray params(const QByteArray& password = {}) const {
        return "SERVER NAME=" + QByteArray::fromStdString(db->serverConninfo()) +
               "\r\nUSER NAME=supervisor\r\nPASSWORD=" +
               (password.isNull() ? QByteArray::fromStdString(TestDatabase::loginPassword())
                                  : password) +
               "\r\nDEFAULT COMPANY=1\r\n";
    }

    // Every call truncates and rewrites the same `conexao.txt`, so the returned path holds only
    // the latest text. Owner-only permissions are set on it.
    QString paramsFile(const QByteArray& text) const {
        const QString path = dir.filePath(QStringLiteral("conexao.txt"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.write(text);
        return path;
    }

    // Starts `program` with `args`, waits up to 120 seconds, and collects the exit code and both
    // output streams, decoded as local 8-bit text.
    Run host(const QStringList& args, const QMap<QString, QString>& env = {},
             const QString& program = QStringLiteral(KORBE_HOST_PROGRAM)) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Offscreen lets the module's windows open without a display.
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Drops any inherited `KORBE_PARAMS`, so only the cases that set it through `env` supply
        // parameters that way. For example, "no parameters" relies on this. The `env` entries are
        // inserted after this removal, so they still win.
        e.remove(QStringLiteral("KORBE_PARAMS"));
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            e.insert(it.key(), it.value());
        p.setProcessEnvironment(e);
        p.start(program, args);
        Run r;
        // On timeout the process is killed and reaped. `exitCode` keeps -1 and `out` stays empty.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("korbe-host did not finish");
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // The screenshot path. `init()` deletes the file before each test, so its presence or absence
    // afterwards comes from that run alone.
    QString shot() const { return dir.filePath(QStringLiteral("janela.png")); }

private Q_SLOTS:
    // One database, named "host", serves every test in the class.
    void initTestCase() {
        QVERIFY(dir.isValid());
        db = std::make_unique<TestDatabase>("host");
    }

    void init() { QFile::remove(shot()); }

    // The four exports in order; the first window shown is saved and closed.
    void runsTheExports_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("paramsInFile");
        QTest::addColumn<bool>("paramsInEnvironment");
        const QString module = QStringLiteral(KORBE_MODULE_LIBRARY);
        QTest::newRow("modal, parameters in a file")
            << QStringList{"--module", module, "--modal"} << true << false;
        QTest::newRow("non-modal with a company")
            << QStringList{"--module", module, "--non-modal", "--empresa", "3"} << true << false;
        QTest::newRow("parameters in the environment")
            << QStringList{"--module", module, "--modal"} << false << true;
        QTest::newRow("parameters as arguments")
            << QStringList{"--module", module, "--modal"} << false << false;
    }
    void runsTheExports() {
        QFETCH(QStringList, args);
        QFETCH(bool, paramsInFile);
        QFETCH(bool, paramsInEnvironment);
        QMap<QString, QString> env;
        // The parameters reach the host in one of three ways: a `--params` file, the
        // `KORBE_PARAMS` variable, or one argument per line. In the argument form, splitting with
        // `SkipEmptyParts` drops the empty piece after the trailing CRLF. That leaves four
        // arguments, such as `USER NAME=supervisor`.
        if (paramsInFile)
            args << "--params" << paramsFile(params());
        else if (paramsInEnvironment)
            env.insert(QStringLiteral("KORBE_PARAMS"), QString::fromLocal8Bit(params()));
        else
            args << QString::fromLocal8Bit(params()).split(QStringLiteral("\r\n"),
                                                           Qt::SkipEmptyParts);
        args << "--screenshot" << shot();

        const Run r = host(args, env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QImage image(shot());
        QVERIFY(!image.isNull());
        // The first window shown is saved at a fixed 927×481 size.
        QCOMPARE(image.size(), QSize(927, 481));
        const QString password = QString::fromStdString(TestDatabase::loginPassword());
        // The login password must not appear in either output stream.
        QVERIFY(!r.err.contains(password) && !r.out.contains(password));
    }

    void failures_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString module = QStringLiteral(KORBE_MODULE_LIBRARY);
        // `@ok` and `@wrong` are placeholders that `failures()` turns into paths of parameter
        // files written at run time. The rows' exit codes are 1 for argument errors, 2 for a
        // module that cannot be loaded and 3 for a failed login.
        QTest::newRow("wrong password") << QStringList{"--module", module, "--params", "@wrong"}
                                        << 3 << QStringLiteral("DBSyncXE falhou: ");
        QTest::newRow("module missing")
            << QStringList{"--module", "/nao/existe/libkorbe_rastreabilidade.so", "--params", "@ok"}
            << 2
            << QStringLiteral(
                   "não foi possível carregar o módulo /nao/existe/libkorbe_rastreabilidade.so");
        QTest::newRow("no parameters") << QStringList{"--module", module} << 1
                                       << QStringLiteral("nenhum parâmetro de conexão");
        QTest::newRow("company not a number")
            << QStringList{"--module", module, "--params", "@ok", "--empresa", "x"} << 1
            << QStringLiteral("--empresa espera um número");
        QTest::newRow("unknown option") << QStringList{"--module", module, "--janela"} << 1
                                        << QStringLiteral("argumento desconhecido: --janela");
        QTest::newRow("parameter file missing")
            << QStringList{"--module", module, "--params", "/nao/existe.txt"} << 1
            << QStringLiteral("não foi possível ler /nao/existe.txt");
    }
    void failures() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        for (QString& a : args) {
            if (a == QLatin1String("@ok"))
                a = paramsFile(params());
            else if (a == QLatin1String("@wrong"))
                a = paramsFile(params("senha-errada"));
        }
        // A screenshot is always requested, so the check below can prove that no window was saved
        // on a failure.
        const Run r = host(args << "--screenshot" << shot());
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // The wrong password must not be echoed in the error output.
        QVERIFY(!r.err.contains(QLatin1String("senha-errada")));
        QVERIFY(!QFile::exists(shot()));
    }

    // A host without a QApplication: the module makes its own for its windows, releases it in
    // LibExit, and the host unloads the module afterwards.
    void hostWithoutQt() {
        // The plain host takes positional arguments (module path, then parameter file) and reports
        // success by printing "ok".
        const Run r = host({QStringLiteral(KORBE_MODULE_LIBRARY), paramsFile(params())}, {},
                           QStringLiteral(KORBE_PLAIN_HOST_PROGRAM));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out.trimmed(), QStringLiteral("ok"));
    }

    // A wrong password fails with the server's own words about the login.
    void wrongPasswordShowsTheServersMessage() {
        const Run r = host({"--module", QStringLiteral(KORBE_MODULE_LIBRARY), "--params",
                            paramsFile(params("senha-errada")), "--modal"});
        QCOMPARE(r.exitCode, 3);
        // The server's own login message names the user, so "supervisor" appearing in the error
        // output shows its text was passed through.
        QVERIFY2(r.err.contains(QLatin1String("supervisor")), qPrintable(r.err));
    }
};

QTEST_MAIN(TstHost)
#include "tst_host.moc"
