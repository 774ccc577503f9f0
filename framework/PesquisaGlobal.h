#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace korbe::framework {

// Look of the search dialog: pgWordSearch shows the search panel, pgSingle only the grid.
enum class pgStyle { pgSingle, pgWordSearch };

// Case of the search text: "&Maiúsculas", "Mi&núsculas", "&Idêntico".
enum class CaixaPesquisa { Maiusculas, Minusculas, Identico };

// Every text between a pair of double quotes of a search statement is a column caption:
// `Campos` lists them once each, in order of first appearance; `Select` is the statement with
// every quoted caption removed. A caption that runs to the end of the text loses its last
// character.
struct CamposPesquisa {
    QStringList Campos;
    QString Select;
};
CamposPesquisa ExtraiCampos(const QString& SQL);

// The operators of the search, in the order the dialog lists them (1-based positions are the
// callers' DefaultOperator).
const QStringList& OperadoresPesquisa();

// The comparison of an operator with the search text T (trimmed): "Iniciado" LIKE T%,
// "Finalizado" LIKE %T, "Contendo" LIKE %T%; "=", "<", "<=", ">", ">=", "<>" that operator
// against T. Throws for an unknown operator.
struct Comparacao {
    QString op;    // "LIKE", "=", "<"...
    QString valor; // the pattern or the value
    bool semelhanca() const { return op == QLatin1String("LIKE"); }
};
Comparacao Predicado(const QString& operador, const QString& valor);

// The text as the chosen case radio asks for it.
QString AplicaCaixa(const QString& texto, CaixaPesquisa caixa);

// The client dataset's filter of a search among the fetched rows: the field, the operator rule
// and the value as a quoted literal; on a numeric field the LIKE operators become an equality
// with the untrimmed text (which must then be a number).
QString FiltroPesquisa(const QString& campo, bool numerico, const QString& operador,
                       const QString& texto);

// The order field as a quoted identifier: a name written as an unquoted one (upper-case
// letters, digits, '_', '$', '#') means the column the server folded to lower case; any other
// name is the column's own name.
QString NomeDeOrdenacao(const QString& OrderField);

// The statement of a search among the fetched rows: "SELECT * FROM (" + Select + ")", with
// "ORDER BY" and the order field quoted when one is given.
QString ComandoEmMemoria(const QString& Select, const QString& OrderField);

// The statement of a search that asks the database each time: the caller's statement kept
// whole (its captions are the result's column names), a WHERE on one caption with the search
// value as the parameter VALOR, and the ORDER BY of the sorted columns with their directions.
class ComandoPesquisa {
public:
    static constexpr const char* MarcaWhere = "/* Clausula WHERE */";
    static constexpr const char* MarcaOrderBy = "/* Clausula ORDER BY */";
    static constexpr const char* ParametroValor = "VALOR";

    ComandoPesquisa() = default;
    ComandoPesquisa(const QString& SQL, const QString& OrderField);

    // WHERE caption operator :VALOR; the column is compared as text, upper- or lower-cased
    // for those cases, and as text for the LIKE operators.
    void defineFiltro(const QString& campo, CaixaPesquisa caixa, const QString& operador,
                      const QString& texto);
    void limpaFiltro();
    // ORDER BY the columns in sort order with their directions; none sends no ORDER BY.
    void defineOrdenacao(const QList<QPair<QString, Qt::SortOrder>>& colunas);

    QString texto() const;
    // The value bound to VALOR (null without a WHERE).
    const QVariant& valor() const { return valor_; }
    bool temFiltro() const { return !filtro_.isEmpty(); }

private:
    QString sql_;
    QString filtro_;
    QString ordenacao_;
    QVariant valor_;
};

} // namespace korbe::framework
