/*
 * Holds parameter values, rewrites SQL with :name placeholders into the server's $n form, and runs
 * a Query's statement through libpq. translateNamedParams scans the text, skipping literals,
 * quoted names, comments and dollar quotes, and numbers each distinct upper-cased name by first
 * appearance. translation caches that result per text and string mode, and setSql rebuilds params_
 * from it, keeping the values of names that remain. open and execSql go through run, which either
 * uses an answer sent earlier by sendAhead when the SQL, values and types all match or sends the
 * statement now. open stores the rows and sets a cursor that first, next, prior, last and moveTo
 * move.
 */
#include "platform/data/Query.h"

#include "platform/data/ResultData.h"
#include "platform/data/ValueText.h"

#include <libpq-fe.h>

#include <QHash>
#include <QMutex>

#include <cstring>

namespace korbe::data {

// ---------------------------------------------------------------- Param

void Param::setAsDate(const QDate& v) {
    // An invalid date is stored as a null value, but the type is still set, so typeOid reports
    // date.
    type_ = QMetaType::fromType<QDate>();
    value_ = v.isValid() ? QVariant(v) : QVariant();
}

void Param::setAsDateTime(const QDateTime& v) {
    type_ = QMetaType::fromType<QDateTime>();
    value_ = v.date().isValid() && v.time().isValid() ? QVariant(v) : QVariant();
}

// Only the first value sets the type when none was set by a typed setter; later values keep it. A
// value whose canonical text is null is stored as an invalid QVariant.
void Param::setValue(const QVariant& v) {
    if (!type_.isValid())
        type_ = v.metaType();
    if (canonicalText(v).isNull())
        value_ = QVariant();
    else
        value_ = v;
}

unsigned int Param::typeOid() const {
    // pg_type's fixed OIDs (catalog/pg_type.dat).
    switch (type_.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return 1700; // numeric
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::UInt:
        return 20; // int8
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return 23; // int4
    case QMetaType::QString:
        return 25; // text
    case QMetaType::QDate:
        return 1082; // date
    case QMetaType::QDateTime:
        return 1114; // timestamp without time zone
    case QMetaType::QTime:
        return 1083; // time
    case QMetaType::Bool:
        return 16; // boolean
    default:
        return 0;
    }
}

bool Param::isNull() const {
    return canonicalText(value_).isNull();
}

QByteArray Param::text() const {
    return canonicalText(value_);
}

// ---------------------------------------------------------------- scanner

namespace {

bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c == QLatin1Char('#');
}

// At s[i] == '$': the length of a dollar-quote tag ("$$", "$tag$"), or 0.
qsizetype dollarTag(const QString& s, qsizetype i) {
    // For "$$" this returns 2 and for "$ab$" it returns 4. "$1" gives 0 because a digit cannot
    // start a tag, and "$ab" without a closing $ also gives 0.
    qsizetype j = i + 1;
    if (j < s.size() && s[j] == QLatin1Char('$'))
        return 2;
    if (j >= s.size() || !isNameStart(s[j]))
        return 0;
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
        ++j;
    if (j < s.size() && s[j] == QLatin1Char('$'))
        return j - i + 1;
    return 0;
}

// At s[i] == '[': a subscript (after an operand: a name, ')', ']' or a quoted name) rather than
// an array constructor (after ARRAY or an operator).
bool opensSubscript(const QString& s, qsizetype i) {
    // For "a [1]" and "f(x)[1]" this gives true; for "ARRAY[1]", "= [" or a '[' at the start it
    // gives false.
    qsizetype j = i - 1;
    while (j >= 0 && s[j].isSpace())
        --j;
    if (j < 0)
        return false;
    if (s[j] == QLatin1Char(')') || s[j] == QLatin1Char(']') || s[j] == QLatin1Char('"'))
        return true;
    if (!isNameChar(s[j]))
        return false;
    qsizetype k = j;
    while (k > 0 && isNameChar(s[k - 1]))
        --k;
    // The whole word before the bracket is compared, so "myarray[1]" is still a subscript.
    return QStringView(s).mid(k, j - k + 1).compare(QLatin1String("ARRAY"), Qt::CaseInsensitive) !=
           0;
}

struct Bracket {
    bool subscript;
    // This is the parenthesis depth when the bracket opened, so a colon inside parentheses nested
    // within the subscript is not taken as its slice colon.
    int parenDepth;
    bool sliced; // its slice colon was seen
};

} // namespace

