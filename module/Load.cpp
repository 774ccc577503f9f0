// The library's initialisation: runs when the host loads the module, before any export.
#include "module/Module.h"

namespace {

__attribute__((constructor)) void korbeModuleLoad() {
    try {
        korbe::module::load();
    } catch (...) {
        // Nothing to report to yet; the first export fails with "not loaded".
    }
}

} // namespace
