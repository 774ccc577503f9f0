// The connection parameter text the host hands to the module: bytes in the workstation's code
// page, one "NAME=value" entry per line, and the company number of "DEFAULT COMPANY".
#include "Fuzz.h"

#include "module/AnsiText.h"
#include "module/ConnectionParams.h"
#include "session/SessionSetup.h"

#include <cmath>

using namespace korbe;

namespace {

const QStringList Nomes{QStringLiteral("SERVER NAME"), QStringLiteral("USER NAME"),
                        QStringLiteral("PASSWORD"), QStringLiteral("DEFAULT COMPANY")};

bool temQuebra(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

QString campo(const module::ConnectionParams& p, int i) {
    switch (i) {
    case 0:
        return p.server;
    case 1:
        return p.user;
    case 2:
        return p.password;
    default:
        return p.company;
    }
}

// Letter case of the name taken from the bits of m.
QString grafia(const QString& nome, unsigned m) {
    QString s = nome;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (m & (1u << (i % 16)))
            s[i] = s[i].toLower();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The text as the host sends it.
    const QString texto = module::fromAnsi(bytes);
    const module::ConnectionParams p = module::parseConnectionParams(texto);
    for (int i = 0; i < Nomes.size(); ++i) {
        const QString v = campo(p, i);
        FUZZ_CHECK(!temQuebra(v));
        FUZZ_CHECK_EQ(module::paramValue(texto, Nomes[i].toLower()), v);
    }
    // The company reaches the session as a number the server and the windows can hold.
    const double empresa = session::companyFromText(p.company);
    FUZZ_CHECK(std::isfinite(empresa));

    // Values written into a text of their own come back whole, whatever the line ends, the
    // letter case of the names and the entries around them.
    const QStringList partes = fuzz::pedacos(data, size);
    QStringList valores;
    for (int i = 0; i < Nomes.size(); ++i) {
        QString v = partes.value(i);
        v.remove(QLatin1Char('\r'));
        v.remove(QLatin1Char('\n'));
        valores << v;
    }
    const char* const fins[] = {"\r\n", "\n", "\r"};
    QString montado = QStringLiteral("HOST=ignorado");
    for (int i = 0; i < Nomes.size(); ++i) {
        const unsigned m = size > size_t(i) ? data[i] : 0u;
        montado += QLatin1String(fins[m % 3]) + grafia(Nomes[i], m * 2654435761u) +
                   QLatin1Char('=') + valores[i];
    }
    // A second entry of a name does not count.
    montado += QStringLiteral("\nPASSWORD=segunda\n");
    const module::ConnectionParams q = module::parseConnectionParams(montado);
    for (int i = 0; i < Nomes.size(); ++i)
        FUZZ_CHECK_EQ(campo(q, i), valores[i]);
    FUZZ_CHECK(std::isfinite(session::companyFromText(q.company)));
    return 0;
}
