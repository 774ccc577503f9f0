/*
 * Decodes 8-bit host text to QString through print::CodePage; the default code page name is
 * CodePage::defaultName(), carried as Latin-1 bytes.
 */
#include "module/AnsiText.h"

#include "platform/print/CodePage.h"

namespace korbe::module {

QByteArray ansiCodePage() {
    return print::CodePage::defaultName().toLatin1();
}

QString fromAnsi(const QByteArray& text, const QByteArray& codePage) {
    return print::CodePage(QString::fromLatin1(codePage)).toUnicode(text);
}

} // namespace korbe::module
