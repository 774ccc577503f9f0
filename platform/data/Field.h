#pragma once

#include <QDateTime>
#include <QFlags>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace korbe::data {

class DataSet;

// Write-back flags of a field, read by the Provider:
//   pfInUpdate  the field is written by inserts and updates;
//   pfInWhere   the field's old value finds the row in the WHERE clause (update mode WhereAll);
//   pfInKey     the field is part of the key (WHERE clause of update mode WhereKeyOnly, deletes,
//               and re-reading a record).
// A field that comes out of a query has pfInUpdate | pfInWhere.
enum ProviderFlag : unsigned { pfInUpdate = 0x1, pfInWhere = 0x2, pfInKey = 0x4, pfHidden = 0x8 };
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

// Kind of value a field holds, from the result column's type:
//   numeric with scale >= 1, numeric without precision, numeric(19+, 0), float4, float8 -> Double
//   numeric(1..2, 0) -> Int8   numeric(3..4, 0) -> Int16   numeric(5..8, 0) -> Int32
//   numeric(9..18, 0) -> Int64 smallint -> Int16   integer, oid -> Int32   bigint -> Int64
//   date, timestamp, timestamptz -> DateTime      char, varchar, text, name, others -> String
//   boolean -> Boolean         bytea -> Bytes
enum class FieldKind : unsigned char {
    String,
    Int8,
    Int16,
    Int32,
    Int64,
    Double,
    DateTime,
    Boolean,
    Bytes
};

// The QVariant type of a kind: Int8 -> QMetaType::SChar, Int16 -> Short, Int32 -> Int,
// Int64 -> LongLong, Double -> Double, DateTime -> QDateTime, String -> QString, Boolean -> Bool,
// Bytes -> QByteArray. A null value is a null QVariant of that type.
// Beware: QVariant::toString() of a SChar value gives a character, not digits; print values
// with Field::asString() / displayText(), which write every number in digits.
QMetaType metaTypeOf(FieldKind kind);
bool isNumeric(FieldKind kind);
bool isInteger(FieldKind kind);

// Date-times: every date and time stamp is a QDateTime with Qt::UTC timeSpec that carries the
// wall-clock value exactly as the database holds it (a date is that day at 00:00:00). It never
// shifts, whatever the process's TZ or the session's time zone. Use date(), time(), toString();
// do not convert it with toLocalTime(). Values given to setValue()/Param (QDate, QDateTime of
// any timeSpec) are taken by their wall-clock fields.
QDateTime wallClock(const QDateTime& dt);
QDateTime wallClock(const QDate& d);

// Description of a result column, copied from a Query to the RecordSet that reads it (flags
// included, so flags set in the query's AfterOpen reach the provider).
struct FieldDef {
    QString name;       // as reported: upper case when the server gave an all-lower-case name
    QString serverName; // as the server gave it; used, quoted, in generated SQL
    FieldKind kind = FieldKind::String;
    unsigned typeOid = 0;
    int typeMod = -1;
    int precision = 0; // numeric precision (0 unknown); varchar/char length
    int scale = 0;     // numeric scale
    unsigned tableOid = 0;
    int tableColumn = 0;
    ProviderFlags flags = ProviderFlags(pfInUpdate | pfInWhere);
    bool required = false; // a null value refuses the post ("Field 'X' must have a value")
    bool readOnly = false; // setValue refuses
    QString displayLabel;  // caption (defaults to name)
};

// A field of a DataSet: its description plus the value of the dataset's current row.
// Reading a field of an empty or closed dataset gives null. Setting needs a RecordSet in edit or
// insert state (a Query's fields are read-only).
class Field {
public:
    Field(DataSet* owner, int index, FieldDef def)
        : owner_(owner), index_(index), def_(std::move(def)) {}

    const QString& name() const { return def_.name; }
    const QString& fieldName() const { return def_.name; }
    const QString& serverName() const { return def_.serverName; }
    int index() const { return index_; }
    FieldKind kind() const { return def_.kind; }
    QMetaType dataType() const { return metaTypeOf(def_.kind); }
    const FieldDef& def() const { return def_; }
    DataSet& dataSet() const { return *owner_; }

    ProviderFlags providerFlags() const { return def_.flags; }
    void setProviderFlags(ProviderFlags flags) { def_.flags = flags; }
    bool required() const { return def_.required; }
    void setRequired(bool required) { def_.required = required; }
    bool readOnly() const { return def_.readOnly; }
    void setReadOnly(bool readOnly) { def_.readOnly = readOnly; }
    QString displayLabel() const {
        return def_.displayLabel.isEmpty() ? def_.name : def_.displayLabel;
    }
    void setDisplayLabel(const QString& label) { def_.displayLabel = label; }

    // Current row.
    QVariant value() const;
    bool isNull() const;
    // Value as read from the database (null for an inserted row); for a Query = value().
    QVariant oldValue() const;

    // Conversions in the client dataset's manner: null gives "" / 0 / invalid date-time / false.
    // asString of a number is its shortest exact form ("12", "12.5"); of a date "dd/MM/yyyy",
    // of a date-time with a time "dd/MM/yyyy hh:mm:ss". asFloat/asInteger of a text that is not
    // a number throw DataError ("'abc' is not a valid floating point value").
    QString asString() const;
    double asFloat() const;
    qint64 asInteger() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;

    // Writing (RecordSet in edit/insert state; converts to the field's kind, throws DataError
    // when it cannot; an empty text sets null).
    void setValue(const QVariant& v);
    void setAsString(const QString& v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsInteger(qint64 v) { setValue(v); }
    void setAsDateTime(const QDateTime& v) { setValue(v); }
    void clear() { setValue(QVariant()); }

private:
    friend class DataSet;
    DataSet* owner_;
    int index_;
    FieldDef def_;
};

// An exact decimal number that a double cannot hold (more than 15 significant digits): the value
// of a Double field read from such a numeric (numeric without precision, numeric(16+, s)) or
// typed into a Double field, so it is shown and written back digit for digit. text is plain
// notation without exponent, leading zeros or trailing fractional zeros ("-1234567890.123456789").
// A QVariant holding one converts to double (rounded), qlonglong and QString.
struct Decimal {
    QString text;
    friend bool operator==(const Decimal& a, const Decimal& b) { return a.text == b.text; }
};
// The Decimal of a plain decimal text ("-0012.3400", no exponent) when it has more than 15
// significant digits; an invalid QVariant otherwise (a double holds it: use the double).
QVariant exactDecimal(QStringView text);
bool isDecimal(const QVariant& v);

// Converts v to the field kind's QVariant (null stays a typed null; empty text is null).
// Throws DataError when the value does not fit the kind ("'abc' is not a valid integer value").
QVariant convertTo(FieldKind kind, const QVariant& v);

// Two values of a field are the same: both null, or equal (numbers by value, texts exactly).
bool sameValue(const QVariant& a, const QVariant& b);

// The text of a value as asString() gives it.
QString displayText(FieldKind kind, const QVariant& v);

} // namespace korbe::data