// A repeated name reuses its number. "a = :x OR b = :X AND c = :y" becomes "a = $1 OR b = $1 AND c
// = $2" with names [X, Y]. If statements is given, it receives the number of non-empty statements.
QByteArray translateNamedParams(const QString& sql, QStringList* names,
                                bool standardConformingStrings, int* statements) {
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    int count = 0;
    bool content = false; // the current statement has something besides blanks and comments
    int parenDepth = 0;
    std::vector<Bracket> brackets;
    auto copyUntil = [&](qsizetype end) {
        out.append(QStringView(sql).mid(i, end - i));
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        // Any character other than a blank, a ';' or the start of a comment marks the statement as
        // having content.
        if (!c.isSpace() && c != QLatin1Char(';') &&
            !(c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) &&
            !(c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')))
            content = true;
        if (c == QLatin1Char('\'')) {
            // E'..' allows backslash escapes, and so does '..' while the server's
            // standard_conforming_strings is off; '' is a quote in every form. The prefix is
            // read from the text being sent: the E of a parameter's name (":E'..'") is gone there.
            const qsizetype o = out.size();
            // The letter before the quote must stand alone, so in "LIKE'x'" the E ends the word
            // LIKE and does not make an escape string.
            const bool escapes =
                !standardConformingStrings ||
                (o > 0 && (out[o - 1] == QLatin1Char('E') || out[o - 1] == QLatin1Char('e')) &&
                 (o < 2 || !isNameChar(out[o - 2])));
            qsizetype j = i + 1;
            while (j < n) {
                if (escapes && sql[j] == QLatin1Char('\\')) {
                    // Skipping two characters keeps an escaped quote from ending the literal. An
                    // unterminated literal runs to the end of the text through the qMin below.
                    j += 2;
                    continue;
                }
                if (sql[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && sql[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(qMin(j + 1, n));
        } else if (c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                // In a quoted identifier, "" is an escaped quote; anything else, a colon included,
                // is copied without change.
                if (sql[j] == QLatin1Char('"')) {
                    if (j + 1 < n && sql[j + 1] == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(qMin(j + 1, n));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // Up to the end of the line: a line feed or a carriage return, as the server reads it.
            qsizetype j = i + 2;
            while (j < n && sql[j] != QLatin1Char('\n') && sql[j] != QLatin1Char('\r'))
                ++j;
            copyUntil(j);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            // Block comments nest, so the comment ends only where depth returns to 0.
            int depth = 1;
            qsizetype j = i + 2;
            while (j < n && depth > 0) {
                if (sql[j] == QLatin1Char('/') && j + 1 < n && sql[j + 1] == QLatin1Char('*')) {
                    ++depth;
                    j += 2;
                } else if (sql[j] == QLatin1Char('*') && j + 1 < n &&
                           sql[j + 1] == QLatin1Char('/')) {
                    --depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            copyUntil(j);
        } else if (c == QLatin1Char('$') && (i == 0 || !isNameChar(sql[i - 1]))) {
            const qsizetype tagLen = dollarTag(sql, i);
            if (tagLen == 0) {
                // A '$' that opens no tag, such as a "$1" already in the text, is copied alone.
                copyUntil(i + 1);
                continue;
            }
            const QString tag = sql.mid(i, tagLen);
            const qsizetype close = sql.indexOf(tag, i + tagLen);
            // An unclosed dollar quote takes the rest of the text.
            copyUntil(close < 0 ? n : close + tagLen);
        } else if (c == QLatin1Char(';')) {
            // A ';' inside parentheses or brackets does not end a statement, and an empty
            // statement such as the second one in ";;" is not counted.
            if (parenDepth == 0 && brackets.empty()) {
                count += content ? 1 : 0;
                content = false;
            }
            copyUntil(i + 1);
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            parenDepth += c == QLatin1Char('(') ? 1 : -1;
            copyUntil(i + 1);
        } else if (c == QLatin1Char('[')) {
            // The depth is recorded so the slice check only accepts a colon at the bracket's own
            // level.
            brackets.push_back({opensSubscript(sql, i), parenDepth, false});
            copyUntil(i + 1);
        } else if (c == QLatin1Char(']')) {
            if (!brackets.empty())
                brackets.pop_back();
            copyUntil(i + 1);
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                copyUntil(i + 2); // a cast
                continue;
            }
            // The colon of an array slice (a[1:2], a[:n], a[n-1:n+1]) is never a parameter.
            if (!brackets.empty() && brackets.back().subscript && !brackets.back().sliced &&
                brackets.back().parenDepth == parenDepth) {
                brackets.back().sliced = true;
                copyUntil(i + 1);
                continue;
            }
            // A name, or a number (":1") where the colon does not end an operand.
            const bool numbered =
                i + 1 < n && sql[i + 1].isDigit() &&
                (i == 0 || !(isNameChar(sql[i - 1]) || sql[i - 1] == QLatin1Char(']') ||
                             sql[i - 1] == QLatin1Char(')')));
            if (i + 1 < n && (isNameStart(sql[i + 1]) || numbered)) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(sql[j]))
                    ++j;
                // Names are upper-cased, so :id and :ID share one number.
                const QString name = sql.mid(i + 1, j - i - 1).toUpper();
                qsizetype k = names->indexOf(name);
                if (k < 0) {
                    names->append(name);
                    k = names->size() - 1;
                }
                // "$n" right after a name or a "$" would be read as part of it ("a$1") or open
                // a dollar quote ("$$1"): it is kept apart.
                if (!out.isEmpty() && isNameChar(out.back()))
                    out.append(QLatin1Char(' '));
                out.append(QLatin1Char('$'));
                out.append(QString::number(k + 1));
                i = j;
                continue;
            }
            // A colon followed by neither a name nor a qualifying digit is copied as it is.
            copyUntil(i + 1);
        } else {
            copyUntil(i + 1);
        }
    }
    if (statements)
        *statements = count + (content ? 1 : 0);
    return out.toUtf8();
}

// ---------------------------------------------------------------- Query

Query::Query(Connection& connection, QObject* parent) : DataSet(parent), conn_(&connection) {}

Query::Query(Connection& connection, const QString& sql, QObject* parent)
    : DataSet(parent), conn_(&connection) {
    setSql(sql);
}

// An answer still on its way is dropped by the connection.
Query::~Query() {
    dropAnswer();
}

namespace {

// The server's standard_conforming_strings (on when the connection is closed: the default).
bool standardConformingStrings(const Connection& conn) {
    // Without a live handle, or when the server has not reported the setting, it counts as on.
    PGconn* c = conn.rawHandle();
    const char* v = c ? PQparameterStatus(c, "standard_conforming_strings") : nullptr;
    return !v || std::strcmp(v, "off") != 0;
}

} // namespace

void Query::setSql(const QString& sql) {
    // Any open result is closed before the text changes.
    close();
    sql_ = sql;
    translate(standardConformingStrings(*conn_));
}

namespace {

// A window builds the same queries each time it opens: the scan of a text is done once per
// process and remembered (up to a bound, for texts built with their values inside).
struct Translation {
    QByteArray sql;
    QStringList names;
    int statements = 0;
};

Translation translation(const QString& sql, bool standardConformingStrings) {
    static QMutex mutex;
    // A text is translated differently under each string mode, so each mode has its own cache.
    static QHash<QString, Translation> byText[2];
    QHash<QString, Translation>& cache = byText[standardConformingStrings ? 1 : 0];
    {
        const QMutexLocker lock(&mutex);
        // The lock is released while translating, so two threads may translate the same text at
        // once. Both then insert the same result.
        auto it = cache.constFind(sql);
        if (it != cache.constEnd())
            return *it;
    }
    Translation t;
    t.sql = translateNamedParams(sql, &t.names, standardConformingStrings, &t.statements);
    const QMutexLocker lock(&mutex);
    // The whole cache is emptied at 1024 entries rather than evicting single entries.
    if (cache.size() >= 1024)
        cache.clear();
    cache.insert(sql, t);
    return t;
}

} // namespace

void Query::translate(bool standardConformingStrings) {
    standardStrings_ = standardConformingStrings;
    Translation t = translation(sql_, standardConformingStrings);
    prepared_ = std::move(t.sql);
    statements_ = t.statements;
    const QStringList& names = t.names;
    std::vector<Param> params;
    params.reserve(size_t(names.size()));
    // New parameters follow the translated order, and each one takes the old parameter of the same
    // name with its value and type. Names come upper-cased from the translation, so the exact
    // comparison matches.
    for (const QString& name : names) {
        Param p(name);
        for (const Param& old : params_) {
            if (old.name() == name)
                p = old;
        }
        params.push_back(std::move(p));
    }
    params_ = std::move(params);
}

Param* Query::findParam(const QString& name) {
    for (Param& p : params_) {
        // Lookup ignores case, so paramByName("oid") finds a parameter written as :OID.
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

Param& Query::paramByName(const QString& name) {
    Param* p = findParam(name);
    if (!p)
        throw DataError(who() + QStringLiteral("Parameter '%1' not found").arg(name));
    return *p;
}

std::vector<QByteArray> Query::prepareToSend(PGconn* c) {
    // The layer reads ISO dates; session set-up code may have changed the style.
    const char* style = PQparameterStatus(c, "DateStyle");
    // When the session's DateStyle does not start with ISO, it is set to ISO before sending.
    if (style && std::strncmp(style, "ISO", 3) != 0)
        conn_->execute(QStringLiteral("SET DateStyle TO 'ISO, YMD'"));
    // The literals are read as the server reads them now (a SET may have changed it).
    if (standardConformingStrings(*conn_) != standardStrings_)
        translate(!standardStrings_);
    // Zero statements means the text holds only blanks, comments or semicolons.
    if (statements_ == 0)
        throw DataError(who() + QStringLiteral("O comando SQL está vazio."));
    // Several statements are sent through PQexec, which cannot bind values, so they are allowed
    // only without parameters.
    if (statements_ > 1 && !params_.empty())
        throw DataError(who() + QStringLiteral("O comando SQL tem %1 instruções e parâmetros: "
                                               "com parâmetros, envie uma instrução por vez.")
                                    .arg(statements_));
    std::vector<QByteArray> texts;
    texts.reserve(params_.size());
    for (const Param& p : params_)
        texts.push_back(p.text());
    return texts;
}

std::vector<unsigned int> Query::paramTypes() const {
    std::vector<unsigned int> types;
    types.reserve(params_.size());
    for (const Param& p : params_)
        types.push_back(typedParams_ ? p.typeOid() : 0);
    return types;
}

namespace {
std::vector<const char*> pointers(const std::vector<QByteArray>& texts) {
    std::vector<const char*> values;
    values.reserve(texts.size());
    // A null text gives a null pointer, which is sent as SQL NULL. The pointers stay valid only
    // while texts lives.
    for (const QByteArray& t : texts)
        values.push_back(t.isNull() ? nullptr : t.constData());
    return values;
}
} // namespace

void Query::sendAhead() {
    close();
    dropAnswer();
    PGconn* c = conn_->handle(); // takes any answer awaited, this query's own included
    std::vector<QByteArray> texts = prepareToSend(c);
    // Only one statement can go ahead, because PQsendQueryParams accepts one statement.
    if (statements_ > 1)
        throw DataError(who() + QStringLiteral("O comando SQL tem %1 instruções: envie uma "
                                               "instrução por vez.")
                                    .arg(statements_));
    const std::vector<const char*> values = pointers(texts);
    std::vector<Oid> types = paramTypes();
    conn_->aboutToSend(prepared_);
    if (!PQsendQueryParams(c, prepared_.constData(), int(values.size()),
                           types.empty() ? nullptr : types.data(),
                           values.empty() ? nullptr : values.data(), nullptr, nullptr, 0))
        throw errorFromResult(nullptr, *conn_);
    // The translated SQL, texts and types are kept so run can tell whether this answer fits the
    // statement it is asked to run.
    answer_ = Answer{prepared_, std::move(texts), std::move(types), nullptr, std::nullopt};
    conn_->sentAhead(this);
}

void Query::receiveAnswer(PGresult* result) {
    // An answer arriving after dropAnswer or the destructor has nothing to attach to, so its
    // result is freed.
    if (!answer_) {
        PQclear(result); // dropped meanwhile
        return;
    }
    answer_->result = result;
    PGconn* c = conn_->rawHandle();
    if (!c || PQstatus(c) != CONNECTION_OK) {
        // Told now, while the broken session still says why; the next statement connects again.
        answer_->lost = errorFromResult(answer_->result, *conn_);
        PQclear(answer_->result);
        answer_->result = nullptr;
    }
    // The queued call emits answerArrived from the event loop, after this call has returned.
    QMetaObject::invokeMethod(this, &Query::answerArrived, Qt::QueuedConnection);
}

void Query::dropAnswer() {
    // PQclear does nothing for a null result, which covers an answer still pending or already
    // handed over.
    if (answer_)
        PQclear(answer_->result);
    answer_.reset();
}

std::shared_ptr<ResultData> Query::run(bool wantRows, int* affected) {
    PGconn* c = conn_->handle(); // takes the answer of a query sent ahead (this one's too)
    const std::vector<QByteArray> texts = prepareToSend(c);
    const std::vector<Oid> types = paramTypes();
    PGresult* res = nullptr;
    // A value or type set after sendAhead makes the answer stale: it is dropped and the statement
    // is sent again.
    if (answer_ && answer_->sql == prepared_ && answer_->values == texts &&
        answer_->types == types) {
        // Sent ahead with these values: its answer stands for the statement.
        if (answer_->lost) {
            // The error is copied before reset destroys the answer that holds it.
            const DbError lost = *answer_->lost;
            answer_.reset();
            throw lost;
        }
        res = answer_->result;
        // Nulling the field leaves res as the only holder of the result, so dropping the answer
        // later cannot clear it.
        answer_->result = nullptr;
        answer_.reset();
    } else {
        dropAnswer();
        const std::vector<const char*> values = pointers(texts);
        conn_->aboutToSend(prepared_);
        // Several statements (no parameters) go as one simple query; the last one's result
        // counts.
        res = statements_ > 1
                  ? PQexec(c, prepared_.constData())
                  : PQexecParams(c, prepared_.constData(), int(values.size()),
                                 types.empty() ? nullptr : types.data(),
                                 values.empty() ? nullptr : values.data(), nullptr, nullptr, 0);
    }
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        DbError err = errorFromResult(res, *conn_);
        PQclear(res);
        throw err;
    }
    if (affected) {
        const char* n = PQcmdTuples(res);
        *affected = (n && *n) ? std::atoi(n) : (st == PGRES_TUPLES_OK ? PQntuples(res) : 0);
    }
    if (!wantRows) {
        PQclear(res);
        return nullptr;
    }
    // With rows wanted, a command that returns none, such as an UPDATE without RETURNING, is an
    // error.
    if (st != PGRES_TUPLES_OK) {
        PQclear(res);
        throw DataError(who() + QStringLiteral("Cursor not returned from Query"));
    }
    return std::make_shared<ResultData>(res);
}

void Query::open() {
    close();
    // beforeOpen runs before sending, so its handlers can still set parameters. afterOpen runs
    // once the fields and cursor are in place.
    beforeOpen(*this);
    auto data = run(true, nullptr);
    setFieldDefs(data->fields());
    result_ = std::move(data);
    row_ = 0;
    bof_ = true;
    eof_ = result_->rowCount() == 0;
    afterOpen(*this);
}

int Query::execSql() {
    close();
    int affected = 0;
    // No rows are kept; only the affected count is returned.
    run(false, &affected);
    return affected;
}

void Query::close() {
    result_.reset();
    clearFields();
    row_ = 0;
    bof_ = true;
    eof_ = true;
}

int Query::recordCount() const {
    return result_ ? result_->rowCount() : 0;
}

void Query::first() {
    row_ = 0;
    bof_ = true;
    eof_ = recordCount() == 0;
}

void Query::next() {
    // At the last row, eof is set and the row stays where it is.
    if (row_ + 1 < recordCount()) {
        ++row_;
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void Query::prior() {
    // At row 0, bof is set and the row stays 0.
    if (row_ > 0) {
        --row_;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

void Query::last() {
    // eof is set even when there are rows; bof only when there are none.
    row_ = qMax(0, recordCount() - 1);
    eof_ = true;
    bof_ = recordCount() == 0;
}

void Query::moveTo(int row) {
    const int n = recordCount();
    // The row is clamped into range, so with 5 rows a move to 9 lands on row 4. bof and eof are
    // set only for an empty result.
    row_ = qBound(0, row, qMax(0, n - 1));
    bof_ = n == 0;
    eof_ = n == 0;
}

QVariant Query::valueAt(int row, int fieldIndex) const {
    // An index outside the fields gives an invalid QVariant.
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    if (!result_ || row < 0 || row >= result_->rowCount())
        return QVariant(field(fieldIndex).dataType());
    return result_->value(row, fieldIndex);
}

QVariant Query::value(int fieldIndex) const {
    return valueAt(row_, fieldIndex);
}

} // namespace korbe::data
