// The workstation's PORT.INI (read and written back) and the port table's settings file, with
// the destinations the names and typed targets lead to.
#include "Fuzz.h"

#include "labels/ImpressaoGRF.h"
#include "platform/print/CodePage.h"
#include "platform/print/PortTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using namespace korbe;
using print::PortTarget;

namespace {

const QTemporaryDir& pasta() {
    static const QTemporaryDir dir;
    static const bool definida = [] {
        qputenv("KORBE_PORTA_INI_DIR", QFile::encodeName(dir.path()));
        return true;
    }();
    Q_UNUSED(definida);
    return dir;
}

void grava(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fuzz::falha("write", __FILE__, __LINE__, caminho);
}

void confere(const PortTarget& t) {
    switch (t.kind) {
    case PortTarget::Kind::Network:
        FUZZ_CHECK(t.port >= 1);
        FUZZ_CHECK(!t.host.isEmpty());
        break;
    case PortTarget::Kind::CupsQueue:
        FUZZ_CHECK(!t.queue.isEmpty());
        break;
    case PortTarget::Kind::File:
    case PortTarget::Kind::CupsDefault:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QTemporaryDir& dir = pasta();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Any PORT.INI: one line at most, trimmed, and a destination for it.
    grava(labels::ArquivoPortaIni(), bytes);
    const QString lida = labels::LePortaIni();
    FUZZ_CHECK(!lida.contains(QLatin1Char('\r')) && !lida.contains(QLatin1Char('\n')));
    FUZZ_CHECK_EQ(lida.trimmed(), lida);
    confere(labels::DestinoGRF(lida));

    // A port written by the port window is the port read back (as the code page holds it).
    const QStringList partes = fuzz::pedacos(data, size);
    QString porta = partes.value(0);
    porta.remove(QLatin1Char('\r'));
    porta.remove(QLatin1Char('\n'));
    porta = porta.trimmed();
    labels::GravaPortaIni(porta);
    const print::CodePage pagina;
    FUZZ_CHECK_EQ(labels::LePortaIni(), pagina.toUnicode(pagina.fromUnicode(porta)).trimmed());
    bool ascii = true;
    for (QChar c : porta)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        FUZZ_CHECK_EQ(labels::LePortaIni(), porta);

    // The port table's file: read, or refused with the file and line named.
    const QString tabela = dir.filePath(QStringLiteral("portas.conf"));
    grava(tabela, bytes);
    try {
        const print::PortTable t = print::PortTable::fromFile(tabela);
        FUZZ_CHECK(t.connectTimeoutMs() > 0 && t.writeTimeoutMs() > 0);
        FUZZ_CHECK(t.resolve(QStringLiteral("TSPRN")).kind == PortTarget::Kind::CupsDefault);
        for (const QString& p : std::as_const(partes))
            confere(t.resolve(p));
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(QString::fromUtf8(e.what()).startsWith(tabela + QLatin1Char(':')));
    }

    // A typed target is a path, a queue or host:port - or refused.
    for (const QString& p : std::as_const(partes)) {
        try {
            const PortTarget t = print::PortTable::parseTarget(p);
            confere(t);
            if (t.kind == PortTarget::Kind::File)
                FUZZ_CHECK(p.startsWith(QLatin1Char('/')));
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
