// The C boundary: every export runs its work inside a catch-all, so that no exception crosses
// into the host; the error text stays readable through KorbeLastError.
#include "module/Exports.h"

#include "module/Module.h"
#include "platform/data/Error.h"

#include <QByteArray>

namespace {

QByteArray& lastError() {
    static QByteArray text;
    return text;
}

template <typename Fn> void boundary(Fn&& fn) noexcept {
    try {
        lastError().clear();
        fn();
    } catch (const korbe::data::SilentAbort&) {
        lastError() = QByteArrayLiteral("Operation aborted");
    } catch (const std::exception& e) {
        lastError() = korbe::data::errorText(e).toUtf8();
        if (lastError().isEmpty())
            lastError() = QByteArrayLiteral("erro sem mensagem");
    } catch (...) {
        lastError() = QByteArrayLiteral("erro desconhecido");
    }
}

} // namespace

extern "C" {

void KORBE_REGISTER DBSyncXE(int, int, const char* parametros) {
    boundary([&] { korbe::module::dbSyncXE(parametros ? QByteArray(parametros) : QByteArray()); });
}

void KORBE_STDCALL SetEmpresa(double codigo_empresa) {
    boundary([&] { korbe::module::setEmpresa(codigo_empresa); });
}

void KORBE_REGISTER Ex_F_ManutencaoBrincos(int, unsigned char modal) {
    boundary([&] { korbe::module::exFManutencaoBrincos(modal != 0); });
}

void LibExit(void) {
    boundary([] { korbe::module::libExit(); });
}

const char* KorbeLastError(void) {
    return lastError().constData();
}

} // extern "C"
