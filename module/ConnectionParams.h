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

// Why the module will not connect with these parameters; empty when it will. The text alone
// decides where and as whom the module connects: an empty (or blank) "SERVER NAME" or
// "USER NAME" is refused, since libpq would fill it in from the workstation (PGHOST, PGSERVICE,
// PGUSER, the operating system's user with peer log-in and ~/.pgpass). A local socket is
// named in the server text itself ("host=/var/run/postgresql dbname=korbe").
QString connectionParamsRefusal(const ConnectionParams& params);

} // namespace korbe::module
