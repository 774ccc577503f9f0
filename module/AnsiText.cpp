#include "module/AnsiText.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace korbe::module {

QByteArray ansiCodePage() {
    const QByteArray set = qgetenv("KORBE_ANSI_CODEPAGE");
    return set.isEmpty() ? QByteArrayLiteral("WINDOWS-1252") : set;
}

QString fromAnsi(const QByteArray& text, const QByteArray& codePage) {
    iconv_t cd = iconv_open("UTF-8", codePage.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("Página de código desconhecida: " + codePage.toStdString());
    QByteArray out;
    out.reserve(text.size() * 2 + 4);
    char buffer[256];
    char* in = const_cast<char*>(text.constData());
    size_t inLeft = size_t(text.size());
    while (inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, qsizetype(o - buffer));
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // An undefined or incomplete byte: replace it and go on.
            out.append("\xEF\xBF\xBD");
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return QString::fromUtf8(out);
}

} // namespace korbe::module
