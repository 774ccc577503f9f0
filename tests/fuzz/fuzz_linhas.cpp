// Classic labels: the columns of a row of the final statement turned into the label's lines
// (X1, X1_2... belong to register 1) and written in the workstation's code page.
#include "Fuzz.h"

#include "labels/LayoutEtiqueta.h"
#include "platform/print/CodePage.h"

using namespace korbe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList partes = fuzz::pedacos(data, size);
    QStringList nomes;
    QList<QVariant> valores;
    qsizetype total = 0;
    for (int i = 0; i + 1 < partes.size(); i += 2) {
        nomes << partes[i];
        valores << (partes[i + 1].isEmpty() ? QVariant() : QVariant(partes[i + 1]));
        total += partes[i + 1].size();
    }
    const fuzz::LinhaMemoria linha(nomes, valores);
    const QStringList linhas = labels::LayoutEtiqueta::linhas(linha);

    // One line per register: a new one wherever the name before "_" changes.
    int registros = nomes.isEmpty() ? 0 : 1;
    for (int i = 1; i < nomes.size(); ++i)
        if (nomes[i].section(QLatin1Char('_'), 0, 0) !=
            nomes[i - 1].section(QLatin1Char('_'), 0, 0))
            ++registros;
    FUZZ_CHECK_EQ(linhas.size(), registros);
    qsizetype escrito = 0;
    for (const QString& l : linhas) {
        FUZZ_CHECK(l.isEmpty() || (l.front().unicode() > 0x20 && l.back().unicode() > 0x20));
        FUZZ_CHECK_EQ(labels::aparaControles(l), l);
        escrito += l.size();
    }
    FUZZ_CHECK(escrito <= total);

    // In the code page every character is one byte; what it holds comes back as it was.
    const print::CodePage pagina;
    for (const QString& l : linhas) {
        const QByteArray bytes = pagina.fromUnicode(l);
        FUZZ_CHECK(bytes.size() <= l.size());
        const QString volta = pagina.toUnicode(bytes);
        FUZZ_CHECK_EQ(volta.size(), bytes.size());
        bool ascii = true;
        for (QChar c : l)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            FUZZ_CHECK_EQ(volta, l);
    }
    return 0;
}
