#pragma once

#include "platform/data/Error.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

typedef struct pg_conn PGconn;

class QSocketNotifier;

namespace korbe::data {

class Query;

// The one libpq connection of the module (`Global_Library.DBXConnection`).
//
// Server text: a libpq service name ("korbe") or a connection string, either key=value
// ("host=/tmp port=5432 dbname=korbe") or a postgresql:// URI; a text containing '=' or
// starting with "postgres" + "://" is a connection string, anything else a service name, an empty
// text the libpq defaults (PGHOST, PGDATABASE...). userName/password override what the server
// text says when they are not empty. The password is handed to libpq only; it is never logged
// and never part of an error text.
//
// Every statement autocommits; inTransaction() groups a few statements in one transaction.
// The client encoding is UTF-8 and DateStyle is ISO (the layer parses ISO dates; a Query puts
// DateStyle back to ISO if session set-up code changed it).
//
// A connection whose server went away reports it on the statement that finds it out, with a
// DbError whose connectionLost() is true (message and detail: see lostConnectionError); isOpen()
// is then false. The next statement sent outside a transaction connects again (running the
// after-connect hook again, with reconnecting() true); while a Transaction is open on the
// connection its statements keep failing instead, so a command's transaction never goes on
// over a new session. When connecting again fails, the statement fails with a clear message
// and the one after tries again. open() also connects again at once.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setServer(const QString& serverText) { server_ = serverText; }
    const QString& server() const { return server_; }
    void setUserName(const QString& user) { user_ = user; }
    const QString& userName() const { return user_; }
    void setPassword(const QString& password) { password_ = password; }

    // Free parameters of the connection ("DEFAULT COMPANY" = "12"...), kept for the
    // after-connect hook; the keys are compared exactly.
    void setParam(const QString& name, const QString& value) { params_.insert(name, value); }
    QString param(const QString& name) const { return params_.value(name); }
    bool hasParam(const QString& name) const { return params_.contains(name); }
    const QMap<QString, QString>& params() const { return params_; }

    // Runs after every successful open(), on this connection. If it throws, the connection is
    // closed again and the exception propagates out of open().
    std::function<void(Connection&)> afterConnect;
    // True while the connection opens again by itself after the server dropped it (so the
    // after-connect hook can restore what the session had).
    bool reconnecting() const { return reconnecting_; }

    // Called with the text of every statement just before it is sent (this layer's Query,
    // Provider, execute and Transaction all go through it). Tests use it to count a command's
    // statements and to end the session before one of them.
    std::function<void(const QByteArray& sql)> beforeStatement;
    void aboutToSend(const QByteArray& sql) {
        if (beforeStatement)
            beforeStatement(sql);
    }

    // Connects. Opening an open connection does nothing (the hook does not run again).
    // Throws DbError with libpq's message (SQLSTATE "08001") when the server refuses.
    void open();
    // Closes (does nothing when closed). Statements of open Query objects stay readable.
    void close();
    // True while the connection is up (false after the server dropped it).
    bool isOpen() const;

    // Runs one or more statements without parameters or results (PQexec) and returns the rows
    // affected by the last one (0 when it reports none). Throws DbError.
    int execute(const QString& sql);

    // Runs fn as one transaction (a data::Transaction around it): any exception from fn (or
    // from the commit) rolls back and propagates. Statements of Query objects on this
    // connection inside fn join the transaction; inside another transaction fn is a savepoint.
    void inTransaction(const std::function<void()>& fn);

    // The raw handle for this layer's classes. Connects again when the server dropped the
    // session and no Transaction is open; throws DbError (class 08) when the connection is not
    // open, is lost inside a transaction, or cannot be opened again.
    PGconn* handle();
    PGconn* rawHandle() const { return conn_; }

    // Backend process id of the session (0 when closed); tests use it to end the session.
    int backendPid() const;

    // Builds a DbError from the connection's state (lost connection, no result).
    DbError connectionError(const QString& fallback = {}) const;

    // A query sent ahead (Query::sendAhead) is waiting for its answer: at most one at a time.
    // Every statement sent after it, closing and the connection's own handle() take the
    // answer first (waiting for it); the event loop takes it as soon as the server answers.
    bool hasAnswerPending() const { return awaiting_; }
    void takePendingAnswer();

private:
    friend class Transaction;
    friend class Query;
    void finish();
    void reconnect();
    void sentAhead(Query* query);
    void onReadable();

    PGconn* conn_ = nullptr;
    bool awaiting_ = false; // a statement was sent ahead and its answer is not read yet
    QPointer<Query> ahead_; // its query (gone if released meanwhile: the answer is dropped)
    QSocketNotifier* readable_ = nullptr; // the session's socket, while an answer is awaited
    // Transactions (and savepoints) open on the connection.
    int transactions_ = 0;
    // Dropped by the server and not yet open again: the next statement connects.
    bool lost_ = false;
    bool reconnecting_ = false;
    QString server_;
    QString user_;
    QString password_;
    QMap<QString, QString> params_;
};

} // namespace korbe::data
