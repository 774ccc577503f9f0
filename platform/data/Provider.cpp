/*
 * Writes one record's changes back to a single table and re-reads single rows, working on top of a
 * Query. fetch opens the wrapped query, takes its result and field definitions, and closes it
 * again. Each apply method collects its parameter values into one vector in the order of their $n
 * placeholders and resolves the target table with qualifiedTable. It then hands the SQL and values
 * to run, which sends them as untyped text parameters and returns the server's affected-row count.
 * fetchRow wraps the query's translated SQL as a subquery filtered by the key fields, reusing the
 * query's own parameter values so the new $n numbers continue after them.
 */
#include "platform/data/Provider.h"

#include "platform/data/ResultData.h"
#include "platform/data/TypeOids.h"
#include "platform/data/ValueText.h"

#include <libpq-fe.h>

#include <QRegularExpression>

namespace korbe::data {

namespace {

// A time stamp column that can hold more than the milliseconds a QDateTime keeps (timestamp,
// timestamp(4..6)): its value is compared at the milliseconds it was read with.
bool finerThanMilliseconds(const FieldDef& f) {
    // A typeMod of -1 means no declared precision, which keeps microseconds; 0 to 3 fractional
    // digits fit within a QDateTime's milliseconds.
    return (f.typeOid == TIMESTAMPOID || f.typeOid == TIMESTAMPTZOID) &&
           (f.typeMod < 0 || f.typeMod > 3);
}

// An invalid QVariant and a null one count as equal, so an invalid value against a null int is no
// change. A null against 0 is a change. Only when both have a value is operator!= used.
bool differs(const QVariant& a, const QVariant& b) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an != bn;
    return a != b;
}

} // namespace

Provider::Provider(Query& query, QObject* parent) : QObject(parent), query_(&query) {}

QString Provider::tableName() const {
    // A hooked handler that returns an empty name falls back to the name given by setTableName.
    if (getTableName.hooked()) {
        const QString t = getTableName();
        if (!t.isEmpty())
            return t;
    }
    return table_;
}

// The field definitions are copied while the query is still open, so they carry the flags its
// AfterOpen set. The returned shared pointer keeps the rows alive after close drops the query's
// own reference.
std::shared_ptr<const ResultData> Provider::fetch(std::vector<FieldDef>* fields) {
    query_->open();
    auto data = query_->result();
    *fields = query_->fieldDefs();
    query_->close();
    return data;
}

QString Provider::qualifiedTable(const std::vector<FieldDef>& fields) {
    const QString name = tableName().trimmed();
    if (!name.isEmpty()) {
        // The whole string must be one name or schema.name, where each part is a double-quoted
        // name with "" as an escaped quote or a plain identifier. So sch."My ""T""" passes, while
        // a.b.c and t;x throw. The pattern is static, so it is compiled once.
        static const QRegularExpression valid(QStringLiteral(
            R"(\A(?:"(?:[^"]|"")+"|[A-Za-z_][A-Za-z0-9_$]*)(?:\.(?:"(?:[^"]|"")+"|[A-Za-z_][A-Za-z0-9_$]*))?\z)"));
        if (!valid.match(name).hasMatch())
            throw DataError(QStringLiteral("Invalid table name '%1'").arg(name));
        return name;
    }
    // The table of the key column (or the first column taken from a table).
    unsigned oid = 0;
    // The first column that belongs to a table is taken, then each key column replaces it. For
    // columns [expression, t1.a, key t2.id] the result is t2's OID.
    for (const FieldDef& f : fields) {
        if (f.tableOid != 0 && (oid == 0 || f.flags.testFlag(pfInKey)))
            oid = f.tableOid;
    }
    if (oid == 0)
        throw DataError(QStringLiteral("Unable to resolve the table to update"));
    // quote_ident on both parts makes the returned name usable directly in the statement text.
    Query q(query_->connection(),
            QStringLiteral("SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname) FROM "
                           "pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE c.oid = :OID"));
    q.paramByName(QStringLiteral("OID")).setAsInteger(oid);
    q.open();
    // No row comes back when the OID no longer names a relation.
    if (q.isEmpty())
        throw DataError(QStringLiteral("Unable to resolve the table to update"));
    return q.field(0).asString();
}

int Provider::run(const QString& sql, const std::vector<QVariant>& values) {
    // This is set before sending, so it also holds the statement that just failed.
    lastStatement_ = sql;
    PGconn* c = query_->connection().handle();
    std::vector<QByteArray> texts;
    std::vector<const char*> ptrs;
    // Reserving keeps texts from reallocating while ptrs holds pointers into its elements.
    texts.reserve(values.size());
    for (const QVariant& v : values) {
        texts.push_back(canonicalText(v));
        // A null text becomes a null pointer, which libpq sends as SQL NULL.
        ptrs.push_back(texts.back().isNull() ? nullptr : texts.back().constData());
    }
    const QByteArray text = sql.toUtf8();
    query_->connection().aboutToSend(text);
    // No parameter types are given, so the server infers each one from its context. The result is
    // requested in text format.
    PGresult* res = PQexecParams(c, text.constData(), int(ptrs.size()), nullptr,
                                 ptrs.empty() ? nullptr : ptrs.data(), nullptr, nullptr, 0);
    // A null PGresult, which libpq returns on out-of-memory or a lost connection, is treated as a
    // fatal error.
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        DbError err = errorFromResult(res, query_->connection());
        PQclear(res);
        throw err;
    }
    // PQcmdTuples gives an empty string for commands without a row count, and that is read as 0.
    const char* n = PQcmdTuples(res);
    const int affected = (n && *n) ? std::atoi(n) : 0;
    PQclear(res);
    return affected;
}

