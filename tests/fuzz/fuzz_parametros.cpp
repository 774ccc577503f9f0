// The named-parameter scanner of the data layer: ":NAME" becomes "$n" outside string literals,
// quoted identifiers, comments and casts.
#include "Fuzz.h"

#include "platform/data/Query.h"

using namespace korbe;

namespace {

bool nomeValido(const QString& nome) {
    if (nome.isEmpty())
        return false;
    for (QChar c : nome)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
              c == QLatin1Char('#')))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Both readings of '..' literals: the server's standard_conforming_strings on and off.
    for (const bool padrao : {true, false}) {
        QStringList nomes;
        int comandos = -1;
        const QByteArray preparado = data::translateNamedParams(sql, &nomes, padrao, &comandos);

        // Names are distinct, in upper case, and each was written after a colon of the text.
        FUZZ_CHECK(nomes.size() <= sql.count(QLatin1Char(':')));
        for (int i = 0; i < nomes.size(); ++i) {
            FUZZ_CHECK(nomeValido(nomes[i]));
            FUZZ_CHECK_EQ(nomes[i], nomes[i].toUpper());
            FUZZ_CHECK_EQ(nomes.indexOf(nomes[i]), i);
            FUZZ_CHECK(preparado.contains("$" + QByteArray::number(i + 1)));
        }
        // Statements are counted at the semicolons.
        FUZZ_CHECK(comandos >= 0 && comandos <= sql.count(QLatin1Char(';')) + 1);
        // A text without parameters goes to the server as it is.
        if (nomes.isEmpty())
            FUZZ_CHECK(preparado == sql.toUtf8());

        // The text sent is read the same way again: every name was replaced, and no "$n" opens
        // or closes a literal, comment or identifier that the first reading did not see (a text
        // the scanner and the server read differently binds values where the server sees none).
        QStringList outros;
        int outraContagem = -1;
        const QByteArray outraVez = data::translateNamedParams(QString::fromUtf8(preparado),
                                                               &outros, padrao, &outraContagem);
        FUZZ_CHECK(outros.isEmpty());
        FUZZ_CHECK(outraVez == preparado);
        FUZZ_CHECK_EQ(outraContagem, comandos);
    }
    return 0;
}
