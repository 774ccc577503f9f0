#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace korbe::host {

// The launcher's command line:
//   korbe-host [--module LIB] [--params FILE] [--modal | --non-modal] [--empresa N]
//              [--screenshot FILE] [--tour FOLDER] [NAME=VALUE ...]
// The connection parameter text comes from --params FILE, else the environment variable
// KORBE_PARAMS, else the NAME=VALUE arguments (one line each, joined with CR LF); it is passed
// to the module byte for byte.
struct HostOptions {
    QString modulePath; // empty: found next to the launcher
    QString paramsFile;
    QStringList paramArgs;
    bool modal = true;
    std::optional<double> empresa;
    QString screenshot;
    QString tour; // folder of the pictures of a walk through the windows (host/Tour.h)
    bool help = false;
};

// Throws std::runtime_error with a message for a malformed command line.
HostOptions parseHostOptions(const QStringList& arguments);

// The parameter text: from the file, the environment or the arguments. Throws
// std::runtime_error when none is given or the file cannot be read.
QByteArray connectionText(const HostOptions& options);

QString usage();

} // namespace korbe::host
