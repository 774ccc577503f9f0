#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace korbe::data {

// Canonical text of a value sent to the server: numbers in shortest exact form ("12", "12.5"),
// dates "yyyy-MM-dd", date-times "yyyy-MM-dd hh:mm:ss[.zzz]" (wall clock), booleans
// "true"/"false", texts as UTF-8. A null QByteArray for NULL (null or invalid value, empty text,
// invalid date).
QByteArray canonicalText(const QVariant& v);
// Shortest text that reads back as the same double, never in exponent form.
QByteArray shortestDouble(double v);

// "name" with embedded quotes doubled: a safe SQL identifier.
QString quoteIdentifier(const QString& name);

} // namespace korbe::data
