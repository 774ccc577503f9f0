/*
 * Builds what a benchmark of the lot detail window needs and tears it down. The constructor
 * registers the font substitutions, makes its own `lib` the global library, configures and opens
 * its connection, and loads the demo lot list with its permission. `abre` positions the lot list
 * and then opens the window, so `abreJanela` on its own expects the list to be positioned already.
 * `ImpressoraBancada` writes a port table that names its listener COM1 and exports it together
 * with the station name before the port table is reloaded.
 */
#include "BancadaDetalhe.h"

#include "session/SessionTestSupport.h"

#include "framework/TCF_Global_Form7.h"
#include "platform/print/PortTable.h"
#include "platform/ui/Fonts.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>

namespace korbe::bench {

BancadaDetalhe::BancadaDetalhe(test::TestDatabase& db)
    : BancadaDetalhe(db.serverConninfo(), QStringLiteral("supervisor")) {}

BancadaDetalhe::BancadaDetalhe(const std::string& servidor, const QString& usuario) {
    // As the module does when it is loaded.
    ui::registerFontSubstitutions();
    // The global pointer points at this object's library from here until the destructor, so only
    // one bench should be alive at a time.
    Global_Library = &lib;
    test::configure(lib, servidor, QStringLiteral("1"), usuario);
    lib.DBXConnection.open();
    conexao = lib.DBXConnection.handle();
    lote = std::make_unique<test::LoteDemo>(lib.DBXConnection);
    lote->carregaPermissao();
}

BancadaDetalhe::~BancadaDetalhe() {
    // The lot list is destroyed while `Global_Library` still points at the library it was built
    // on; only then is the pointer cleared.
    lote.reset();
    Global_Library = nullptr;
}

double BancadaDetalhe::idLote(test::TestDatabase& db, const std::string& dia) {
    // The lot with the lowest SEQUENCIA is taken; when the date has no lot the text is empty and
    // `std::stod` throws `std::invalid_argument`.
    return std::stod(db.exec("SELECT L.ID_LOTE_ABATE FROM KORBE_PEC.LOTE_ABATE L "
                             "JOIN KORBE_PEC.ORDEM_COMPRA_GADO OC USING (ID_ORDEM_COMPRA_GADO) "
                             "WHERE OC.CODIGO_EMPRESA = 1 AND L.DATA = DATE '" +
                             dia + "' ORDER BY L.SEQUENCIA LIMIT 1"));
}

void BancadaDetalhe::posiciona(const std::string& dia, double idLote) {
    lote->abre(1, QDate::fromString(QString::fromStdString(dia), Qt::ISODate), idLote);
}

std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> BancadaDetalhe::abre(const std::string& dia,
                                                                             double idLote) {
    posiciona(dia, idLote);
    return abreJanela(idLote);
}

std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> BancadaDetalhe::abreJanela(double idLote) {
    std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> w(
        framework::criaJanela<slaughter::TF_ManutencaoBrincosDetalhe>(*lote));
    // The double id is truncated to an integer for the parameter.
    w->Dados()
        .Q_Brincos()
        .paramByName(QStringLiteral("ID_LOTE_ABATE"))
        .setAsInteger(qint64(idLote));
    w->show();
    // Pending events are handled so the shown window has processed its show before the caller
    // drives it.
    QCoreApplication::processEvents();
    return w;
}

ImpressoraBancada::ImpressoraBancada() {
    // The file lives in `dir`, the temporary directory owned by this object.
    QFile f(dir.filePath(QStringLiteral("portas.conf")));
    f.open(QIODevice::WriteOnly);
    f.write("COM1 = " + ouvinte.endereco() + "\n");
    f.close();
    qputenv("KORBE_PORTAS", QFile::encodeName(f.fileName()));
    qputenv("KORBE_SOM_ALERTA", QFile::encodeName(dir.filePath(QStringLiteral("sem.wav"))));
    qputenv("ClientName", "ESTACAO01");
    print::PortTable::reload();
}

} // namespace korbe::bench
