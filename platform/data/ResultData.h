#pragma once

#include "platform/data/Error.h"
#include "platform/data/Field.h"

#include <QVariant>

#include <memory>
#include <vector>

typedef struct pg_result PGresult;

namespace korbe::data {

class Connection;

// The DbError of a failed statement (res may be null): the server's primary message and
// SQLSTATE, or, for a lost connection, libpq's message (never empty).
DbError errorFromResult(const PGresult* res, const Connection& conn);

// The rows of one PGresult, kept compactly: the PGresult itself (texts are read from it on
// demand) plus one cell per value of a numeric or date-time column, as wide as its kind needs
// (1 byte for Int8 ... 8 for Int64, Double and DateTime). A column is parsed once, whole, the
// first time one of its values is asked for: columns nobody reads cost nothing.
// A numeric value a double cannot hold exactly is marked in its cell and read from its text as a
// Decimal. Shared (read-only) between a Query and the RecordSet that read it.
class ResultData {
public:
    // Takes ownership of res (a PGRES_TUPLES_OK result).
    explicit ResultData(PGresult* res);
    ~ResultData();
    ResultData(const ResultData&) = delete;
    ResultData& operator=(const ResultData&) = delete;

    int rowCount() const { return rows_; }
    int columnCount() const { return int(fields_.size()); }
    const std::vector<FieldDef>& fields() const { return fields_; }

    bool isNull(int row, int col) const;
    QVariant value(int row, int col) const;
    // Raw text of a value (not for Bytes), nullptr for NULL.
    const char* text(int row, int col, int* length) const;

    // Pieces used by the parser; exposed for tests.
    static FieldKind kindOf(unsigned typeOid, int typeMod, int* precision, int* scale);
    // "yyyy-mm-dd[ hh:mm:ss[.ffffff]][+zz[:zz]]" -> msecs since 1970-01-01 of that wall clock.
    static bool parseDateTime(const char* s, int len, qint64* msecs);

private:
    struct Column {
        std::unique_ptr<unsigned char[]> cells; // null for String / Bytes / Boolean
        bool exactNumeric = false;              // a numeric column: cells may ask for the text
        bool parsed = false;                    // cells filled (or none needed)
    };
    void parseColumn(int col) const;
    template <typename T> T cell(int row, int col) const;

    PGresult* res_;
    int rows_;
    std::vector<FieldDef> fields_;
    mutable std::vector<Column> columns_; // filled column by column, on first read
};

} // namespace korbe::data
