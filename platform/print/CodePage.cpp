/*
 * Converts between Unicode and the configured 8-bit code page through two iconv descriptors, one
 * per direction, each opened on first use. Both directions first test whether the input is plain
 * ASCII and whether the code page maps ASCII to itself; the second test runs once and is cached.
 * When both hold, the bytes are copied as they are. Otherwise fromUnicode feeds native-order
 * UTF-32 to iconv with "?" as the substitute, and toUnicode converts to UTF-8 with U+FFFD.
 */
#include "platform/print/CodePage.h"

#include <QList>

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace korbe::print {

// One iconv conversion; an input sequence the target cannot hold is replaced by `substitute`
// (encoded in the target) and skipped by `skip` bytes.
class CodePage::Conversor {
public:
    Conversor(const QByteArray& to, const QByteArray& from) {
        cd_ = iconv_open(to.constData(), from.constData());
        // iconv_open reports an unknown encoding as (iconv_t)-1; the message names whichever side
        // is not UTF-8.
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("Página de código desconhecida: " +
                                     (to == "UTF-8" ? from : to).toStdString());
    }
    ~Conversor() { iconv_close(cd_); }
    Conversor(const Conversor&) = delete;
    Conversor& operator=(const Conversor&) = delete;

    QByteArray convert(const QByteArray& in, const QByteArray& substitute, int skip) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr); // initial state
        QByteArray out;
        // Four output bytes per input byte, plus slack, usually fits in one pass; E2BIG below
        // doubles the buffer when it does not.
        out.resize(in.size() * 4 + 16);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = size_t(in.size());
        char* dst = out.data();
        size_t dstLeft = size_t(out.size());
        while (srcLeft > 0) {
            // A result other than -1 means all remaining input was converted.
            if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
                break;
            if (errno == E2BIG) {
                const qsizetype used = dst - out.data();
                // The offset is saved before resizing, because resize may move the data; iconv
                // then resumes where it stopped.
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
                continue;
            }
            // EILSEQ (cannot be represented) or EINVAL (cut sequence): substitute and go on.
            if (dstLeft < size_t(substitute.size())) {
                // Room for the substitute is made the same way before it is written.
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
            }
            for (char c : substitute) {
                *dst++ = c;
                --dstLeft;
            }
            // The skip is capped at what is left: with 2 bytes remaining and a skip of 4, only 2
            // are consumed.
            const size_t n = qMin(srcLeft, size_t(skip));
            src += n;
            srcLeft -= n;
        }
        out.resize(dst - out.data());
        return out;
    }

private:
    iconv_t cd_;
};

QString CodePage::defaultName() {
    const QString set = qEnvironmentVariable("KORBE_ANSI_CODEPAGE");
    return set.isEmpty() ? QStringLiteral("WINDOWS-1252") : set;
}

namespace {

bool isAscii(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool isAscii(const QByteArray& bytes) {
    for (char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

bool CodePage::asciiCompatible() const {
    if (asciiCompatible_ < 0) {
        QString ascii;
        for (char16_t c = 1; c < 0x80; ++c)
            ascii.append(QChar(c));
        // asciiCompatible_ is -1 until this first run, then 1 or 0.
        asciiCompatible_ = fromUnicodeIconv(ascii) == ascii.toLatin1() ? 1 : 0;
    }
    return asciiCompatible_ == 1;
}

QByteArray CodePage::fromUnicode(const QString& text) const {
    if (isAscii(text) && asciiCompatible())
        return text.toLatin1();
    return fromUnicodeIconv(text);
}

QByteArray CodePage::fromUnicodeIconv(const QString& text) const {
    // From UTF-32 so a character that does not fit is skipped whole (4 bytes).
    const QList<uint> ucs4 = text.toUcs4();
    const QByteArray in(reinterpret_cast<const char*>(ucs4.constData()),
                        qsizetype(ucs4.size() * sizeof(uint)));
    if (!from_)
        from_ = std::make_shared<Conversor>(name_.toLatin1(), Q_BYTE_ORDER == Q_LITTLE_ENDIAN
                                                                  ? QByteArrayLiteral("UTF-32LE")
                                                                  : QByteArrayLiteral("UTF-32BE"));
    return from_->convert(in, QByteArrayLiteral("?"), 4);
}

QString CodePage::toUnicode(const QByteArray& bytes) const {
    if (isAscii(bytes) && asciiCompatible())
        return QString::fromLatin1(bytes);
    if (!to_)
        to_ = std::make_shared<Conversor>(QByteArrayLiteral("UTF-8"), name_.toLatin1());
    return QString::fromUtf8(to_->convert(bytes, QByteArrayLiteral("\xEF\xBF\xBD"), 1));
}

} // namespace korbe::print
