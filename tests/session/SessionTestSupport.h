#pragma once

#include "session/GlobalLibrary.h"
#include "session/SessionSetup.h"
#include "support/TestDatabase.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <string>

namespace korbe::test {

// Sets (or unsets) an environment variable for the life of the object.
class EnvGuard {
public:
    EnvGuard(const char* name, const std::optional<QByteArray>& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvGuard() {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// Writes a settings file with the given permissions and returns its path.
inline QString writeSecret(const QTemporaryDir& dir, const QString& name, const QByteArray& text,
                           QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    f.close();
    f.setPermissions(permissions);
    return path;
}

// Points the data module's connection at a database of the test cluster (its libpq connection
// text without user or password) as a demo user.
inline void
configure(TGlobal_Library& lib, const std::string& serverConninfo,
          const std::optional<QString>& company, const QString& user = QStringLiteral("supervisor"),
          const QString& password = QString::fromStdString(TestDatabase::loginPassword())) {
    lib.DBXConnection.close();
    lib.DBXConnection.setServer(QString::fromStdString(serverConninfo));
    lib.DBXConnection.setUserName(user);
    lib.DBXConnection.setPassword(password);
    lib.DBXConnection.setParam(session::DefaultCompanyParam, company.value_or(QString()));
}

// Points the data module's connection at the test database as a demo user.
inline void
configure(TGlobal_Library& lib, const TestDatabase& db, const std::optional<QString>& company,
          const QString& user = QStringLiteral("supervisor"),
          const QString& password = QString::fromStdString(TestDatabase::loginPassword())) {
    configure(lib, db.serverConninfo(), company, user, password);
}

// "SET TIME ZONE INTERVAL '+hh:mm' HOUR TO MINUTE" that puts the session's clock `minutes`
// ahead of the workstation's (behind when negative).
inline QString shiftClock(int minutes) {
    const int total = QDateTime::currentDateTime().offsetFromUtc() / 60 + minutes;
    const int a = qAbs(total);
    return QStringLiteral("SET TIME ZONE INTERVAL '%1%2:%3' HOUR TO MINUTE")
        .arg(total < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

} // namespace korbe::test
