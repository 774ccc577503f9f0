#include "session/SessionSetup.h"

#include "platform/data/Query.h"
#include "session/RolePassword.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace korbe::session {

double companyFromText(const QString& text) {
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    // "nan" and "inf" read as numbers, but no company has such a code.
    return ok && std::isfinite(value) ? value : 0.0;
}

QByteArray clientTimeZone() {
    return QTimeZone::systemTimeZoneId();
}

int lockTimeoutMs() {
    const QString text = qEnvironmentVariable("KORBE_LOCK_TIMEOUT").trimmed();
    if (text.isEmpty())
        return 5000;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || seconds < 0 || seconds > 86400)
        throw SessionError(QStringLiteral("Valor inválido em KORBE_LOCK_TIMEOUT: \"%1\". Informe "
                                          "os segundos de espera por um registro em uso (0 espera "
                                          "sem limite).")
                               .arg(text));
    return int(seconds * 1000 + 0.5);
}

void prepareSession(data::Connection& connection) {
    data::Query q(connection);

    // The application role comes first: login users are NOINHERIT members of the gate role, so
    // nothing works before this. The password is bound as a value, never pasted into the text.
    const QString password = rolePassword();
    const int lockWait = lockTimeoutMs();
    // The server answers with the role to take: korbe_leitura for a user who may not write,
    // korbe_user otherwise; any other answer is refused rather than sent back to the server.
    connection.inTransaction([&] {
        q.setSql(QStringLiteral("SELECT korbe.habilita_papel(:SENHA)"));
        q.paramByName(QStringLiteral("SENHA")).setAsString(password);
        q.open();
        const QString role = q.field(0).asString();
        q.close();
        if (role != QLatin1String("korbe_user") && role != QLatin1String("korbe_leitura"))
            throw SessionError(
                QStringLiteral("O servidor indicou um papel desconhecido para a sessão: \"%1\".")
                    .arg(role));
        connection.execute(QStringLiteral("SET ROLE ") + role);
        q.setSql(QStringLiteral("SELECT korbe.conclui_habilitacao()"));
        q.open();
        q.close();
    });

    // The session's language and formats, then the workstation's time zone and the lock wait
    // (a row another workstation holds makes the statement fail after it instead of freezing
    // the window), in one statement.
    q.setSql(QStringLiteral("CALL korbe.set_nls_parameters()"));
    q.execSql();
    q.setSql(QStringLiteral("SELECT set_config('TimeZone', :ZONA, false), "
                            "set_config('lock_timeout', :ESPERA, false)"));
    q.paramByName(QStringLiteral("ZONA")).setAsString(QString::fromLatin1(clientTimeZone()));
    q.paramByName(QStringLiteral("ESPERA")).setAsString(QString::number(lockWait));
    q.open();
    q.close();

    // The company the host named.
    q.setSql(QStringLiteral("CALL pkg_korbe.set_empresa(:empresa)"));
    q.paramByName(QStringLiteral("empresa"))
        .setAsFloat(companyFromText(connection.param(DefaultCompanyParam)));
    q.execSql();
}

void setSessionCompany(data::Connection& connection, double company) {
    data::Query q(connection, QStringLiteral("CALL pkg_korbe.set_empresa(:empresa)"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(company);
    q.execSql();
}

} // namespace korbe::session