QString Provider::whereClause(const std::vector<FieldDef>& fields,
                              const std::vector<QVariant>& oldValues, bool keyOnly,
                              std::vector<QVariant>* params) {
    QStringList terms;
    // Values are appended to params, which may already hold the SET values, so each placeholder
    // number is the vector's size after the push. With two SET values, the first key becomes $3.
    for (size_t f = 0; f < fields.size(); ++f) {
        const bool use =
            keyOnly ? fields[f].flags.testFlag(pfInKey) : fields[f].flags.testFlag(pfInWhere);
        if (!use)
            continue;
        const QString col = quoteIdentifier(fields[f].serverName);
        const QVariant& v = oldValues[f];
        const bool text = fields[f].kind == FieldKind::String || fields[f].kind == FieldKind::Bytes;
        const bool null = !v.isValid() || v.isNull();
        // noText covers a value that is not null but has no canonical text.
        const bool noText = null || canonicalText(v).isNull();
        // For non-text kinds a value without text can only be compared as NULL; for String and
        // Bytes it is an empty text.
        if (null || (noText && !text)) {
            terms << col + QStringLiteral(" IS NULL");
        } else if (noText) {
            // An empty text that is not null (bound, it would be sent as NULL).
            terms << col + QStringLiteral(" = ''");
        } else {
            params->push_back(v);
            // The column is truncated to milliseconds to match the value as it was read. Compared
            // at full precision, a stored microsecond part would make no row match.
            if (finerThanMilliseconds(fields[f]))
                terms << QStringLiteral("date_trunc('milliseconds', %1) = $%2")
                             .arg(col)
                             .arg(params->size());
            else
                terms << QStringLiteral("%1 = $%2").arg(col).arg(params->size());
        }
    }
    // This throws when the mode's flag (pfInKey or pfInWhere) is set on no field.
    if (terms.isEmpty())
        throw DataError(QStringLiteral("Unable to find record. No key specified"));
    return terms.join(QStringLiteral(" AND "));
}

int Provider::applyUpdate(const std::vector<FieldDef>& fields,
                          const std::vector<QVariant>& oldValues,
                          const std::vector<QVariant>& newValues) {
    std::vector<QVariant> params;
    QStringList sets;
    for (size_t f = 0; f < fields.size(); ++f) {
        if (!fields[f].flags.testFlag(pfInUpdate) || !differs(oldValues[f], newValues[f]))
            continue;
        params.push_back(newValues[f]);
        sets << QStringLiteral("%1 = $%2")
                    .arg(quoteIdentifier(fields[f].serverName))
                    .arg(params.size());
    }
    // Returning 1 keeps the caller from treating an unchanged row as not found.
    if (sets.isEmpty())
        return 1; // nothing of the table changed: nothing to write
    // The table is resolved only after something is known to change, so an unchanged row costs no
    // catalog query.
    const QString table = qualifiedTable(fields);
    const QString where =
        whereClause(fields, oldValues, mode_ == UpdateMode::WhereKeyOnly, &params);
    return run(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                   .arg(table, sets.join(QStringLiteral(", ")), where),
               params);
}

