/*
 * Converts values between QVariant types and the nine field kinds, and gives the display text a
 * field shows. convertTo() is the hub. It uses the text parsers for numbers and date-times, stores
 * integers in the exact QVariant type of their kind, and keeps numbers with more than 15
 * significant digits as Decimal texts. Every date-time it produces is relabelled as wall-clock
 * UTC. Field's readers fetch the current row's value from the owning DataSet and pass it through
 * convertTo() or displayText(); setValue() hands the raw value to the DataSet.
 */
#include "platform/data/Field.h"

#include "platform/data/DataSet.h"
#include "platform/data/ShortDate.h"
#include "platform/data/ValueText.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace korbe::data {

QMetaType metaTypeOf(FieldKind kind) {
    switch (kind) {
    case FieldKind::Int8:
        return QMetaType(QMetaType::SChar);
    case FieldKind::Int16:
        return QMetaType(QMetaType::Short);
    case FieldKind::Int32:
        return QMetaType(QMetaType::Int);
    case FieldKind::Int64:
        return QMetaType(QMetaType::LongLong);
    case FieldKind::Double:
        return QMetaType(QMetaType::Double);
    case FieldKind::DateTime:
        return QMetaType(QMetaType::QDateTime);
    case FieldKind::Boolean:
        return QMetaType(QMetaType::Bool);
    case FieldKind::Bytes:
        return QMetaType(QMetaType::QByteArray);
    case FieldKind::String:
        // String leaves the switch and reaches the QString return below, which also answers any
        // value outside the enum.
        break;
    }
    return QMetaType(QMetaType::QString);
}

bool isInteger(FieldKind kind) {
    return kind == FieldKind::Int8 || kind == FieldKind::Int16 || kind == FieldKind::Int32 ||
           kind == FieldKind::Int64;
}

bool isNumeric(FieldKind kind) {
    return isInteger(kind) || kind == FieldKind::Double;
}

