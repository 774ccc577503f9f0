#pragma once

#include <QString>

namespace korbe {

// The module-wide short date format ("dd/MM/yyyy" in Qt's notation): every date the windows show
// or read back uses it (grids, date edits, field texts, messages).
QString shortDateFormat();
void setShortDateFormat(const QString& format);

} // namespace korbe
