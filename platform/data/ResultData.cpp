#include "platform/data/ResultData.h"

#include "platform/data/TypeOids.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace korbe::data {

namespace {

// Days from 1970-01-01 to y-m-d (proleptic Gregorian).
constexpr qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

inline bool digits(const char* s, int n, int* out) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned c = unsigned(s[i]) - '0';
        if (c > 9)
            return false;
        v = v * 10 + int(c);
    }
    *out = v;
    return true;
}

QString reportedName(const char* serverName) {
    const QString name = QString::fromUtf8(serverName);
    for (QChar c : name) {
        if (c.isUpper())
            return name; // the server kept a case of its own (a quoted alias): keep it
    }
    return name.toUpper();
}

} // namespace

FieldKind ResultData::kindOf(unsigned typeOid, int typeMod, int* precision, int* scale) {
    *precision = 0;
    *scale = 0;
    switch (typeOid) {
    case BOOLOID:
        return FieldKind::Boolean;
    case BYTEAOID:
        return FieldKind::Bytes;
    case INT2OID:
        return FieldKind::Int16;
    case INT4OID:
    case OIDOID:
        return FieldKind::Int32;
    case INT8OID:
        return FieldKind::Int64;
    case FLOAT4OID:
    case FLOAT8OID:
        return FieldKind::Double;
    case DATEOID:
    case TIMESTAMPOID:
    case TIMESTAMPTZOID:
        return FieldKind::DateTime;
    case NUMERICOID: {
        if (typeMod < 4)
            return FieldKind::Double; // no precision given
        const int t = typeMod - 4;
        *precision = (t >> 16) & 0xffff;
        int s = t & 0x7ff;
        if (s & 0x400)
            s -= 0x800; // negative scale (PostgreSQL 15)
        *scale = s;
        if (s != 0)
            return FieldKind::Double;
        if (*precision <= 2)
            return FieldKind::Int8;
        if (*precision <= 4)
            return FieldKind::Int16;
        if (*precision <= 8)
            return FieldKind::Int32;
        if (*precision <= 18)
            return FieldKind::Int64;
        return FieldKind::Double;
    }
    case BPCHAROID:
    case VARCHAROID:
        if (typeMod >= 4)
            *precision = typeMod - 4;
        return FieldKind::String;
    default:
        return FieldKind::String;
    }
}

bool ResultData::parseDateTime(const char* s, int len, qint64* msecs) {
    // yyyy-mm-dd (the year may have more digits), optional " hh:mm:ss[.ffffff]", optional zone
    // "+hh[:mm[:ss]]" (dropped: the wall clock of the session's zone is kept), optional " BC".
    int i = 0;
    qint64 year = 0;
    while (i < len && s[i] >= '0' && s[i] <= '9')
        year = year * 10 + (s[i++] - '0');
    if (i < 4 || i + 6 > len || s[i] != '-' || s[i + 3] != '-')
        return false;
    int month = 0, day = 0;
    if (!digits(s + i + 1, 2, &month) || !digits(s + i + 4, 2, &day))
        return false;
    i += 6;
    qint64 ms = 0;
    if (i + 9 <= len && s[i] == ' ' && s[i + 3] == ':') {
        int h = 0, mi = 0, se = 0;
        if (!digits(s + i + 1, 2, &h) || !digits(s + i + 4, 2, &mi) || !digits(s + i + 7, 2, &se))
            return false;
        ms = (qint64(h) * 3600 + mi * 60 + se) * 1000;
        i += 9;
        if (i < len && s[i] == '.') {
            ++i;
            int scale = 100;
            while (i < len && s[i] >= '0' && s[i] <= '9') {
                ms += (s[i] - '0') * scale;
                scale /= 10;
                ++i;
            }
        }
    }
    if (len >= 3 && std::memcmp(s + len - 3, " BC", 3) == 0)
        year = 1 - year;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    *msecs = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400000 + ms;
    return true;
}

ResultData::ResultData(PGresult* res) : res_(res), rows_(PQntuples(res)) {
    const int n = PQnfields(res);
    fields_.resize(size_t(n));
    columns_.resize(size_t(n));
    for (int c = 0; c < n; ++c) {
        FieldDef& f = fields_[size_t(c)];
        const char* fname = PQfname(res, c);
        f.serverName = QString::fromUtf8(fname);
        f.name = reportedName(fname);
        f.typeOid = PQftype(res, c);
        f.typeMod = PQfmod(res, c);
        f.kind = kindOf(f.typeOid, f.typeMod, &f.precision, &f.scale);
        f.tableOid = PQftable(res, c);
        f.tableColumn = PQftablecol(res, c);
        columns_[size_t(c)].exactNumeric = f.kind == FieldKind::Double && f.typeOid == NUMERICOID;
    }
}

