#pragma once

#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Event.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef struct pg_result PGresult;

namespace korbe::data {

class ResultData;

// A named parameter (:NAME) of a Query. Declared parameters start null. Values are sent as text
// in canonical form with the type left to the server (OID 0): numbers in their shortest exact
// form (12.0 -> "12", 12.5 -> "12.5"), dates "yyyy-MM-dd", date-times "yyyy-MM-dd hh:mm:ss"
// (wall clock, no zone; ".zzz" only when there are milliseconds), booleans "true"/"false".
// An empty text is NULL.
// A parameter also has a data type: the kind it was last set as (setAsFloat is a number, also
// once cleared; setAsString("") a null text), the type of the first value given to setValue, or
// the one given to setDataType. A query with typed parameters (Query::setTypedParams) sends it.
class Param {
public:
    explicit Param(QString name) : name_(std::move(name)) {}
    const QString& name() const { return name_; }

    void setAsFloat(double v) { set(v); }
    void setAsInteger(qint64 v) { set(v); }
    void setAsString(const QString& v) {
        type_ = QMetaType::fromType<QString>();
        value_ = v.isEmpty() ? QVariant() : QVariant(v);
    }
    void setAsDate(const QDate& v);
    void setAsDateTime(const QDateTime& v);
    void setAsBoolean(bool v) { set(v); }
    // Any of the kinds above (QDate, QDateTime, numbers, QString, bool, QByteArray); a null or
    // invalid QVariant, an invalid date or an empty text is NULL. The parameter keeps its data
    // type; one without a type takes the value's.
    void setValue(const QVariant& v);
    void clear() { value_ = QVariant(); }

    const QVariant& value() const { return value_; }
    bool isNull() const;
    // The text sent to the server; a null QByteArray for NULL.
    QByteArray text() const;

    QMetaType dataType() const { return type_; }
    void setDataType(QMetaType type) { type_ = type; }
    // The server's type for the data type when the parameter is sent typed: numeric for a
    // floating number (compared exactly with the numeric columns, and by their indexes), int8 or
    // int4 for a whole one, text, date, timestamp, time, boolean; 0 (the server infers it) for
    // no type or another.
    unsigned int typeOid() const;

private:
    template <typename T> void set(T v) {
        type_ = QMetaType::fromType<T>();
        value_ = QVariant::fromValue(v);
    }

    QString name_;
    QVariant value_;
    QMetaType type_;
};

// A statement with named parameters on a Connection; also the short-lived statement object of
// the windows (a Query on the stack, released in every case).
//
// Parameters: ":NAME" (letters, digits, '_', '$', '#'; compared without regard to case) becomes
// $n; string literals ('..', E'..', $tag$..$tag$; backslash escapes in '..' too while the server's
// standard_conforming_strings is off), quoted identifiers, -- and /* */ comments, "::" casts and
// the colon of an array slice (a[1:2], a[:n], a[n-1:n+1]) are left alone; every occurrence of a
// name binds the same $n.
// A text with several statements runs them all (as one PQexec) when it has no parameters and is
// refused with a DataError when it has some; an empty text (blanks, comments, ';') is refused.
// Fields: the result's columns; names as the server gave them, in upper case when the server
// gave them all in lower case; lookup ignores case.
class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(Connection& connection, QObject* parent = nullptr);
    Query(Connection& connection, const QString& sql, QObject* parent = nullptr);
    ~Query() override;

    Connection& connection() const { return *conn_; }

    // Sets the statement (closing the query). Parameters are declared again from the text;
    // a parameter that keeps its name keeps its value.
    void setSql(const QString& sql);
    const QString& sql() const { return sql_; }
    // The text sent to the server ($n in place of the names).
    const QByteArray& preparedSql() const { return prepared_; }

