/*
 * Runs a handler and returns true only when it returns normally. Standard exceptions are shown
 * through the prompter, and silent aborts are dropped.
 */
#include "platform/ui/Guard.h"

#include "platform/data/Error.h"
#include "platform/ui/Prompter.h"

namespace korbe::ui {

bool guarded(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const data::SilentAbort&) {
    } catch (const std::exception& e) {
        prompter().error(data::errorText(e));
    }
    return false;
}

} // namespace korbe::ui