ResultData::~ResultData() {
    PQclear(res_);
}

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The cell of a numeric value that a double cannot hold: a NaN payload no parse produces (the
// cell is written and compared as an integer, never through a floating-point register).
constexpr qint64 kExactText = qint64(0x7ff44b4f52424544LL);

// Significant digits of a plain decimal text (from the first non-zero digit to the last); -1 when
// it is not plain decimal (exponent, NaN, Infinity). A double holds up to 15 exactly.
int significantDigits(const char* s) {
    const char* p = s;
    if (*p == '-' || *p == '+')
        ++p;
    int first = -1;
    int last = -1;
    int count = 0;
    bool dot = false;
    for (; *p; ++p) {
        if (*p == '.' && !dot) {
            dot = true;
            continue;
        }
        const unsigned c = unsigned(*p) - '0';
        if (c > 9)
            return -1;
        if (c != 0) {
            if (first < 0)
                first = count;
            last = count;
        }
        ++count;
    }
    return first < 0 ? 0 : last - first + 1;
}

// Plain decimal text ("-123.45") in one pass. A mantissa below 2^53 divided by an exact power of
// ten is correctly rounded, so the result equals from_chars'; anything else (exponent, more
// digits, NaN, Infinity) goes the slow way. *exact is false when the text has more significant
// digits than a double holds.
inline double parseDouble(const char* s, bool* exact) {
    const char* p = s;
    const bool neg = *p == '-';
    if (neg || *p == '+')
        ++p;
    quint64 m = 0;
    int digits = 0;
    for (unsigned c = unsigned(*p) - '0'; c <= 9; c = unsigned(*++p) - '0') {
        m = m * 10 + c;
        ++digits;
    }
    int frac = 0;
    if (*p == '.') {
        for (unsigned c = unsigned(*++p) - '0'; c <= 9; c = unsigned(*++p) - '0') {
            m = m * 10 + c;
            ++frac;
        }
    }
    *exact = true;
    if (*p == 0 && digits + frac > 0 && digits + frac <= 15) {
        const double v = double(m) / kPow10[frac];
        return neg ? -v : v;
    }
    *exact = significantDigits(s) <= 15; // zeros counted above, or not plain decimal
    double d = 0;
    const auto rc = std::from_chars(s, s + std::strlen(s), d);
    if (rc.ec == std::errc())
        return d;
    if (s[0] == 'N' || s[0] == 'n')
        return std::numeric_limits<double>::quiet_NaN();
    return s[0] == '-' ? -std::numeric_limits<double>::infinity()
                       : std::numeric_limits<double>::infinity();
}

inline qint64 parseInteger(const char* s) {
    const char* p = s;
    const bool neg = *p == '-';
    if (neg || *p == '+')
        ++p;
    quint64 v = 0;
    for (unsigned c = unsigned(*p) - '0'; c <= 9; c = unsigned(*++p) - '0')
        v = v * 10 + c;
    if (*p != 0) // a numeric(p,0) never has a fraction; round whatever came
        return qint64(std::llround(std::strtod(s, nullptr)));
    return neg ? -qint64(v) : qint64(v);
}

// s matches the pattern ('9' a digit, anything else itself), read left to right so that a shorter
// text stops at its terminator.
template <size_t N> inline bool matchesPattern(const char* s, const char (&pattern)[N]) {
    for (size_t i = 0; i + 1 < N; ++i) {
        if (pattern[i] == '9' ? unsigned(s[i]) - '0' > 9 : s[i] != pattern[i])
            return false;
    }
    return true;
}

inline int twoDigits(const char* s) {
    return (s[0] - '0') * 10 + (s[1] - '0');
}

// The last date text of a column and its day number: consecutive rows often share the day.
struct DayCache {
    char text[10] = {};
    qint64 days = 0;
};

// "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss" (what date and timestamp(0) columns give); anything else
// returns false for the general parser.
inline bool parseCommonDateTime(const char* s, DayCache& cache, qint64* msecs) {
    if (!matchesPattern(s, "9999-99-99"))
        return false;
    qint64 days = 0;
    if (std::memcmp(s, cache.text, 10) == 0) {
        days = cache.days;
    } else {
        const int m = twoDigits(s + 5);
        const int d = twoDigits(s + 8);
        if (m < 1 || m > 12 || d < 1 || d > 31)
            return false;
        days = daysFromCivil(twoDigits(s) * 100 + twoDigits(s + 2), unsigned(m), unsigned(d));
        std::memcpy(cache.text, s, 10);
        cache.days = days;
    }
    if (s[10] == 0) {
        *msecs = days * 86400000;
        return true;
    }
    if (!matchesPattern(s + 10, " 99:99:99") || s[19] != 0)
        return false;
    const qint64 secs =
        qint64(twoDigits(s + 11)) * 3600 + twoDigits(s + 14) * 60 + twoDigits(s + 17);
    *msecs = days * 86400000 + secs * 1000;
    return true;
}

int cellWidth(FieldKind kind) {
    switch (kind) {
    case FieldKind::Int8:
        return 1;
    case FieldKind::Int16:
        return 2;
    case FieldKind::Int32:
        return 4;
    case FieldKind::Int64:
    case FieldKind::Double:
    case FieldKind::DateTime:
        return 8;
    default:
        return 0;
    }
}

template <typename T> inline void store(unsigned char* cells, int row, T v) {
    std::memcpy(cells + size_t(row) * sizeof(T), &v, sizeof(T));
}

// One integer column into cells of T (PQgetvalue gives "" for NULL: stored as 0).
template <typename T>
void parseIntegers(const PGresult* res, int rows, int col, unsigned char* cells) {
    for (int r = 0; r < rows; ++r) {
        const char* s = PQgetvalue(res, r, col);
        store<T>(cells, r, T(*s ? parseInteger(s) : 0));
    }
}

} // namespace