    int paramCount() const { return int(params_.size()); }
    // Parameters go with their data types (Param::typeOid) instead of leaving the server to infer
    // them: for statements written for an access layer that types its parameters, where a
    // parameter stands alone or in an overloaded function (SELECT :DATA_ABATE, TO_CHAR(:DATA,
    // 'DD/MM/YYYY')), as the label layouts' queries are. Off unless set.
    void setTypedParams(bool typed) { typedParams_ = typed; }
    bool typedParams() const { return typedParams_; }
    Param& param(int index) { return params_.at(size_t(index)); }
    // Throws DataError "<name>: Parameter '<NAME>' not found" for a name the text does not declare.
    Param& paramByName(const QString& name);
    Param* findParam(const QString& name);

    // Runs a row-returning statement and positions on the first row. An open query is closed
    // first. Throws DbError (the query stays closed).
    void open();
    // Runs a statement that returns no rows (or whose rows are ignored); returns the rows
    // affected. Throws DbError.
    int execSql();
    void close();
    bool isActive() const override { return result_ != nullptr; }

    int recordCount() const override;
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    int currentRow() const override { return isActive() && recordCount() > 0 ? row_ : -1; }
    void first() override;
    void next() override;
    void prior() override;
    void last() override;
    void moveTo(int row);

    QVariant value(int fieldIndex) const override;
    using DataSet::value;
    // Value of any row (no move).
    QVariant valueAt(int row, int fieldIndex) const;

    // Sends the statement with the parameters' present values and returns at once, so that
    // the server works while the caller goes on (one query ahead per connection). The answer is
    // taken by the next open() with the same statement and parameter values (other values: the
    // answer is dropped and the statement runs again); the connection takes it beforehand when
    // another statement goes out, and tells answerArrived() once it is here. A statement sent
    // ahead must be a single row-returning statement. Throws DbError when it cannot be sent.
    void sendAhead();
    // An answer of sendAhead() is here (or still on its way) for open() to take.
    bool hasAnswer() const { return answer_.has_value(); }

    // Events, each with any number of handlers called in hook order (connect() returns the token
    // that keeps a handler hooked, see Event.h). A handler may throw; the exception stops the
    // handlers after it and propagates out of open().
    Event<Query&> beforeOpen;
    Event<Query&> afterOpen; // setFlagKey / setFlagField go here

    // The parsed rows of the open result, shared with a RecordSet (Provider).
    std::shared_ptr<const ResultData> result() const { return result_; }

Q_SIGNALS:
    // The answer of sendAhead() has been read (queued: emitted from the event loop).
    void answerArrived();

private:
    friend class Connection;
    // A statement sent ahead: what was sent and, once read, the server's answer.
    struct Answer {
        QByteArray sql;
        std::vector<QByteArray> values;
        std::vector<unsigned int> types;
        PGresult* result = nullptr;  // null until the connection hands it over
        std::optional<DbError> lost; // the session went away before the answer was whole
    };
    std::shared_ptr<ResultData> run(bool wantRows, int* affected);
    // Checks the session and the text before sending; returns the parameters' texts.
    std::vector<QByteArray> prepareToSend(PGconn* c);
    // The parameters' type OIDs (all 0 unless typed).
    std::vector<unsigned int> paramTypes() const;
    // The answer of the statement sent ahead, read by the connection (taken over).
    void receiveAnswer(PGresult* result);
    void dropAnswer();
    void translate(bool standardConformingStrings);

    Connection* conn_;
    QString sql_;
    QByteArray prepared_;
    int statements_ = 0;          // statements in the text
    bool standardStrings_ = true; // how its plain literals were read
    std::vector<Param> params_;
    bool typedParams_ = false;
    std::shared_ptr<const ResultData> result_;
    std::optional<Answer> answer_;
    int row_ = 0;
    bool eof_ = true;
    bool bof_ = true;
};

// Turns ":NAME" into "$n". names receives the distinct names (upper case) in order of first
// appearance; $k stands for names[k-1]. standardConformingStrings: the server's setting of that
// name (off: a backslash escapes the next character in every '..' literal). statements receives
// the number of statements that have more than blanks and comments.
QByteArray translateNamedParams(const QString& sql, QStringList* names,
                                bool standardConformingStrings = true, int* statements = nullptr);

} // namespace korbe::data
