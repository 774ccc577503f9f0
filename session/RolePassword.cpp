/*
 * Reads the application role password from a file or from the environment, and throws SessionError
 * when neither gives one. When KORBE_ROLE_PASSWORD_FILE is set, the file alone decides: any
 * failure there throws and never falls back to KORBE_ROLE_PASSWORD.
 */
#include "session/RolePassword.h"

#include <QByteArray>
#include <QFile>

#include <sys/stat.h>

namespace korbe::session {

QString rolePassword() {
    const QByteArray path = qgetenv("KORBE_ROLE_PASSWORD_FILE");
    if (!path.isEmpty()) {
        const QString shown = QString::fromLocal8Bit(path);
        // S_ISREG refuses a directory or device even when stat succeeds.
        struct stat st {};
        if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            throw SessionError(
                QStringLiteral("Arquivo da senha do papel da aplicação não encontrado: %1")
                    .arg(shown));
        // Only the group and other read bits are tested: mode 0640 sets S_IRGRP and is refused,
        // while 0600 passes.
        if (st.st_mode & (S_IRGRP | S_IROTH))
            throw SessionError(QStringLiteral("O arquivo da senha do papel da aplicação (%1) pode "
                                              "ser lido por outros usuários; permita a leitura "
                                              "somente ao dono (chmod 600).")
                                   .arg(shown));
        QFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::ReadOnly))
            throw SessionError(
                QStringLiteral("Não foi possível ler o arquivo da senha do papel da aplicação: %1")
                    .arg(shown));
        // Only the first line is used; the loop strips any trailing CR and LF, so a file saved
        // with CRLF endings still works, while spaces are kept as part of the password.
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // A file whose first line is empty throws, even when later lines hold text.
        if (line.isEmpty())
            throw SessionError(
                QStringLiteral("O arquivo da senha do papel da aplicação está vazio: %1")
                    .arg(shown));
        return QString::fromUtf8(line);
    }
    const QByteArray value = qgetenv("KORBE_ROLE_PASSWORD");
    // An empty variable counts as unset and falls through to the error.
    if (!value.isEmpty())
        return QString::fromUtf8(value);
    throw SessionError(QStringLiteral("Senha do papel da aplicação não configurada: defina "
                                      "KORBE_ROLE_PASSWORD_FILE ou KORBE_ROLE_PASSWORD."));
}

} // namespace korbe::session
