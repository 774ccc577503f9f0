/*
 * Flags server and workstation clocks lying more than MaxClockDifferenceMs apart, in either
 * direction.
 */
#include "module/ClockCheck.h"

namespace korbe::module {

bool clocksDiffer(const QDateTime& server, const QDateTime& local) {
    return server.addMSecs(-MaxClockDifferenceMs) > local ||
           server.addMSecs(MaxClockDifferenceMs) < local;
}

} // namespace korbe::module
