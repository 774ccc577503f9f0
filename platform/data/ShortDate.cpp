/*
 * Keeps the short date format in one function-local static, so shortDateFormat returns whatever
 * setShortDateFormat last stored.
 */
#include "platform/data/ShortDate.h"

namespace korbe {

namespace {
QString& dateFormat() {
    static QString format = QStringLiteral("dd/MM/yyyy");
    return format;
}
} // namespace

QString shortDateFormat() {
    return dateFormat();
}

void setShortDateFormat(const QString& format) {
    dateFormat() = format;
}

} // namespace korbe
