#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace korbe::data {

// A failure reported by the database server (or by libpq, for a lost or refused connection).
// message() is the server's primary message, untouched, as the user must see it; what() is the
// same text in UTF-8. A connection that drops mid-way gives lostConnectionError(): the message
// says so in the system's words, the detail keeps the server's and libpq's own text (e.g.
// "terminating connection due to administrator command", SQLSTATE 57P01 or 08006), and
// connectionLost() is true. A refused first connection keeps libpq's message.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& sqlState, const QString& detail = {},
            const QString& hint = {}, bool connectionLost = false);

    const QString& message() const { return message_; }
    // Five-character SQLSTATE ("23514" check violation, "08006" connection failure...).
    const QString& sqlState() const { return sqlState_; }
    const QString& detail() const { return detail_; }
    const QString& hint() const { return hint_; }
    // The connection is gone (dropped, refused, or ended by the server).
    bool connectionLost() const { return lost_ || sqlState_.startsWith(QLatin1String("08")); }

private:
    QString message_;
    QString sqlState_;
    QString detail_;
    QString hint_;
    bool lost_ = false;
};

// The message a server error shows: the server's primary message, untouched, except where the
// system words it itself: a lock the server gave up waiting for (lock_timeout or NOWAIT, SQLSTATE
// 55P03) gives "O registro está em uso por outra estação. Tente novamente." A 55P03 that a
// routine raised itself (`raisedByRoutine`: a PL/pgSQL RAISE, such as the routine lock's "Rotina
// em uso por outra sessão...") already says what was busy, and keeps its text.
QString serverErrorMessage(const QString& sqlState, const QString& primary, bool raisedByRoutine);

// The system's words for a server that refuses a new connection, by the refusal's SQLSTATE:
// too many connections (53300: the login's limit, the database's or the server's) and no right
// to connect to the database (42501, "Usuário NOME sem acesso ao sistema", NOME the login in
// upper case). Empty for any other refusal, whose own text stands.
QString connectionRefusalMessage(const QString& sqlState, const QString& user);

// A misuse detected by the data layer itself, worded like the client dataset's own errors:
// an operation in the wrong state ("cds_Brincos: Dataset not in edit or insert mode"), an
// invalid filter, a parameter the statement does not declare, a write-back without a table...
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// An unknown field name: "<dataset name>: Field '<NAME>' not found" (just "Field '<NAME>' not
// found" when the dataset has no name).
class FieldNotFound : public DataError {
public:
    FieldNotFound(const QString& dataSetName, const QString& fieldName);
    const QString& fieldName() const { return fieldName_; }

private:
    QString fieldName_;
};

// The silent abort: thrown by a rule after it has shown its one message (or none). Thrown from a
// BeforePost / BeforeDelete / BeforeClose / BeforeScroll handler it vetoes that operation and
// leaves the record set as it was (an edit stays in edit state). The event loop swallows it and
// shows nothing.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// The session was lost while a statement was sent: "A conexão com o banco de dados foi
// perdida..." with `why` (the server's and libpq's text) as the detail.
DbError lostConnectionError(const QString& why, const QString& sqlState);
// The session was lost and opening a new one failed (the server is down, the login refused):
// "Não foi possível restabelecer a conexão..." with the failure's own text as the detail.
DbError reconnectError(const DbError& failure);

// The text to show for any exception that reached the user: the server's message for DbError
// (for a lost connection followed by its detail, the server's or libpq's own text), the layer's
// message for DataError, what() (UTF-8) for anything else, empty for SilentAbort.
QString errorText(const std::exception& e);

} // namespace korbe::data
