/*
 * Wraps one libpq session: open() turns the server, user and password texts into libpq keywords,
 * connects through a poll loop with verbose errors so a refusal's SQLSTATE can be mapped to the
 * system's wording, then sets DateStyle and runs the after-connect hook. Every statement goes
 * through handle(), which first reads any answer sent ahead and opens a dropped session again
 * unless a transaction is open. A query sent ahead gets its answer from onReadable() once libpq is
 * no longer busy, or from takePendingAnswer() when something else needs the session first.
 * errorFromResult turns a failed result or a broken session into a DbError.
 */
#include "platform/data/Connection.h"

#include "platform/data/Query.h"
#include "platform/data/ResultData.h"
#include "platform/data/Transaction.h"

#include <libpq-fe.h>

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <poll.h>

namespace korbe::data {

Q_LOGGING_CATEGORY(lcData, "korbe.data")

namespace {

// Installed on every open session, so server notices reach only the debug log, with surrounding
// whitespace trimmed.
void noticeProcessor(void*, const char* message) {
    qCDebug(lcData) << "server notice:" << QString::fromUtf8(message).trimmed();
}

bool isConnectionString(const QString& server) {
    return server.contains(QLatin1Char('=')) || server.startsWith(QLatin1String("postgresql://")) ||
           server.startsWith(QLatin1String("postgres://"));
}

// Connects as PQconnectdbParams does (connect_timeout included), with verbose error reports
// meanwhile: a refused connection's report is the only place its SQLSTATE appears
// ("FATAL:  53300: too many connections for role ...").
PGconn* connectReportingState(const char* const* keys, const char* const* values) {
    // The final 1 lets a connection string passed as dbname expand into its own keywords. A null
    // or already failed handle is returned as is for open() to report.
    PGconn* c = PQconnectStartParams(keys, values, 1);
    if (!c || PQstatus(c) == CONNECTION_BAD)
        return c;
    // Set before polling, so the report libpq builds during the handshake carries the SQLSTATE.
    PQsetErrorVerbosity(c, PQERRORS_VERBOSE);
    int timeoutSeconds = 0;
    // Reads back connect_timeout as libpq resolved it, because the start call does not enforce it
    // on its own.
    if (PQconninfoOption* options = PQconninfo(c)) {
        for (PQconninfoOption* o = options; o->keyword; ++o) {
            if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val)
                timeoutSeconds = std::atoi(o->val);
        }
        PQconninfoFree(options);
    }
    if (timeoutSeconds == 1)
        timeoutSeconds = 2; // as libpq
    // For example, connect_timeout=1 waits 2000 ms, 5 waits 5000 ms, and 0 or absent waits
    // forever.
    QDeadlineTimer deadline = timeoutSeconds > 0 ? QDeadlineTimer(timeoutSeconds * 1000)
                                                 : QDeadlineTimer(QDeadlineTimer::Forever);
    // Polling starts by waiting for the socket to be writable, as the libpq polling protocol
    // expects before the first PQconnectPoll.
    PostgresPollingStatusType step = PGRES_POLLING_WRITING;
    while (step != PGRES_POLLING_OK && step != PGRES_POLLING_FAILED) {
        // The socket is read again on each pass, since it can change between steps.
        pollfd wait{PQsocket(c),
                    static_cast<short>(step == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // One deadline covers every step: the remaining time shrinks on each pass instead of
        // restarting.
        const int ready =
            ::poll(&wait, 1, deadline.isForever() ? -1 : int(deadline.remainingTime()));
        // The deadline passed before the socket was ready. The half-open handle is freed here, so
        // the caller never receives it.
        if (ready == 0) {
            PQfinish(c);
            throw DbError(QStringLiteral("timeout expired"), QStringLiteral("08001"));
        }
        // An interrupted poll goes straight on to PQconnectPoll. Any other poll error leaves the
        // loop, and open() then judges the handle by PQstatus.
        if (ready < 0 && errno != EINTR)
            break;
        step = PQconnectPoll(c);
    }
    return c;
}

// The SQLSTATE of a verbose connection report, empty when it has none.
QString refusalState(const QString& report) {
    // Matches the verbose layout with two spaces after FATAL: for example, "FATAL:  53300: too
    // many connections" gives "53300".
    static const QRegularExpression state(QStringLiteral("FATAL:  ([0-9A-Z]{5}): "));
    const QRegularExpressionMatch m = state.match(report);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The report as the default verbosity words it: without the SQLSTATE and the server's source
// location.
QString withoutStateAndLocation(QString report) {
    // For example, "FATAL:  53300: too many connections for role x\nLOCATION:  ..." becomes
    // "FATAL:  too many connections for role x".
    static const QRegularExpression state(QStringLiteral("(ERROR|FATAL|PANIC):  [0-9A-Z]{5}: "));
    static const QRegularExpression location(QStringLiteral("\\nLOCATION:  [^\\n]*"));
    return report.replace(state, QStringLiteral("\\1:  ")).remove(location).trimmed();
}

// Clears the result when execute() leaves, including when it throws; errorFromResult reads the
// result before the guard clears it.
struct ResultGuard {
    PGresult* r;
    ~ResultGuard() { PQclear(r); }
};

} // namespace

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection() {
    close();
}

void Connection::open() {
    // An open session returns without running the hook again. A dropped or half-open handle falls
    // through and is freed first.
    if (conn_ && PQstatus(conn_) == CONNECTION_OK)
        return;
    finish();

    // These byte arrays must live until the connect call returns, because keys and values hold
    // pointers into them.
    const QByteArray server = server_.toUtf8();
    const QByteArray user = user_.toUtf8();
    const QByteArray password = password_.toUtf8();
    std::vector<const char*> keys;
    std::vector<const char*> values;
    if (!server_.isEmpty()) {
        keys.push_back(isConnectionString(server_) ? "dbname" : "service");
        values.push_back(server.constData());
    }
    if (!user_.isEmpty()) {
        keys.push_back("user");
        values.push_back(user.constData());
    }
    if (!password_.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    // These are added even when server, user and password are all empty.
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    keys.push_back("fallback_application_name");
    values.push_back("korbe");
    // libpq reads both arrays up to this null entry.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    PGconn* c = connectReportingState(keys.data(), values.data());
    if (!c)
        throw DbError(QStringLiteral("out of memory"), QStringLiteral("08001"));
    if (PQstatus(c) != CONNECTION_OK) {
        // The message is read before PQfinish frees it along with the handle.
        QString msg = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        if (msg.isEmpty())
            msg = QStringLiteral("could not connect to the database server");
        // The server's refusal in the system's words where it has them, the server's own text
        // as the detail; libpq's message as it stands otherwise.
        const QString refusal = connectionRefusalMessage(refusalState(msg), user_);
        if (!refusal.isEmpty())
            throw DbError(refusal, QStringLiteral("08001"), withoutStateAndLocation(msg));
        throw DbError(withoutStateAndLocation(msg), QStringLiteral("08001"));
    }
    // Verbosity goes back to default so later statement errors do not carry SQLSTATE and location.
    PQsetErrorVerbosity(c, PQERRORS_DEFAULT);
    PQsetNoticeProcessor(c, &noticeProcessor, nullptr);
    // conn_ is stored before execute(), which goes through handle() and needs it.
    conn_ = c;
    qCDebug(lcData) << "connected, backend" << PQbackendPID(conn_);
    // A failing DateStyle statement or hook closes the session again. lost_ keeps its value, so
    // after a failed reconnect the next statement tries again.
    try {
        execute(QStringLiteral("SET DateStyle TO 'ISO, YMD'"));
        if (afterConnect)
            afterConnect(*this);
    } catch (...) {
        finish();
        throw;
    }
    lost_ = false;
}

void Connection::close() {
    // Unlike finish(), close() clears lost_, so handle() afterwards reports "not open" instead of
    // reconnecting.
    finish();
    lost_ = false;
}

void Connection::finish() {
    // A pending answer is read first, blocking, so the query sent ahead gets its result before the
    // session goes away.
    takePendingAnswer();
    delete readable_;
    readable_ = nullptr;
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
}

bool Connection::isOpen() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

int Connection::backendPid() const {
    return conn_ ? PQbackendPID(conn_) : 0;
}

PGconn* Connection::handle() {
    // Reads the pending answer so the caller's statement does not collide with a result still in
    // flight.
    takePendingAnswer();
    if (conn_ && PQstatus(conn_) == CONNECTION_OK)
        return conn_;
    // Inside a transaction a dropped session is not replaced; the statement fails with class 08.
    if (conn_ && transactions_ > 0)
        throw connectionError();
    // A session never opened, or closed on purpose, is not reopened. lost_, or a present but
    // failed handle, leads to reconnect().
    if (!conn_ && !lost_)
        throw DbError(QStringLiteral("connection to the database is not open"),
                      QStringLiteral("08003"));
    reconnect();
    return conn_;
}

// A new session for the statement about to be sent, set up by the after-connect hook as the
// lost one was.
void Connection::reconnect() {
    qCInfo(lcData) << "the session was lost; connecting again";
    // lost_ is set because open() frees conn_ first; if open() fails, the next handle() still
    // reconnects.
    lost_ = true; // until open() goes through
    reconnecting_ = true;
    // Resets reconnecting_ whether open() returns or throws.
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{reconnecting_};
    try {
        open();
    } catch (const DbError& e) {
        throw reconnectError(e);
    }
}

void Connection::sentAhead(Query* query) {
    awaiting_ = true;
    ahead_ = query;
    const int socket = PQsocket(conn_);
    // A reopened session has a new socket, so a notifier watching the old one is replaced.
    if (readable_ && readable_->socket() != socket) {
        delete readable_;
        readable_ = nullptr;
    }
    if (!readable_) {
        readable_ = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(readable_, &QSocketNotifier::activated, this, &Connection::onReadable);
    }
    readable_->setEnabled(true);
}

void Connection::takePendingAnswer() {
    if (!awaiting_)
        return;
    awaiting_ = false;
    Query* query = ahead_;
    ahead_ = nullptr;
    if (readable_)
        readable_->setEnabled(false);
    // One statement: one result, then the end of the answer (the last result is kept).
    PGresult* last = nullptr;
    // PQgetResult waits for each complete result and returns null at the end. Every result but the
    // last is freed, so two results give the second, and no handle gives null.
    while (PGresult* r = conn_ ? PQgetResult(conn_) : nullptr) {
        PQclear(last);
        last = r;
    }
    // The QPointer is null if the query was destroyed meanwhile; its answer is then freed here.
    if (query)
        query->receiveAnswer(last);
    else
        PQclear(last);
}

// The server has sent something: the answer awaited, once it is whole.
void Connection::onReadable() {
    // Readiness with nothing awaited turns the notifier off so it stops firing.
    if (!awaiting_) {
        readable_->setEnabled(false);
        return;
    }
    // Reads without blocking and waits for the next notification while libpq is busy. A complete
    // answer, or a failed read, is taken now.
    if (PQconsumeInput(conn_) && PQisBusy(conn_))
        return;
    takePendingAnswer();
}

DbError Connection::connectionError(const QString& fallback) const {
    // Falls back to the caller's text, then a fixed text. The result is always 08006 and marked
    // lost.
    QString msg = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : QString();
    if (msg.isEmpty())
        msg = fallback;
    if (msg.isEmpty())
        msg = QStringLiteral("server closed the connection unexpectedly");
    return lostConnectionError(msg, QStringLiteral("08006"));
}

int Connection::execute(const QString& sql) {
    PGconn* c = handle();
    const QByteArray text = sql.toUtf8();
    aboutToSend(text);
    ResultGuard res{PQexec(c, text.constData())};
    // A null result counts as a fatal error.
    const ExecStatusType st = res.r ? PQresultStatus(res.r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY)
        throw errorFromResult(res.r, *this);
    // Rows from the last command tag: "UPDATE 3" gives 3, and an empty count such as a CREATE's
    // gives 0.
    const char* n = PQcmdTuples(res.r);
    return n && *n ? QByteArray(n).toInt() : 0;
}

void Connection::inTransaction(const std::function<void()>& fn) {
    Transaction tx(*this);
    fn();
    tx.commit();
}

// The error of a failed statement: the server's primary message and SQLSTATE; when the
// connection broke, libpq's message (never empty) and class 08.
DbError errorFromResult(const PGresult* res, const Connection& conn) {
    PGconn* c = conn.rawHandle();
    // A null handle never counts as lost.
    const bool lost = c && PQstatus(c) != CONNECTION_OK;
    QString primary;
    QString state;
    QString detail;
    QString hint;
    bool raised = false;
    if (res) {
        primary = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        state = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
        detail = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL));
        hint = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_HINT));
        // PL/pgSQL's RAISE statement is where the server reports an error a routine raised.
        const char* source = PQresultErrorField(res, PG_DIAG_SOURCE_FUNCTION);
        raised = source && std::strcmp(source, "exec_stmt_raise") == 0;
        if (primary.isEmpty())
            primary = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    }
    if (primary.isEmpty() && c)
        primary = QString::fromUtf8(PQerrorMessage(c)).trimmed();
    if (lost) {
        if (primary.isEmpty())
            primary = QStringLiteral("server closed the connection unexpectedly");
        if (state.isEmpty())
            state = QStringLiteral("08006");
    }
    if (primary.isEmpty())
        primary = QStringLiteral("the database server reported an error without a message");
    // For example, a result without SQLSTATE on a healthy session becomes XX000.
    if (state.isEmpty())
        state = lost ? QStringLiteral("08006") : QStringLiteral("XX000");
    if (lost) {
        // The server's last words ("terminating connection due to administrator command") and
        // libpq's ("server closed the connection unexpectedly") together, as the detail.
        QString why = c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QString();
        // libpq's message stands alone if it already contains the primary. Otherwise the primary
        // comes first, then libpq's text after a newline.
        if (!why.contains(primary))
            why = why.isEmpty() ? primary : primary + QLatin1Char('\n') + why;
        return lostConnectionError(why, state);
    }
    // lost is always false on this path.
    return DbError(serverErrorMessage(state, primary, raised), state, detail, hint, lost);
}

} // namespace korbe::data
