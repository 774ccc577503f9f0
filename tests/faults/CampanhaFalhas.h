#pragma once

#include "support/DerrubaSessao.h"
#include "support/ScriptedPrompter.h"

#include "platform/data/Connection.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace korbe::test {

// One command that writes, as the fault campaign drives it.
struct ComandoSobFalha {
    // Puts the rows the command writes back as they were before it (as the cluster owner:
    // nothing goes through the module's connection).
    std::function<void()> restaura;
    // Opens the window the command runs in: on a connection opened anew (true), or on the
    // connection as it is (false: after a fault, opening it is the next command, and its first
    // statement finds the session lost).
    std::function<void(bool conectaDeNovo)> abre;
    // Makes the open window ready for the command as the user would.
    std::function<void()> prepara;
    // The command as the user gives it; its errors reach the prompter as the event loop shows
    // them.
    std::function<void()> executa;
    // The rows the command writes, one text per unit that is written whole or not at all
    // (a record of a copy to the ticked records, the whole command for a single transaction).
    std::function<QStringList()> retrato;
    // Closes what abre opened.
    std::function<void()> fecha;
};

struct ResultadoCampanha {
    int comandos = 0;      // statements of the command: one fault injected before each
    int sobreviventes = 0; // faults after which every check held
};

// The fault campaign of one command. A clean run counts its N statements and gives the rows
// "before" and "after". Then, for k = 1..N, from the rows "before" and a freshly opened window:
// the session is ended just before statement k, and
//  - the user gets a message, never an empty one, that says the connection was lost, and no
//    message the clean run did not show (a check meeting the failed command's half-done work);
//  - every unit of the rows is as it was before the command or as the clean run left it
//    (nothing half-written);
//  - the window is closed, and from the rows "before" again it is opened anew without being
//    told to reconnect: it and the same command run on a new session, the command leaves the
//    rows as the clean run did, the user meets exactly the prompts of the clean run, and the
//    session has its role, formats and company as at the start.
// A QTest failure ends it early; `resultado` has the counts so far.
void campanhaDeFalhas(const QString& nome, const ComandoSobFalha& comando,
                      data::Connection& conexao, DerrubaSessao& injetor, ScriptedPrompter& prompter,
                      ResultadoCampanha& resultado);

// The session as the set-up leaves it: company, roles, formats and time zone.
QString estadoSessao(data::Connection& conexao);

// True when some message of the prompter says that the connection to the database was lost.
bool avisouConexaoPerdida(const ScriptedPrompter& prompter, QString* textos = nullptr);

} // namespace korbe::test