int Provider::applyInsert(const std::vector<FieldDef>& fields,
                          const std::vector<QVariant>& newValues) {
    std::vector<QVariant> params;
    QStringList cols;
    QStringList holes;
    for (size_t f = 0; f < fields.size(); ++f) {
        // Values without text are left out, so those columns take the table's defaults.
        if (!fields[f].flags.testFlag(pfInUpdate) || canonicalText(newValues[f]).isNull())
            continue;
        params.push_back(newValues[f]);
        cols << quoteIdentifier(fields[f].serverName);
        holes << QStringLiteral("$%1").arg(params.size());
    }
    const QString table = qualifiedTable(fields);
    if (cols.isEmpty())
        return run(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table), params);
    return run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(table, cols.join(QStringLiteral(", ")), holes.join(QStringLiteral(", "))),
               params);
}

int Provider::applyDelete(const std::vector<FieldDef>& fields,
                          const std::vector<QVariant>& oldValues) {
    bool hasKey = false;
    // Any key field makes the delete match by keys only; otherwise the pfInWhere fields are used.
    for (const FieldDef& f : fields)
        hasKey = hasKey || f.flags.testFlag(pfInKey);
    std::vector<QVariant> params;
    const QString table = qualifiedTable(fields);
    const QString where = whereClause(fields, oldValues, hasKey, &params);
    return run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where), params);
}

std::shared_ptr<const ResultData> Provider::fetchRow(const std::vector<FieldDef>& fields,
                                                     const std::vector<QVariant>& keyValues) {
    // preparedSql already has $n placeholders. Trailing semicolons are stripped because they
    // cannot appear inside the subquery, so "SELECT 1 ;; " becomes "SELECT 1".
    QString inner = QString::fromUtf8(query_->preparedSql()).trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner = inner.left(inner.size() - 1).trimmed();
    std::vector<QVariant> params;
    // The query's own values come first, so the inner $1..$k stay bound, and key values continue
    // at $k+1.
    for (int i = 0; i < query_->paramCount(); ++i)
        params.push_back(query_->param(i).value());
    QStringList terms;
    for (size_t f = 0; f < fields.size(); ++f) {
        if (!fields[f].flags.testFlag(pfInKey))
            continue;
        // Key columns are qualified by the derived table's alias, so they refer to the subquery's
        // output columns.
        const QString col = QStringLiteral("korbe_row.") + quoteIdentifier(fields[f].serverName);
        if (canonicalText(keyValues[f]).isNull()) {
            terms << col + QStringLiteral(" IS NULL");
        } else {
            params.push_back(keyValues[f]);
            terms << QStringLiteral("%1 = $%2").arg(col).arg(params.size());
        }
    }
    if (terms.isEmpty())
        throw DataError(QStringLiteral("Unable to find record. No key specified"));
    const QString sql = QStringLiteral("SELECT * FROM (\n%1\n) korbe_row WHERE %2")
                            .arg(inner, terms.join(QStringLiteral(" AND ")));
    PGconn* c = query_->connection().handle();
    std::vector<QByteArray> texts;
    std::vector<const char*> ptrs;
    texts.reserve(params.size());
    for (const QVariant& v : params) {
        texts.push_back(canonicalText(v));
        ptrs.push_back(texts.back().isNull() ? nullptr : texts.back().constData());
    }
    const QByteArray text = sql.toUtf8();
    query_->connection().aboutToSend(text);
    PGresult* res = PQexecParams(c, text.constData(), int(ptrs.size()), nullptr,
                                 ptrs.empty() ? nullptr : ptrs.data(), nullptr, nullptr, 0);
    // Unlike run, only a row-returning result is accepted here.
    if (!res || PQresultStatus(res) != PGRES_TUPLES_OK) {
        DbError err = errorFromResult(res, query_->connection());
        PQclear(res);
        throw err;
    }
    // res is handed to ResultData and is not cleared here.
    return std::make_shared<ResultData>(res);
}

} // namespace korbe::data
