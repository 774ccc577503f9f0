// Compiled with -m32 -S only (never linked): the definitions and calls below show in the
// generated code which registers and stack bytes the export declarations use. noipa keeps the
// compiler from inlining the definitions into the calls or from changing how they are called.
#include "module/Exports.h"

extern "C" {
int seen1, seen2;
const char* seenText;
double seenCompany;
unsigned char seenModal;
}

extern "C" __attribute__((noipa)) void KORBE_REGISTER DBSyncXE(int naoLido1, int naoLido2,
                                                               const char* parametros) {
    seen1 = naoLido1;
    seen2 = naoLido2;
    seenText = parametros;
}

extern "C" __attribute__((noipa)) void KORBE_STDCALL SetEmpresa(double codigo_empresa) {
    seenCompany = codigo_empresa;
}

extern "C" __attribute__((noipa)) void KORBE_REGISTER Ex_F_ManutencaoBrincos(int naoLido,
                                                                             unsigned char modal) {
    seen1 = naoLido;
    seenModal = modal;
}

void hostCalls() {
    DBSyncXE(1111, 2222, "SERVER NAME=x");
    Ex_F_ManutencaoBrincos(3333, 1);
}
