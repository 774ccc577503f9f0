#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <stdexcept>

// One-statement routines every window shares. Each runs one statement through a short-lived
// query on the main connection (Global_Library->DBXConnection), reads at most one row, and
// releases the query also when the statement fails. Database errors reach the caller unchanged,
// except where a routine says otherwise. Table, column and condition texts come from the
// system's own constants, never from user input; values are always bound as parameters.

namespace korbe {

// A refusal of a routine, with its Portuguese text (UTF-8 in what()).
class ErroRotina : public std::runtime_error {
public:
    explicit ErroRotina(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The server's date and time, to the second (wall clock of the session's time zone).
QDateTime DataHoraServidor();

// The company of the session, as an integer.
QVariant EmpresaSessao();

// The database user of the session, in upper case (as USERNAME columns hold it).
QString UsuarioBanco();

// The named column of the configuration row, as a value of the column's own type; null when
// the configuration table has no row.
QVariant LeConfiguracao(const QString& coluna);

// The statement LookupValor sends: "SELECT col FROM table WHERE key = :1", and a second line
// "AND (condition)" when condition is not empty.
QString lookupValorSql(const QString& tabela, const QString& coluna, const QString& colunaChave,
                       const QString& condicao);

// The first column of the first row of that statement, with parameter "1" bound to valorChave,
// as text; null when no row matches.
QVariant LookupValor(const QString& tabela, const QString& coluna, const QString& colunaChave,
                     const QVariant& valorChave, const QString& condicao = QString());

// The next value of a sequence (the name is trimmed). Any failure but a session lost while in
// use (whose DbError goes on as it is) gives the ErroRotina "Sequence <name> não existe!".
double ProximoValorSequencia(const QString& sequencia);

// Clears the caller's rows of the id-list work table under a key.
void LimpaClausulaIn(int chave);

// The column of the id-list work table a value goes to: "NUMERO" for 16/32-bit integers,
// floats, doubles and unsigned bytes (signed bytes too: small numeric columns arrive as such),
// "DATA" for dates and date-times, "CARACTER" for texts; empty for any other kind.
QString colunaClausulaIn(const QVariant& valor);

// Adds a value to the id-list work table under a key. A value of another kind (boolean, 64-bit
// integer, unsigned 16/32-bit integer, null...) raises "Tipo de dado inválido!" before anything
// runs.
void InsereClausulaIn(int chave, const QVariant& valor);

} // namespace korbe
