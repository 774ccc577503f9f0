#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace korbe::print {

// The workstation's 8-bit code page (the host's parameter text, classic label lines, PORT.INI),
// converted with iconv. The name is an iconv encoding name: the setting KORBE_ANSI_CODEPAGE
// (environment), "WINDOWS-1252" by default. A character the code page cannot hold becomes "?",
// as a Windows conversion without best fit gives; a byte it does not define becomes U+FFFD.
// The iconv descriptors are opened on first use and kept (shared by copies); like the rest of the
// module, one thread uses them.
class CodePage {
public:
    explicit CodePage(const QString& name = defaultName()) : name_(name) {}
    const QString& name() const { return name_; }

    // Both throw std::runtime_error for an encoding iconv does not know.
    QByteArray fromUnicode(const QString& text) const;
    QString toUnicode(const QByteArray& bytes) const;

    // KORBE_ANSI_CODEPAGE, or "WINDOWS-1252" when it is not set.
    static QString defaultName();

    class Conversor;

private:
    // Plain ASCII text is the same bytes in this code page (every Windows and ISO 8859 one):
    // such text needs no conversion.
    bool asciiCompatible() const;
    QByteArray fromUnicodeIconv(const QString& text) const;

    QString name_;
    mutable int asciiCompatible_ = -1;
    mutable std::shared_ptr<Conversor> from_;
    mutable std::shared_ptr<Conversor> to_;
};

} // namespace korbe::print
