/*
 * Maps port names to print targets: a device or file path, a CUPS queue, a network host and port,
 * or the CUPS default for TSPRN. The process-wide table is built on first use and kept until
 * reload. It comes from KORBE_PORTAS, else /etc/korbe/portas.conf, else the built-in defaults.
 * File lines are NAME = VALUE pairs that add or override entries by uppercased name; two names set
 * timeouts instead.
 */
#include "platform/print/PortTable.h"

#include <QFile>
#include <QRegularExpression>

#include <memory>
#include <stdexcept>

namespace korbe::print {

namespace {

std::unique_ptr<PortTable>& currentTable() {
    static std::unique_ptr<PortTable> table;
    return table;
}

PortTarget fileTarget(const QString& path) {
    PortTarget t;
    t.kind = PortTarget::Kind::File;
    t.path = path;
    return t;
}

int timeoutSetting(const QString& value, const QString& where) {
    bool ok = false;
    const int ms = value.toInt(&ok);
    if (!ok || ms <= 0)
        throw std::runtime_error((where + QStringLiteral(": timeout must be a positive number of "
                                                         "milliseconds"))
                                     .toStdString());
    return ms;
}

} // namespace

PortTable::PortTable() {
    // LPTn and COMn map to devices numbered from zero: LPT1 is /dev/lp0, and COM3 is /dev/ttyS2.
    entries_.insert(QStringLiteral("PRN"), fileTarget(QStringLiteral("/dev/lp0")));
    for (int i = 1; i <= 4; ++i) {
        entries_.insert(QStringLiteral("LPT%1").arg(i),
                        fileTarget(QStringLiteral("/dev/lp%1").arg(i - 1)));
        entries_.insert(QStringLiteral("COM%1").arg(i),
                        fileTarget(QStringLiteral("/dev/ttyS%1").arg(i - 1)));
    }
}

PortTarget PortTable::parseTarget(const QString& text) {
    if (text.startsWith(QLatin1Char('/')))
        return fileTarget(text);
    // The size check rejects a bare "cups:" with no queue name, which then fails below.
    if (text.startsWith(QLatin1String("cups:"), Qt::CaseInsensitive) && text.size() > 5) {
        PortTarget t;
        t.kind = PortTarget::Kind::CupsQueue;
        t.queue = text.mid(5);
        return t;
    }
    static const QRegularExpression network(
        QStringLiteral(R"(^(?:\[([0-9A-Fa-f:.]+)\]|([A-Za-z0-9.\-]+)):([0-9]{1,5})$)"));
    const QRegularExpressionMatch m = network.match(text);
    if (m.hasMatch()) {
        const int port = m.captured(3).toInt();
        // Five digits can reach 99999, so the range is checked here; 0 or 70000 falls through to
        // the error.
        if (port >= 1 && port <= 65535) {
            PortTarget t;
            t.kind = PortTarget::Kind::Network;
            t.host = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            t.port = quint16(port);
            return t;
        }
    }
    throw std::runtime_error(
        (QStringLiteral("not a port target (a path, cups:QUEUE or host:port): ") + text)
            .toStdString());
}

PortTable PortTable::fromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error((path + QStringLiteral(": ") + f.errorString()).toStdString());
    PortTable table;
    int lineNo = 0;
    while (!f.atEnd()) {
        ++lineNo;
        // Only a # preceded by whitespace starts a trailing comment, so cups:A#1 keeps its #; a
        // line beginning with # is skipped below.
        static const QRegularExpression comment(QStringLiteral(R"(\s+#.*$)"));
        const QString line = QString::fromUtf8(f.readLine()).remove(comment).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = path + QLatin1Char(':') + QString::number(lineNo);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 rejects both a line with no = and one that starts with =.
        if (eq <= 0)
            throw std::runtime_error(
                (where + QStringLiteral(": expected NAME = VALUE")).toStdString());
        const QString name = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        try {
            if (name == QLatin1String("CONNECT_TIMEOUT_MS"))
                table.connectTimeoutMs_ = timeoutSetting(value, where);
            else if (name == QLatin1String("WRITE_TIMEOUT_MS"))
                table.writeTimeoutMs_ = timeoutSetting(value, where);
            else if (name == QLatin1String("TSPRN"))
                throw std::runtime_error("TSPRN is always the CUPS default destination");
            else
                table.entries_.insert(name, parseTarget(value));
        } catch (const std::runtime_error& e) {
            // Messages that already begin with the file and line pass through unchanged, as
            // timeoutSetting's do; all others get that prefix.
            if (QString::fromUtf8(e.what()).startsWith(where))
                throw;
            throw std::runtime_error(where.toStdString() + ": " + e.what());
        }
    }
    return table;
}

const PortTable& PortTable::current() {
    std::unique_ptr<PortTable>& t = currentTable();
    if (!t) {
        QString path = qEnvironmentVariable("KORBE_PORTAS");
        if (path.isEmpty() && QFile::exists(QStringLiteral("/etc/korbe/portas.conf")))
            path = QStringLiteral("/etc/korbe/portas.conf");
        // If the chosen file is missing or malformed, fromFile throws here and the table stays
        // unset, so the next call tries again.
        t = std::make_unique<PortTable>(path.isEmpty() ? PortTable() : fromFile(path));
    }
    return *t;
}

void PortTable::reload() {
    currentTable().reset();
}

PortTarget PortTable::resolve(const QString& porta) const {
    // TSPRN is matched before trimming and uppercasing, and a file cannot redefine it.
    if (porta == QLatin1String("TSPRN")) {
        PortTarget t;
        t.kind = PortTarget::Kind::CupsDefault;
        return t;
    }
    const auto it = entries_.constFind(porta.trimmed().toUpper());
    if (it != entries_.constEnd())
        return *it;
    // An unknown name is used as a file path exactly as given, untrimmed.
    return fileTarget(porta);
}

} // namespace korbe::print
