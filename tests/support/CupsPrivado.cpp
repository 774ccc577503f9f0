/*
 * Starts a private cupsd in a temporary folder and drives it for tests. inicia writes
 * cups-files.conf, cupsd.conf and client.conf, starts cupsd in the foreground, waits for its unix
 * socket to appear, and then points this process's libcups at that socket. It must run before the
 * queue calls, which all go through lpadmin with -h and the same socket, and before trabalhos,
 * which uses libcups's default connection. The destructor stops cupsd, first with a terminate
 * request and then by force, and log reads the server's error log for failure messages.
 */
#include "CupsPrivado.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cups/cups.h>
#include <stdexcept>
#include <sys/prctl.h>

namespace korbe::test {

namespace {

// Writes the text as UTF-8 and replaces any old content. It throws when the file cannot be opened,
// so inicia stops before it starts cupsd with a missing configuration.
void escreve(const QString& caminho, const QString& texto) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + caminho.toStdString());
    f.write(texto.toUtf8());
}

} // namespace

CupsPrivado::CupsPrivado() = default;

// Sends SIGTERM and waits up to 10 s. Only if cupsd is still running after that does it kill the
// process and wait 5 s more. All of this happens before the members, the temporary folder among
// them, are destroyed.
CupsPrivado::~CupsPrivado() {
    if (cupsd_.state() != QProcess::NotRunning) {
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(10000)) {
            cupsd_.kill();
            cupsd_.waitForFinished(5000);
        }
    }
}

void CupsPrivado::inicia() {
    // d is the temporary folder. Every path in the configurations below lies under it, except the
    // system's cups program and data folders.
    const QString d = dir_.path();
    // cupsd runs its backends as "lp" when started by root: they must reach the folder.
    QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                 QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                 QFile::ExeOther);
    // Creates each folder that cups-files.conf names before cupsd reads the file. mkpath also
    // succeeds when the folder already exists.
    for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log"})
        QDir(d).mkpath(QString::fromLatin1(sub));

    escreve(dir_.filePath(QStringLiteral("cups-files.conf")),
            QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                           "CacheDir %1/cache\nStateDir %1/state\nServerBin /usr/lib/cups\n"
                           "DataDir /usr/share/cups\nAccessLog %1/log/access_log\n"
                           "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                           "Printcap %1/printcap\n")
                .arg(d));
    // cupsd listens only on the socket path inside d, with browsing and the web interface off.
    escreve(dir_.filePath(QStringLiteral("cupsd.conf")),
            QStringLiteral("Listen %1\nLogLevel info\nBrowsing Off\nWebInterface No\n"
                           "DefaultPolicy default\n<Policy default>\n<Limit All>\n"
                           "Order deny,allow\n</Limit>\n</Policy>\n")
                .arg(socket()));
    // client.conf in the server root names the same socket, for client tools that read
    // CUPS_SERVERROOT.
    escreve(dir_.filePath(QStringLiteral("client.conf")),
            QStringLiteral("ServerName %1\n").arg(socket()));

    // The channels are merged so that readAll in the startup error holds both cupsd's standard
    // output and its error output.
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies takes its server with it.
    cupsd_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -f keeps cupsd in the foreground, so QProcess owns the process and can terminate it. -c and
    // -s point at the two files written above.
    cupsd_.start(QStringLiteral("/usr/sbin/cupsd"),
                 {QStringLiteral("-f"), QStringLiteral("-c"),
                  dir_.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                  dir_.filePath(QStringLiteral("cups-files.conf"))});
    if (!cupsd_.waitForStarted(10000))
        throw std::runtime_error("cupsd did not start: " + cupsd_.errorString().toStdString());
    // The socket file appearing is the readiness signal. The loop checks every 20 ms for up to 15
    // s, and it fails at once if cupsd has exited, reporting the error log and the process output.
    const QDeadlineTimer prazo(15000);
    while (!QFile::exists(socket())) {
        if (prazo.hasExpired() || cupsd_.state() == QProcess::NotRunning)
            throw std::runtime_error("cupsd did not come up:\n" + log().toStdString() +
                                     cupsd_.readAll().toStdString());
        QThread::msleep(20);
    }

    // This process's CUPS client talks to this server only.
    qputenv("CUPS_SERVER", QFile::encodeName(socket()));
    qputenv("CUPS_SERVERROOT", QFile::encodeName(d));
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    cupsSetServer(QFile::encodeName(socket()).constData());
}

// Runs lpadmin against the private socket. It throws with the arguments and lpadmin's output when
// the program does not finish within 20 s, crashes, or exits with a nonzero code.
void CupsPrivado::lpadmin(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-h"), socket()} + args);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("lpadmin " + args.join(QLatin1Char(' ')).toStdString() + ": " +
                                 p.readAll().toStdString());
}

void CupsPrivado::criaFila(const QString& nome, const QString& deviceUri, bool padrao,
                           const QString& driver) {
    QStringList args{QStringLiteral("-p"), nome, QStringLiteral("-E"), QStringLiteral("-v"),
                     deviceUri};
    if (!driver.isEmpty())
        args << QStringLiteral("-m") << driver;
    lpadmin(args);
    if (padrao)
        definePadrao(nome);
}

void CupsPrivado::definePadrao(const QString& nome) {
    lpadmin({QStringLiteral("-d"), nome});
}

void CupsPrivado::removeFila(const QString& nome) {
    lpadmin({QStringLiteral("-x"), nome});
}

// Any estado other than "completed" asks for the active jobs. CUPS_HTTP_DEFAULT uses the server
// that inicia set, and myjobs 0 counts the jobs of every user. The list is freed, and only its
// count is returned.
int CupsPrivado::trabalhos(const QString& fila, const char* estado) const {
    cups_job_t* jobs = nullptr;
    const int which =
        qstrcmp(estado, "completed") == 0 ? CUPS_WHICHJOBS_COMPLETED : CUPS_WHICHJOBS_ACTIVE;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, fila.toUtf8().constData(), 0, which);
    cupsFreeJobs(n, jobs);
    return n;
}

// Returns an empty string when the log cannot be opened, for example before cupsd has written it.
QString CupsPrivado::log() const {
    QFile f(dir_.filePath(QStringLiteral("log/error_log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace korbe::test
