#pragma once

#include <QMap>
#include <QString>

namespace korbe::print {

// Where a printer port name leads.
struct PortTarget {
    enum class Kind {
        File,        // a device or any file path, opened for writing
        CupsQueue,   // a named CUPS queue (text/plain jobs)
        CupsDefault, // the CUPS default destination ("TSPRN")
        Network,     // a network label printer, raw TCP to host:port
    };
    Kind kind = Kind::File;
    QString path;  // File
    QString queue; // CupsQueue
    QString host;  // Network
    quint16 port = 0;
};

// The port table: a deployment setting that says where each port name of the label commands
// ("PRN", "LPT1"..."LPT4", "COM1"..."COM4") leads on this workstation, and how long a network
// printer may take. "TSPRN" is always the CUPS default destination; a name the table does not
// hold is a file path. See docs/printing.md for the file's format.
//
// Defaults: PRN and LPT1..LPT4 -> /dev/lp0../dev/lp3, COM1..COM4 -> /dev/ttyS0../dev/ttyS3,
// connect timeout 5 s, write timeout 10 s.
class PortTable {
public:
    PortTable(); // the defaults

    // The defaults overridden by a settings file. Throws std::runtime_error naming the file and
    // line of an entry it cannot read (an unreadable or missing file, too).
    static PortTable fromFile(const QString& path);
    // The table of this process: the file named by the environment variable KORBE_PORTAS, else
    // /etc/korbe/portas.conf when it exists, else the defaults. Read on first use.
    static const PortTable& current();
    // Reads the settings again (after KORBE_PORTAS or the file changed).
    static void reload();

    PortTarget resolve(const QString& porta) const;

    int connectTimeoutMs() const { return connectTimeoutMs_; }
    int writeTimeoutMs() const { return writeTimeoutMs_; }

    // "host:port", "[v6]:port", "cups:QUEUE" or a path starting with "/" as a target; throws
    // std::runtime_error for anything else.
    static PortTarget parseTarget(const QString& text);

private:
    QMap<QString, PortTarget> entries_; // upper-case names
    int connectTimeoutMs_ = 5000;
    int writeTimeoutMs_ = 10000;
};

} // namespace korbe::print
