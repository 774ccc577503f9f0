#pragma once

#include "platform/print/PortTable.h"

#include <QList>
#include <QString>

#include <functional>

namespace korbe::data {
class Query;
class RecordSet;
} // namespace korbe::data

namespace korbe::labels {

// The workstation's port file PORT.INI: one line "[PORTA] " + the port, in the workstation's
// code page, without a line break. It lives in the folder named by the setting
// KORBE_PORTA_INI_DIR (environment), else in the current folder of the process.
QString ArquivoPortaIni();
bool ExistePortaIni();
// The port of the file: its first line without its first seven characters, trimmed; whatever
// follows the first line is ignored. Throws std::runtime_error when the file cannot be read.
QString LePortaIni();
// Replaces the file with "[PORTA] " + Porta. Throws std::runtime_error when it cannot be written.
void GravaPortaIni(const QString& Porta);

// Where the graphics upload sends to: "TSPRN" and "PRN" are the CUPS default destination; a
// typed "host:port" or "[v6]:port" is a network printer; any other name goes through the port
// table (its devices, queues and printers, else a file path).
print::PortTarget DestinoGRF(const QString& Porta);

// Ticks (SELECIONADO = 1) the packages of Q_Grf that Q_ExpGRF lists, in one walk of both: both
// ordered by ID_PACOTE_GRF, Q_ExpGRF open. Leaves Q_Grf on its first row.
void MarcaPacotesDoLayout(data::RecordSet& Q_Grf, data::Query& Q_ExpGRF);

// The three mark buttons: every row of Linhas (record set rows, in the grid's order) gets
// SELECIONADO 1, 0, or the opposite of what it had, posted one by one.
enum class Marcacao { Todos, Nenhum, Inverte };
void MarcaLinhas(data::RecordSet& RecordSet, const QList<int>& Linhas, Marcacao Como);

// "&Enviar": sends every ticked file of Q_GrfItem to sPorta (reading ARQUIVO with Q_ArqGRF),
// one row at a time, each row guarded on its own: a sent file is unticked, gets the status
// "Enviado com sucesso!" and a row in the send log; a failed one gets "Falhou". Each row's
// outcome goes to Memo as a line. Ends with the final message; returns the failures. A lost
// connection ends the send at its row (ticked again, "Falhou") and its error propagates.
// No ticked file: the warning and a silent abort.
int EnviaArquivosGRF(data::RecordSet& Q_GrfItem, data::Query& Q_ArqGRF, const QString& sPorta,
                     const std::function<void(const QString&)>& Memo);

// Statements of the graphics windows.
extern const char* const GrfSql;
extern const char* const LayoutSql;
extern const char* const ExpGrfSql;
extern const char* const GrfItemSql;
extern const char* const ArqGrfSql;
extern const char* const LogEnvioSql;

} // namespace korbe::labels
