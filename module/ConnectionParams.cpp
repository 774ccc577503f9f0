/*
 * Reads the host's NAME=value connection text into ConnectionParams and decides whether those
 * values may be used. paramValue scans the lines for one name, parseConnectionParams pulls the
 * four known entries through it, and connectionParamsRefusal checks the server and user.
 */
#include "module/ConnectionParams.h"

#include <QRegularExpression>
#include <QStringList>

namespace korbe::module {

QString paramValue(const QString& text, const QString& name) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineBreak);
    for (const QString& line : lines) {
        // Splitting at the first '=' keeps any later '=' in the value, so "PASSWORD=a=b" yields
        // "a=b"; neither name nor value is trimmed.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

ConnectionParams parseConnectionParams(const QString& text) {
    ConnectionParams p;
    p.server = paramValue(text, QStringLiteral("SERVER NAME"));
    p.user = paramValue(text, QStringLiteral("USER NAME"));
    p.password = paramValue(text, QStringLiteral("PASSWORD"));
    p.company = paramValue(text, QStringLiteral("DEFAULT COMPANY"));
    return p;
}

QString connectionParamsRefusal(const ConnectionParams& params) {
    // Blank after trimming counts as missing; the server is checked first, so with both empty only
    // the server message comes back.
    if (params.server.trimmed().isEmpty())
        return QStringLiteral("Servidor do banco de dados não informado: o parâmetro \"SERVER "
                              "NAME\" do texto de conexão está vazio.");
    if (params.user.trimmed().isEmpty())
        return QStringLiteral("Usuário do banco de dados não informado: o parâmetro \"USER "
                              "NAME\" do texto de conexão está vazio.");
    return {};
}

} // namespace korbe::module
