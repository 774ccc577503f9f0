#pragma once

#include <functional>

namespace korbe::ui {

// Runs a window's handler the way the event loop must: a silent abort is swallowed and shows
// nothing; any other error is shown in the standard error box with its text (the server's
// message for a database error). Returns false when the handler did not finish.
bool guarded(const std::function<void()>& handler);

} // namespace korbe::ui
