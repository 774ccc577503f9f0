/*
 * Helpers for label printing. One copies a bound query's parameters into a parameter list that
 * prints a layout. Others send raw text to a printer port, turn hexadecimal UTF-16LE digits into
 * text, and pick the workstation's name from ClientName or the host name. The last stamps a
 * layout's use through a stored procedure. The functions share no state and need no call order.
 */
#include "labels/ImpressaoEtiqueta.h"

#include "labels/LayoutEtiqueta.h"
#include "labels/ParametrosEtiqueta.h"
#include "platform/data/Query.h"
#include "platform/print/PrinterPort.h"
#include "session/GlobalLibrary.h"

#include <QSysInfo>

namespace korbe::labels {

// Each parameter of Query is copied, in order, by name, value and data type into a record the list
// owns; Query itself is never executed here.
bool ImprimeLayoutEtiqueta(QProgressBar* Gauge, data::Query& Query, const QString& Porta,
                           const QString& SQL, double LayoutId) {
    TParametrosEtiquetaList lista;
    for (int i = 0; i < Query.paramCount(); ++i) {
        const data::Param& p = Query.param(i);
        auto registro = std::make_unique<TParametrosEtiqueta>();
        registro->nome = p.name();
        registro->valor = p.value();
        registro->tipoDados = p.dataType();
        lista.Add(std::move(registro));
    }
    return lista.ImprimeEtiquetas(Porta, SQL, Gauge, LayoutId);
}

void EnviaImpressora(const QString& Texto, const QString& Porta) {
    // The blank test trims characters up to U+0020, so text of only spaces or CR/LF never opens
    // the port. Text that passes is written untrimmed.
    if (aparaControles(Texto).isEmpty())
        return;
    print::PrinterPort porta(Porta);
    porta.open();
    porta.write((Texto + QStringLiteral("\r\n")).toUtf8());
    porta.close();
}

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString HexParaTexto(const QString& Hex) {
    // Hexadecimal digits are ASCII in any code page, so reading the text as it is gives the
    // same bytes as reading it in the workstation's code page.
    QByteArray bytes;
    // An odd last digit is dropped: "414" gives one pair.
    const qsizetype pares = Hex.size() / 2;
    bytes.reserve(pares);
    for (qsizetype i = 0; i < pares; ++i) {
        const int alto = hexDigit(Hex.at(2 * i));
        const int baixo = hexDigit(Hex.at(2 * i + 1));
        if (alto < 0 || baixo < 0)
            break;
        // For example, "4" then "1" gives 4*16+1 = 65.
        bytes.append(char(alto * 16 + baixo));
    }
    QString texto;
    texto.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        texto.append(QChar(char16_t(uchar(bytes.at(i)) | (uchar(bytes.at(i + 1)) << 8))));
    return texto;
}

QString NomeEstacao() {
    const QString clientName = qEnvironmentVariable("ClientName").left(15);
    const QString aparado = clientName.trimmed();
    // The test is on the trimmed first 15 characters, but the untrimmed cut is returned. For
    // example, "  AB  " trims to 2 characters and falls back to the host name.
    if (!aparado.isEmpty() && aparado != QLatin1String("Console") && aparado.size() >= 4)
        return clientName.toUpper();
    return QSysInfo::machineHostName().left(15).toUpper();
}

QString NomeEstacaoValidado() {
    const QString clientName = qEnvironmentVariable("ClientName");
    const QString aparado = clientName.trimmed();
    if (!aparado.isEmpty() && aparado != QLatin1String("Console") && aparado.size() >= 4 &&
        !aparado.contains(u'?') && !aparado.contains(u'\u00FF'))
        return clientName.toUpper();
    return QSysInfo::machineHostName().toUpper();
}

void SetarDataUtilizacao(double LayoutId) {
    data::Query q(mainConnection(),
                  QStringLiteral("CALL pkg_layout_exp.setar_data_utilizacao(:id_layout_exp)"));
    q.paramByName(QStringLiteral("id_layout_exp")).setAsFloat(LayoutId);
    q.execSql();
}

} // namespace korbe::labels