// A date or time that is not valid gives a null QDateTime. Any non-UTC value is rebuilt from its
// date and time fields with the UTC label, so 10:30 local stays 10:30 and is never shifted by the
// offset.
QDateTime wallClock(const QDateTime& dt) {
    if (!dt.date().isValid() || !dt.time().isValid())
        return {};
    if (dt.timeSpec() == Qt::UTC)
        return dt;
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

QDateTime wallClock(const QDate& d) {
    if (!d.isValid())
        return {};
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

namespace {

// Plain decimal text -> normalized text and its number of significant digits; false when the
// text is not a plain decimal.
bool normalizeDecimal(QStringView text, QString* out, int* significant) {
    // Worked example: "-0012.3400" gives whole "0012" and fraction "3400". Stripping leaves "12"
    // and "34", so the significant digits are "1234", the count is 4 and the output is "-12.34". A
    // bare sign, a second dot or any other character fails.
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    QString whole;
    QString fraction;
    bool dot = false;
    bool any = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (dot ? fraction : whole).append(c);
            any = true;
        } else if (c == QLatin1Char('.') && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    if (!any)
        return false;
    qsizetype lead = 0;
    while (lead < whole.size() && whole[lead] == QLatin1Char('0'))
        ++lead;
    whole = whole.mid(lead);
    while (!fraction.isEmpty() && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // Significant digits: from the first non-zero digit to the last.
    const QString digits = whole + fraction;
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == QLatin1Char('0'))
        ++first;
    qsizetype last = digits.size();
    while (last > first && digits[last - 1] == QLatin1Char('0'))
        --last;
    *significant = int(last - first);
    // An all-zero text such as "-0.000" becomes "0", with its sign dropped.
    if (*significant == 0) {
        *out = QStringLiteral("0");
        return true;
    }
    QString t = negative ? QStringLiteral("-") : QString();
    // A text with no whole digits gets one: ".5" becomes "0.5".
    t += whole.isEmpty() ? QStringLiteral("0") : whole;
    if (!fraction.isEmpty())
        t += QLatin1Char('.') + fraction;
    *out = t;
    return true;
}

void registerDecimal() {
    // The function-local static runs the registration once per process. A QVariant holding a
    // Decimal can convert to double, QString or qlonglong only after this has run.
    static const bool once = [] {
        QMetaType::registerConverter<Decimal, double>(
            [](const Decimal& d) { return d.text.toDouble(); });
        QMetaType::registerConverter<Decimal, QString>([](const Decimal& d) { return d.text; });
        QMetaType::registerConverter<Decimal, qlonglong>([](const Decimal& d) {
            const qsizetype dot = d.text.indexOf(QLatin1Char('.'));
            // The qlonglong conversion truncates at the dot: "-12.9" gives -12.
            return (dot < 0 ? d.text : d.text.left(dot)).toLongLong();
        });
        return true;
    }();
    Q_UNUSED(once);
}

QString kindWord(FieldKind kind) {
    switch (kind) {
    case FieldKind::Double:
        return QStringLiteral("floating point");
    case FieldKind::DateTime:
        return QStringLiteral("date and time");
    case FieldKind::Boolean:
        return QStringLiteral("boolean");
    // String and Bytes also land here, but convertTo() never raises invalid() for those kinds.
    default:
        return QStringLiteral("integer");
    }
}

[[noreturn]] void invalid(const QString& text, FieldKind kind) {
    throw DataError(QStringLiteral("'%1' is not a valid %2 value").arg(text, kindWord(kind)));
}

bool parseNumber(QString text, double* out) {
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    // The C locale is tried first, so "1.234" means 1.234, not one thousand two hundred
    // thirty-four. Only a text the C locale rejects, such as "12,5", goes to the Brazilian
    // Portuguese parse (giving 12.5).
    double d = text.toDouble(&ok); // C locale: "12.5"
    if (!ok) {
        d = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(text, &ok); // "12,5"
    }
    if (ok)
        *out = d;
    return ok;
}

QDateTime parseDateTimeText(const QString& text) {
    const QString t = text.trimmed();
    // The date and time are split at the first space, or at 'T' only when there is no space, so
    // ISO "yyyy-MM-ddTHH:mm" is split too.
    qsizetype sp = t.indexOf(QLatin1Char(' '));
    if (sp < 0)
        sp = t.indexOf(QLatin1Char('T'));
    const QString datePart = sp < 0 ? t : t.left(sp);
    const QString timePart = sp < 0 ? QString() : t.mid(sp + 1).trimmed();
    QDate d;
    // The date formats are tried in order and the first valid parse wins: the configured short
    // format, then day/month/year without padding, then ISO.
    for (const QString& f :
         {shortDateFormat(), QStringLiteral("d/M/yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        d = QDate::fromString(datePart, f);
        if (d.isValid())
            break;
    }
    if (!d.isValid())
        return {};
    QTime tm(0, 0);
    // With no time part the result is midnight. A time part that fits none of the formats makes
    // the whole text invalid, even when the date was good.
    if (!timePart.isEmpty()) {
        tm = QTime();
        for (const char* f : {"HH:mm:ss", "HH:mm", "HH:mm:ss.zzz"}) {
            tm = QTime::fromString(timePart, QLatin1String(f));
            if (tm.isValid())
                break;
        }
        if (!tm.isValid())
            return {};
    }
    return QDateTime(d, tm, Qt::UTC);
}

qint64 rangeMin(FieldKind kind) {
    switch (kind) {
    case FieldKind::Int8:
        return std::numeric_limits<signed char>::min();
    case FieldKind::Int16:
        return std::numeric_limits<short>::min();
    case FieldKind::Int32:
        return std::numeric_limits<int>::min();
    // Int64, and any kind without its own limits, uses the full qint64 range.
    default:
        return std::numeric_limits<qint64>::min();
    }
}

qint64 rangeMax(FieldKind kind) {
    switch (kind) {
    case FieldKind::Int8:
        return std::numeric_limits<signed char>::max();
    case FieldKind::Int16:
        return std::numeric_limits<short>::max();
    case FieldKind::Int32:
        return std::numeric_limits<int>::max();
    default:
        return std::numeric_limits<qint64>::max();
    }
}

QVariant integerVariant(FieldKind kind, qint64 v) {
    // Example: 200 for Int8 throws "200 is not a valid value. The allowed range is -128 to 127".
    if (v < rangeMin(kind) || v > rangeMax(kind))
        throw DataError(QStringLiteral("%1 is not a valid value. The allowed range is %2 to %3")
                            .arg(v)
                            .arg(rangeMin(kind))
                            .arg(rangeMax(kind)));
    // The value is stored in the kind's own meta type, so its typeId matches metaTypeOf(kind).
    switch (kind) {
    case FieldKind::Int8:
        return QVariant::fromValue<signed char>(static_cast<signed char>(v));
    case FieldKind::Int16:
        return QVariant::fromValue<short>(static_cast<short>(v));
    case FieldKind::Int32:
        return QVariant::fromValue<int>(static_cast<int>(v));
    default:
        return QVariant::fromValue<qint64>(v);
    }
}

// Bool is left out on purpose: each branch of convertTo() handles it separately.
bool isNumberType(int typeId) {
    switch (typeId) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

QVariant exactDecimal(QStringView text) {
    QString normalized;
    int significant = 0;
    // Text is trimmed before normalizing. Up to 15 significant digits a double is exact enough, so
    // the caller gets an invalid QVariant. For example, "1000000000000000000" counts 1 significant
    // digit and stays a double.
    if (!normalizeDecimal(text.trimmed(), &normalized, &significant) || significant <= 15)
        return {};
    // The converters must exist before the first Decimal is placed in a QVariant.
    registerDecimal();
    return QVariant::fromValue(Decimal{normalized});
}

bool isDecimal(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<Decimal>();
}

QVariant convertTo(FieldKind kind, const QVariant& v) {
    const QMetaType target = metaTypeOf(kind);
    if (!v.isValid() || v.isNull())
        return QVariant(target);
    const int from = v.typeId();
    // Empty text becomes a typed null. Whitespace-only text is not empty: it goes on and fails in
    // the numeric and date parsers.
    if (from == QMetaType::QString && v.toString().isEmpty())
        return QVariant(target);
    switch (kind) {
    case FieldKind::String:
        if (isDecimal(v))
            return v.value<Decimal>().text;
        if (isNumberType(from) || from == QMetaType::QDateTime || from == QMetaType::QDate ||
            from == QMetaType::Bool) {
            // Each source value is first converted to its own kind and then rendered. This way a
            // SChar prints as digits rather than a character, and a date follows the short date
            // format.
            FieldKind k = FieldKind::Double;
            if (from == QMetaType::QDateTime || from == QMetaType::QDate)
                k = FieldKind::DateTime;
            else if (from == QMetaType::Bool)
                k = FieldKind::Boolean;
            else if (from != QMetaType::Double && from != QMetaType::Float)
                k = FieldKind::Int64;
            return displayText(k, convertTo(k, v));
        }
        return v.toString();
    case FieldKind::Int8:
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64: {
        if (from == QMetaType::Double || from == QMetaType::Float) {
            const double d = v.toDouble();
            // 9.2e18 is just below the qint64 limit (about 9.22e18), which keeps llround within
            // range. llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                invalid(QString::fromLatin1(shortestDouble(d)), kind);
            return integerVariant(kind, qint64(std::llround(d)));
        }
        if (isNumberType(from))
            return integerVariant(kind, v.toLongLong());
        if (from == QMetaType::Bool)
            return integerVariant(kind, v.toBool() ? 1 : 0);
        const QString text = v.toString();
        bool ok = false;
        const qint64 i = text.trimmed().toLongLong(&ok);
        if (ok)
            return integerVariant(kind, i);
        double d = 0;
        // A text that is not a plain integer is accepted only when it is a whole number: "12.0"
        // and "12,0" give 12, while "12.5" throws. The cast is exact because d equals its floor.
        if (parseNumber(text, &d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
            return integerVariant(kind, qint64(d));
        // invalid() never returns, so no case falls through into the next one.
        invalid(text, kind);
    }
    case FieldKind::Double: {
        if (isNumberType(from))
            return QVariant(v.toDouble());
        if (from == QMetaType::Bool)
            return QVariant(v.toBool() ? 1.0 : 0.0);
        if (isDecimal(v))
            return v;
        const QString text = v.toString();
        // A text with more than 15 significant digits becomes a Decimal, so no digit is lost to
        // double rounding.
        if (const QVariant exact = exactDecimal(text); exact.isValid())
            return exact;
        double d = 0;
        // Date values never parse as numbers; they throw with their text.
        if (from != QMetaType::QDateTime && from != QMetaType::QDate && parseNumber(text, &d))
            return QVariant(d);
        invalid(text, kind);
    }
    case FieldKind::DateTime: {
        if (from == QMetaType::QDateTime) {
            const QDateTime dt = wallClock(v.toDateTime());
            // An invalid date-time becomes a typed null here instead of throwing, unlike text that
            // fails to parse.
            return dt.isValid() ? QVariant(dt) : QVariant(target);
        }
        if (from == QMetaType::QDate) {
            const QDate d = v.toDate();
            return d.isValid() ? QVariant(wallClock(d)) : QVariant(target);
        }
        const QString text = v.toString();
        const QDateTime dt = parseDateTimeText(text);
        if (!dt.isValid())
            invalid(text, kind);
        return QVariant(dt);
    }
    case FieldKind::Boolean: {
        if (from == QMetaType::Bool)
            return v;
        if (isNumberType(from))
            return QVariant(v.toDouble() != 0);
        // The words are matched after trimming and without regard to case, so " TRUE " is true and
        // "yes" throws.
        const QString t = v.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1"))
            return QVariant(true);
        if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0"))
            return QVariant(false);
        invalid(v.toString(), kind);
    }
    case FieldKind::Bytes:
        // Text is stored as its UTF-8 bytes; displayText() decodes them back.
        return QVariant(from == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray());
    }
    // Reached only for a kind outside the enum.
    return v;
}

bool sameValue(const QVariant& a, const QVariant& b) {
    // Invalid and null both count as null, and two nulls are the same.
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an && bn;
    if (isDecimal(a) || isDecimal(b)) // an exact number equals only the same digits
        return isDecimal(a) && isDecimal(b) && a.value<Decimal>() == b.value<Decimal>();
    bool okA = false;
    bool okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    // Numbers of different types compare by value: int 12 and double 12.0 are the same. A QString
    // on either side is excluded here and falls to QVariant equality.
    if (okA && okB && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
        return x == y;
    return a == b;
}

QString displayText(FieldKind kind, const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    switch (kind) {
    case FieldKind::Int8:
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
        // Integers go through toLongLong, so SChar values print as digits.
        return QString::number(v.toLongLong());
    case FieldKind::Double:
        if (isDecimal(v))
            return v.value<Decimal>().text;
        return QString::fromLatin1(shortestDouble(v.toDouble()));
    case FieldKind::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return {};
        // A time of exactly 00:00:00 prints the date alone. This matches the way wallClock(QDate)
        // stores a date.
        if (dt.time() == QTime(0, 0))
            return dt.toString(shortDateFormat());
        return dt.toString(shortDateFormat() + QStringLiteral(" HH:mm:ss"));
    }
    case FieldKind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Bytes:
        return QString::fromUtf8(v.toByteArray());
    case FieldKind::String:
        break;
    }
    return v.toString();
}

QVariant Field::value() const {
    // The value is read from the owner for this field's column index on the current row.
    return owner_->value(index_);
}

bool Field::isNull() const {
    return value().isNull();
}

QVariant Field::oldValue() const {
    return owner_->oldValue(index_);
}

QString Field::asString() const {
    return displayText(def_.kind, value());
}

double Field::asFloat() const {
    const QVariant v = value();
    if (v.isNull())
        return 0;
    return convertTo(FieldKind::Double, v).toDouble();
}

qint64 Field::asInteger() const {
    const QVariant v = value();
    if (v.isNull())
        return 0;
    // A Double value of 12.5 goes through llround and gives 13. A text that is not a whole number
    // throws DataError.
    return convertTo(FieldKind::Int64, v).toLongLong();
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (v.isNull())
        return {};
    // Text values are parsed with the date formats; unparsable text throws DataError.
    return convertTo(FieldKind::DateTime, v).toDateTime();
}

bool Field::asBoolean() const {
    const QVariant v = value();
    if (v.isNull())
        return false;
    // Non-zero numbers give true. Text other than true/t/1/false/f/0 throws.
    return convertTo(FieldKind::Boolean, v).toBool();
}

void Field::setValue(const QVariant& v) {
    owner_->setValue(index_, v);
}

} // namespace korbe::data
