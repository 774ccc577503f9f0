/*
 * Builds the SQL texts of the search dialog. `ExtraiCampos` takes the quoted captions out of a
 * statement. `Predicado` turns an operator and a text into a comparison, which `FiltroPesquisa`
 * renders as a filter on the fetched rows and `ComandoPesquisa::defineFiltro` renders as a server
 * WHERE bound to VALOR. `ComandoPesquisa` keeps the statement, the filter and the ordering as
 * separate pieces and joins them anew in `texto()`, so its setters may be called in any order
 * before the text is read.
 */
#include "framework/PesquisaGlobal.h"

#include "platform/data/ValueText.h"

#include <QRegularExpression>

#include <stdexcept>

namespace korbe::framework {

namespace {

const QLatin1Char Aspas('"');

} // namespace

CamposPesquisa ExtraiCampos(const QString& SQL) {
    CamposPesquisa r;
    r.Select = SQL;
    // Example: `select a "Código", b "Nome" from t` gives Campos [Código, Nome] and Select `select
    // a , b  from t`. `remove` drops every occurrence of a quoted caption, including its repeats.
    qsizetype i = SQL.indexOf(Aspas);
    while (i >= 0) {
        const qsizetype fim = SQL.indexOf(Aspas, i + 1);
        // Without a closing quote the caption runs to the end of the text, less its last
        // character.
        const QString campo = fim < 0 ? SQL.mid(i + 1, qMax<qsizetype>(0, SQL.size() - i - 2))
                                      : SQL.mid(i + 1, fim - i - 1);
        if (!r.Campos.contains(campo))
            r.Campos << campo;
        r.Select.remove(Aspas + campo + Aspas);
        if (fim < 0)
            break;
        // The search resumes after the closing quote, so quotes are paired in order.
        i = SQL.indexOf(Aspas, fim + 1);
    }
    return r;
}

const QStringList& OperadoresPesquisa() {
    static const QStringList ops{
        QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
        QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
        QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
    return ops;
}

Comparacao Predicado(const QString& operador, const QString& valor) {
    const QString t = valor.trimmed();
    if (operador == QLatin1String("Iniciado"))
        return {QStringLiteral("LIKE"), t + QLatin1Char('%')};
    if (operador == QLatin1String("Finalizado"))
        return {QStringLiteral("LIKE"), QLatin1Char('%') + t};
    if (operador == QLatin1String("Contendo"))
        return {QStringLiteral("LIKE"), QLatin1Char('%') + t + QLatin1Char('%')};
    // A position above 2 is one of the six comparison operators; the LIKE names were already
    // handled, and an unknown or empty operator gives -1.
    if (OperadoresPesquisa().indexOf(operador) > 2)
        return {operador, t};
    throw std::invalid_argument("Operador de pesquisa desconhecido: " + operador.toStdString());
}

QString AplicaCaixa(const QString& texto, CaixaPesquisa caixa) {
    switch (caixa) {
    case CaixaPesquisa::Maiusculas:
        return texto.toUpper();
    case CaixaPesquisa::Minusculas:
        return texto.toLower();
    case CaixaPesquisa::Identico:
        break;
    }
    return texto;
}

namespace {

QString literal(const QString& texto) {
    QString t = texto;
    // Embedded quotes are doubled: O'Neil becomes 'O''Neil'.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

QString FiltroPesquisa(const QString& campo, bool numerico, const QString& operador,
                       const QString& texto) {
    const Comparacao p = Predicado(operador, texto);
    const QString nome = QLatin1Char('[') + campo + QLatin1Char(']');
    // Example: field QTD, numeric, "Contendo", text " 12" gives `[QTD] = ' 12'`, with the text
    // untrimmed.
    if (numerico && p.semelhanca())
        return nome + QStringLiteral(" = ") + literal(texto);
    return nome + QLatin1Char(' ') + p.op + QLatin1Char(' ') + literal(p.valor);
}

QString NomeDeOrdenacao(const QString& OrderField) {
    // The whole trimmed name must match: ID_LOTE is lower-cased to id_lote before quoting, while
    // Nome has lower-case letters and is quoted as it stands.
    static const QRegularExpression semAspas(QStringLiteral("\\A[A-Z_][A-Z0-9_$#]*\\z"));
    const QString nome = OrderField.trimmed();
    return data::quoteIdentifier(semAspas.match(nome).hasMatch() ? nome.toLower() : nome);
}

QString ComandoEmMemoria(const QString& Select, const QString& OrderField) {
    QString sql = QStringLiteral("SELECT * FROM (") + Select + QStringLiteral(") PESQUISA");
    if (!OrderField.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + NomeDeOrdenacao(OrderField);
    return sql;
}

ComandoPesquisa::ComandoPesquisa(const QString& SQL, const QString& OrderField) : sql_(SQL) {
    if (!OrderField.trimmed().isEmpty())
        ordenacao_ = QStringLiteral("ORDER BY ") + NomeDeOrdenacao(OrderField);
}

void ComandoPesquisa::defineFiltro(const QString& campo, CaixaPesquisa caixa,
                                   const QString& operador, const QString& texto) {
    const Comparacao p = Predicado(operador, texto);
    QString coluna = data::quoteIdentifier(campo);
    // Compared as text where the search is a text one (a pattern, or a case-converted value);
    // "&Idêntico" with a comparison operator compares in the column's own type.
    if (p.semelhanca() || caixa != CaixaPesquisa::Identico)
        coluna = QStringLiteral("CAST(%1 AS text)").arg(coluna);
    // Example: NOME, Maiusculas, "Iniciado", "ab" gives `WHERE Upper(CAST(<quoted NOME> AS text))
    // LIKE :VALOR` with the value "ab%".
    if (caixa == CaixaPesquisa::Maiusculas)
        coluna = QStringLiteral("Upper(%1)").arg(coluna);
    else if (caixa == CaixaPesquisa::Minusculas)
        coluna = QStringLiteral("Lower(%1)").arg(coluna);
    filtro_ = QStringLiteral("WHERE ") + coluna + QLatin1Char(' ') + p.op + QStringLiteral(" :") +
              QLatin1String(ParametroValor);
    valor_ = p.valor;
}

void ComandoPesquisa::limpaFiltro() {
    filtro_.clear();
    valor_ = QVariant();
}

void ComandoPesquisa::defineOrdenacao(const QList<QPair<QString, Qt::SortOrder>>& colunas) {
    QStringList lista;
    for (const auto& [nome, ordem] : colunas)
        lista << data::quoteIdentifier(nome) + (ordem == Qt::DescendingOrder
                                                    ? QStringLiteral(" DESC")
                                                    : QStringLiteral(" ASC"));
    // An empty list also clears an ordering set by the constructor.
    ordenacao_ = lista.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + lista.join(", ");
}

QString ComandoPesquisa::texto() const {
    // Both marker comments are always present; the filter and ordering lines follow them only when
    // they are set.
    QStringList linhas{QStringLiteral("SELECT * FROM ("), sql_, QStringLiteral(") PESQUISA"),
                       QLatin1String(MarcaWhere)};
    if (!filtro_.isEmpty())
        linhas << filtro_;
    linhas << QLatin1String(MarcaOrderBy);
    if (!ordenacao_.isEmpty())
        linhas << ordenacao_;
    return linhas.join(QLatin1Char('\n'));
}

} // namespace korbe::framework
