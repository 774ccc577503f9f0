#pragma once

#include <QByteArray>
#include <QString>

namespace korbe::module {

// The system's 8-bit code page: the iconv name in KORBE_ANSI_CODEPAGE, "WINDOWS-1252" by default.
QByteArray ansiCodePage();

// Text in that code page to a QString (iconv). A byte the code page does not define becomes
// U+FFFD. Throws std::runtime_error when iconv does not know the code page.
QString fromAnsi(const QByteArray& text, const QByteArray& codePage = ansiCodePage());

} // namespace korbe::module