template <typename T> T ResultData::cell(int row, int col) const {
    if (!columns_[size_t(col)].parsed)
        parseColumn(col);
    T v;
    std::memcpy(&v, columns_[size_t(col)].cells.get() + size_t(row) * sizeof(T), sizeof(T));
    return v;
}

void ResultData::parseColumn(int c) const {
    const FieldDef& f = fields_[size_t(c)];
    Column& column = columns_[size_t(c)];
    column.parsed = true;
    const int width = cellWidth(f.kind);
    if (width == 0)
        return;
    unsigned char* cells = new unsigned char[size_t(rows_) * size_t(width)]; // all written below
    column.cells.reset(cells);
    // PQgetvalue gives "" for NULL; an empty text is never a number or a date.
    switch (f.kind) {
    case FieldKind::Int8:
        parseIntegers<qint8>(res_, rows_, c, cells);
        break;
    case FieldKind::Int16:
        parseIntegers<qint16>(res_, rows_, c, cells);
        break;
    case FieldKind::Int32:
        parseIntegers<qint32>(res_, rows_, c, cells);
        break;
    case FieldKind::Int64:
        parseIntegers<qint64>(res_, rows_, c, cells);
        break;
    case FieldKind::Double:
        for (int r = 0; r < rows_; ++r) {
            const char* s = PQgetvalue(res_, r, c);
            bool exact = true;
            const double d = *s ? parseDouble(s, &exact) : 0.0;
            if (exact || !column.exactNumeric)
                store<double>(cells, r, d);
            else
                store<qint64>(cells, r, kExactText);
        }
        break;
    default: {
        DayCache day;
        for (int r = 0; r < rows_; ++r) {
            const char* s = PQgetvalue(res_, r, c);
            qint64 ms = 0;
            if (*s && !parseCommonDateTime(s, day, &ms) &&
                !parseDateTime(s, int(std::strlen(s)), &ms))
                ms = std::numeric_limits<qint64>::min(); // infinity and the like: invalid
            store<qint64>(cells, r, ms);
        }
        break;
    }
    }
}

bool ResultData::isNull(int row, int col) const {
    return PQgetisnull(res_, row, col) != 0;
}

const char* ResultData::text(int row, int col, int* length) const {
    if (PQgetisnull(res_, row, col))
        return nullptr;
    *length = PQgetlength(res_, row, col);
    return PQgetvalue(res_, row, col);
}

QVariant ResultData::value(int row, int col) const {
    const FieldKind kind = fields_[size_t(col)].kind;
    if (PQgetisnull(res_, row, col))
        return QVariant(metaTypeOf(kind));
    switch (kind) {
    case FieldKind::String:
        return QVariant(QString::fromUtf8(PQgetvalue(res_, row, col), PQgetlength(res_, row, col)));
    case FieldKind::Int8:
        return QVariant::fromValue<signed char>(cell<qint8>(row, col));
    case FieldKind::Int16:
        return QVariant::fromValue<short>(cell<qint16>(row, col));
    case FieldKind::Int32:
        return QVariant(int(cell<qint32>(row, col)));
    case FieldKind::Int64:
        return QVariant(qlonglong(cell<qint64>(row, col)));
    case FieldKind::Double:
        if (columns_[size_t(col)].exactNumeric && cell<qint64>(row, col) == kExactText)
            return exactDecimal(QString::fromLatin1(PQgetvalue(res_, row, col)));
        return QVariant(cell<double>(row, col));
    case FieldKind::DateTime: {
        const qint64 ms = cell<qint64>(row, col);
        if (ms == std::numeric_limits<qint64>::min())
            return QVariant(QDateTime());
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    case FieldKind::Boolean:
        return QVariant(PQgetvalue(res_, row, col)[0] == 't');
    case FieldKind::Bytes: {
        size_t n = 0;
        unsigned char* raw =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(res_, row, col)), &n);
        QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(n));
        PQfreemem(raw);
        return QVariant(out);
    }
    }
    return {};
}

} // namespace korbe::data
