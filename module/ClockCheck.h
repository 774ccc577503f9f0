#pragma once

#include <QDateTime>

namespace korbe::module {

// Largest difference allowed between the server's clock and the workstation's: 0.125 day.
inline constexpr qint64 MaxClockDifferenceMs = 3 * 60 * 60 * 1000;

// True when the two clocks differ by more than three hours either way (exactly three hours
// passes). Both are wall-clock times (data::wallClock), compared to the millisecond.
bool clocksDiffer(const QDateTime& server, const QDateTime& local);

} // namespace korbe::module
