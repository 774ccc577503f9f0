#include "framework/SharedRoutines.h"

#include "platform/data/Query.h"
#include "session/GlobalLibrary.h"

namespace korbe {

QDateTime DataHoraServidor() {
    data::Query q(mainConnection(), QStringLiteral("SELECT LOCALTIMESTAMP(0) \"Data\""));
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

QVariant EmpresaSessao() {
    data::Query q(mainConnection(), QStringLiteral("select pkg_korbe.get_empresa() EMPRESA"));
    q.open();
    return QVariant(int(q.fieldByName(QStringLiteral("EMPRESA")).asInteger()));
}

QString UsuarioBanco() {
    data::Query q(mainConnection(), QStringLiteral("select upper(session_user) \"USER\""));
    q.open();
    return q.fieldByName(QStringLiteral("USER")).asString();
}

QVariant LeConfiguracao(const QString& coluna) {
    data::Query q(mainConnection(),
                  QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM KORBE.CONFIG_KORBE"));
    q.open();
    if (q.isEmpty())
        return QVariant();
    return q.fieldByName(coluna.trimmed()).value();
}

QString lookupValorSql(const QString& tabela, const QString& coluna, const QString& colunaChave,
                       const QString& condicao) {
    QString sql = QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM ") + tabela +
                  QStringLiteral(" WHERE ") + colunaChave + QStringLiteral(" = :1");
    if (!condicao.isEmpty())
        sql += QStringLiteral("\nAND (") + condicao + QStringLiteral(")");
    return sql;
}

QVariant LookupValor(const QString& tabela, const QString& coluna, const QString& colunaChave,
                     const QVariant& valorChave, const QString& condicao) {
    data::Query q(mainConnection(), lookupValorSql(tabela, coluna, colunaChave, condicao));
    q.paramByName(QStringLiteral("1")).setValue(valorChave);
    q.open();
    if (q.isEmpty())
        return QVariant();
    return QVariant(q.field(0).asString());
}

double ProximoValorSequencia(const QString& sequencia) {
    const QString nome = sequencia.trimmed();
    try {
        // The name is a value: the server resolves it as a (possibly schema-qualified) name and
        // it can never change what the statement does. The keys of the tables the windows insert
        // into are handed out by the server to this session; other sequences are drawn as usual.
        data::Query q(mainConnection(),
                      QStringLiteral("SELECT korbe.proximo_valor(:SEQUENCIA) SEQUENCIAL"));
        q.paramByName(QStringLiteral("SEQUENCIA")).setAsString(nome);
        q.open();
        return q.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (const std::exception& e) {
        // A session lost while in use is not a missing sequence: its own message tells the user
        // (a connection that is not open at all stays this routine's own failure).
        if (auto* db = dynamic_cast<const data::DbError*>(&e);
            db && db->connectionLost() && db->sqlState() != QLatin1String("08003"))
            throw;
        throw ErroRotina(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"));
    }
}

void LimpaClausulaIn(int chave) {
    // The server clears the session's own rows: sessions may not delete through the view.
    data::Query q(mainConnection(), QStringLiteral("CALL KORBE.LIMPA_CLAUSULA_IN(:Chave)"));
    q.paramByName(QStringLiteral("Chave")).setAsInteger(chave);
    q.execSql();
}

QString colunaClausulaIn(const QVariant& valor) {
    if (valor.isNull())
        return {};
    if (data::isDecimal(valor)) // a number wider than a double, kept exact
        return QStringLiteral("NUMERO");
    switch (valor.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UChar:
    case QMetaType::SChar:
        return QStringLiteral("NUMERO");
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return QStringLiteral("DATA");
    case QMetaType::QByteArray:
    case QMetaType::QString:
        return QStringLiteral("CARACTER");
    default:
        return {};
    }
}

void InsereClausulaIn(int chave, const QVariant& valor) {
    const QString coluna = colunaClausulaIn(valor);
    if (coluna.isEmpty())
        throw ErroRotina(QStringLiteral("Tipo de dado inválido!"));
    data::Query q(mainConnection(), QStringLiteral("INSERT INTO KORBE.CLAUSULA_IN ( CHAVE , ") +
                                        coluna + QStringLiteral(" ) VALUES ( :CHAVE , :DADOS )"));
    q.paramByName(QStringLiteral("CHAVE")).setAsInteger(chave);
    q.paramByName(QStringLiteral("DADOS")).setValue(valor);
    q.execSql();
}

} // namespace korbe
