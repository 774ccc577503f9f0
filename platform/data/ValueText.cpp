/*
 * Turns QVariant values into the text sent to the server, and quotes identifiers. canonicalText
 * dispatches on the value's type. Floating-point values go through shortestDouble, integers
 * through QByteArray::number, and dates and date-times through small zero-padding writers. Every
 * other type uses its string form, and an empty result stands for NULL.
 */
#include "platform/data/ValueText.h"

#include <QDate>
#include <QDateTime>

#include <charconv>
#include <cmath>

namespace korbe::data {

QByteArray shortestDouble(double v) {
    if (std::isnan(v))
        return QByteArrayLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
    if (v == 0)
        return QByteArrayLiteral("0"); // also -0.0
    char buf[400];
    // Fixed format with no precision gives the shortest digits that read back exactly, never an
    // exponent: 1e20 becomes 100000000000000000000, and 0.1 stays 0.1. The 400-byte buffer is
    // longer than the fixed text of any finite double.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return QByteArray(buf, int(r.ptr - buf));
}

namespace {
void appendPadded(QByteArray& out, int v, int width) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // Zeros go before the digits until the width is reached: 7 with width 2 gives "07", and 12345
    // with width 4 stays "12345".
    for (int n = int(r.ptr - buf); n < width; ++n)
        out.append('0');
    out.append(buf, int(r.ptr - buf));
}

QByteArray dateText(const QDate& d) {
    QByteArray out;
    out.reserve(12);
    int y = d.year();
    // For example, year -44 is written as "0044-mm-dd BC".
    if (y < 0)
        y = -y; // BC handled below
    appendPadded(out, y, 4);
    out.append('-');
    appendPadded(out, d.month(), 2);
    out.append('-');
    appendPadded(out, d.day(), 2);
    if (d.year() < 0)
        out.append(" BC");
    return out;
}

QByteArray dateTimeText(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    QByteArray out;
    out.reserve(24);
    int y = d.year() < 0 ? -d.year() : d.year();
    appendPadded(out, y, 4);
    out.append('-');
    appendPadded(out, d.month(), 2);
    out.append('-');
    appendPadded(out, d.day(), 2);
    out.append(' ');
    appendPadded(out, t.hour(), 2);
    out.append(':');
    appendPadded(out, t.minute(), 2);
    out.append(':');
    appendPadded(out, t.second(), 2);
    // Milliseconds appear only when nonzero, so a whole second ends at "ss".
    if (t.msec() != 0) {
        out.append('.');
        appendPadded(out, t.msec(), 3);
    }
    if (d.year() < 0)
        out.append(" BC");
    return out;
}
} // namespace

QByteArray canonicalText(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
        return shortestDouble(v.toDouble());
    case QMetaType::Float:
        return shortestDouble(double(v.toFloat()));
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QByteArray::number(v.toLongLong());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QByteArray::number(v.toULongLong());
    case QMetaType::Bool:
        return v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? dateText(d) : QByteArray();
    }
    case QMetaType::QDateTime: {
        // A local wall clock inside a daylight-saving gap is an invalid QDateTime that still
        // carries its date and time: send those.
        const QDateTime dt = v.toDateTime();
        return dt.date().isValid() && dt.time().isValid() ? dateTimeText(dt) : QByteArray();
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        // A time always carries milliseconds, unlike a date-time.
        return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8() : QByteArray();
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // An empty byte array is sent as NULL, the same way an empty string is below.
        return b.isEmpty() ? QByteArray() : b;
    }
    case QMetaType::QString:
    // Any other type goes through QVariant's string conversion. A type with no such conversion
    // gives an empty string, and so NULL.
    default: {
        const QString s = v.toString();
        if (s.isEmpty())
            return {};
        return s.toUtf8();
    }
    }
}

QString quoteIdentifier(const QString& name) {
    QString out;
    out.reserve(name.size() + 2);
    out.append(QLatin1Char('"'));
    for (QChar c : name) {
        // Doubling each quote keeps the name a single identifier: a"b becomes "a""b".
        if (c == QLatin1Char('"'))
            out.append(QLatin1Char('"'));
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

} // namespace korbe::data
