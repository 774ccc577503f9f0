/*
 * Builds the data layer's exceptions and the texts users see. DbError and DataError keep the
 * message as a QString and as the UTF-8 what() of runtime_error. Helpers replace server texts for
 * known SQLSTATEs, and wrap a lost or unreopenable session in fixed messages whose detail keeps
 * the original text. errorText chooses what to show for any exception.
 */
#include "platform/data/Error.h"

namespace korbe::data {

DbError::DbError(const QString& message, const QString& sqlState, const QString& detail,
                 const QString& hint, bool connectionLost)
    : std::runtime_error(message.toStdString()), message_(message), sqlState_(sqlState),
      detail_(detail), hint_(hint), lost_(connectionLost) {}

DataError::DataError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString serverErrorMessage(const QString& sqlState, const QString& primary, bool raisedByRoutine) {
    // Only a lock timeout the server itself reported gets the fixed text; one raised by a routine
    // keeps its own.
    if (sqlState == QLatin1String("55P03") && !raisedByRoutine)
        return QStringLiteral("O registro está em uso por outra estação. Tente novamente.");
    return primary;
}

QString connectionRefusalMessage(const QString& sqlState, const QString& user) {
    if (sqlState == QLatin1String("53300"))
        return QStringLiteral("O servidor recusou a conexão: número máximo de conexões atingido. "
                              "Feche outra sessão do sistema, nesta ou em outra estação, e tente "
                              "novamente.");
    if (sqlState == QLatin1String("42501"))
        return QStringLiteral("Usuário %1 sem acesso ao sistema").arg(user.toUpper());
    return {};
}

namespace {
QString fieldNotFoundText(const QString& dataSetName, const QString& fieldName) {
    const QString text = QStringLiteral("Field '%1' not found").arg(fieldName);
    // For example, ("cds_X", "N") gives "cds_X: Field 'N' not found".
    return dataSetName.isEmpty() ? text : dataSetName + QStringLiteral(": ") + text;
}
} // namespace

FieldNotFound::FieldNotFound(const QString& dataSetName, const QString& fieldName)
    : DataError(fieldNotFoundText(dataSetName, fieldName)), fieldName_(fieldName) {}

DbError lostConnectionError(const QString& why, const QString& sqlState) {
    return DbError(QStringLiteral("A conexão com o banco de dados foi perdida e o comando foi "
                                  "interrompido; o que ele não concluiu não foi gravado. O "
                                  "próximo comando abre uma nova conexão."),
                   sqlState, why, {}, true);
}

DbError reconnectError(const DbError& failure) {
    QString why = failure.message();
    // The original detail follows the message after a newline. "timeout expired" with no detail
    // gives just that text.
    if (!failure.detail().isEmpty())
        why += QLatin1Char('\n') + failure.detail();
    return DbError(QStringLiteral("A conexão com o banco de dados foi perdida e não foi possível "
                                  "restabelecê-la. Verifique o servidor e a rede e tente de "
                                  "novo."),
                   failure.sqlState(), why, {}, true);
}

QString errorText(const std::exception& e) {
    // Checked first, so a silent abort shows nothing.
    if (dynamic_cast<const SilentAbort*>(&e))
        return {};
    if (auto* db = dynamic_cast<const DbError*>(&e)) {
        // Only lost-connection errors show their detail, after a blank line; other DbErrors show
        // the message alone.
        if (db->connectionLost() && !db->detail().isEmpty())
            return db->message() + QStringLiteral("\n\n") + db->detail();
        return db->message();
    }
    if (auto* de = dynamic_cast<const DataError*>(&e))
        return de->message();
    return QString::fromUtf8(e.what());
}

} // namespace korbe::data
