// A host without Qt of its own: the module creates the application object its windows need,
// and releases it again in LibExit; the host then unloads the module.
//   korbe_plain_host MODULE PARAMETER_FILE
#include "module/Exports.h"

#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: korbe_plain_host MODULE PARAMETER_FILE\n");
        return 1;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();

    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 2;
    }
    auto dbSync = reinterpret_cast<decltype(&DBSyncXE)>(dlsym(lib, "DBSyncXE"));
    auto setEmpresa = reinterpret_cast<decltype(&SetEmpresa)>(dlsym(lib, "SetEmpresa"));
    auto open =
        reinterpret_cast<decltype(&Ex_F_ManutencaoBrincos)>(dlsym(lib, "Ex_F_ManutencaoBrincos"));
    auto libExit = reinterpret_cast<decltype(&LibExit)>(dlsym(lib, "LibExit"));
    auto lastError = reinterpret_cast<decltype(&KorbeLastError)>(dlsym(lib, "KorbeLastError"));
    if (!dbSync || !setEmpresa || !open || !libExit || !lastError) {
        std::fprintf(stderr, "missing export\n");
        return 2;
    }
    auto check = [&](const char* call) {
        const std::string e = lastError();
        if (!e.empty())
            std::fprintf(stderr, "%s: %s\n", call, e.c_str());
        return e.empty();
    };
    const std::string parameters = text.str();
    dbSync(0, 0, parameters.c_str());
    if (!check("DBSyncXE"))
        return 3;
    setEmpresa(2.0);
    if (!check("SetEmpresa"))
        return 3;
    open(0, 0); // non-modal: shown, and left to LibExit
    if (!check("Ex_F_ManutencaoBrincos"))
        return 3;
    libExit();
    if (!check("LibExit"))
        return 3;
    if (dlclose(lib) != 0) {
        std::fprintf(stderr, "dlclose: %s\n", dlerror());
        return 4;
    }
    std::printf("ok\n");
    return 0;
}
