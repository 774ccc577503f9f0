// Template labels: "<<NAME>>" and "<<UNICODE NAME>>" filled from a result row, and the
// hexadecimal UTF-16LE text of the UNICODE placeholders.
#include "Fuzz.h"

#include "labels/ImpressaoEtiqueta.h"
#include "labels/ModeloEtiqueta.h"

using namespace korbe;

namespace {

QString hexUtf16(const QString& s, bool maiusculas) {
    QByteArray bytes;
    for (QChar c : s) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    const QString hex = QString::fromLatin1(bytes.toHex());
    return maiusculas ? hex.toUpper() : hex;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList partes = fuzz::pedacos(data, size);
    const QString modelo = partes.value(0);
    QStringList nomes;
    QList<QVariant> valores;
    for (int i = 1; i + 1 < partes.size(); i += 2) {
        nomes << partes[i];
        // An empty value is a null column.
        valores << (partes[i + 1].isEmpty() ? QVariant() : QVariant(partes[i + 1]));
    }
    const fuzz::LinhaMemoria linha(nomes, valores);

    // The template read once for a run fills as the filling of each label does.
    const QString preenchido = labels::preencheModelo(modelo, linha);
    FUZZ_CHECK_EQ(labels::ModeloEtiqueta(modelo).preenche(linha), preenchido);
    if (!modelo.contains(QLatin1String("<<")))
        FUZZ_CHECK_EQ(preenchido, modelo);

    // HexParaTexto: any text of digits gives back the text it encodes; anything else stops it.
    for (const QString& v : std::as_const(partes)) {
        FUZZ_CHECK_EQ(labels::HexParaTexto(hexUtf16(v, false)), v);
        FUZZ_CHECK_EQ(labels::HexParaTexto(hexUtf16(v, true)), v);
        FUZZ_CHECK(labels::HexParaTexto(v).size() <= v.size() / 4);
        FUZZ_CHECK_EQ(labels::HexParaTexto(hexUtf16(v, true) + QLatin1Char('G') + v), v);
    }
    return 0;
}
