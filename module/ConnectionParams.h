#pragma once

#include <QString>

namespace korbe::module {

// The connection parameter text the host passes to DBSyncXE.
struct ConnectionParams {
    QString server;   // "SERVER NAME": libpq service name or connection string
    QString user;     // "USER NAME"
    QString password; // "PASSWORD"
    QString company;  // "DEFAULT COMPANY", as written
};

// One "NAME=value" entry per line (lines end in CR LF, CR or LF). The value is everything after
// the first "="; names are matched without regard to letter case, the first entry of a name
// counts, other names are ignored, and a missing entry is an empty value.
ConnectionParams parseConnectionParams(const QString& text);

// The value of one entry of such a text ("" when missing).
QString paramValue(const QString& text, const QString& name);

} // namespace korbe::module
