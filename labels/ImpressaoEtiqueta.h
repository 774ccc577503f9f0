#pragma once

#include <QString>

class QProgressBar;

namespace korbe::data {
class Query;
} // namespace korbe::data

namespace korbe::labels {

// Prints a template layout with the parameters of Query (already bound): one label per row of
// SQL, sent to Porta. Gauge may be null. Returns what ImprimeEtiquetas returns.
bool ImprimeLayoutEtiqueta(QProgressBar* Gauge, data::Query& Query, const QString& Porta,
                           const QString& SQL, double LayoutId);

// Sends one filled label: nothing when it is blank; otherwise opens the port, writes the text
// in UTF-8 followed by CR LF, and closes it (print::PortError with the port's message).
void EnviaImpressora(const QString& Texto, const QString& Porta);

// Text from hexadecimal digits of UTF-16LE code units ("41004200" -> "AB"): pairs of digits
// (either case) up to the first pair that is not hexadecimal; an odd last digit or byte is
// ignored.
QString HexParaTexto(const QString& Hex);

// The workstation's name: the ClientName variable (at most 15 characters) upper-cased when it is
// not blank, not "Console" and has at least 4 characters after trimming; otherwise the computer
// name (at most 15 characters) upper-cased.
QString NomeEstacao();

// The workstation's name as the graphics upload logs it: the ClientName variable upper-cased when
// it is not blank, not "Console", has at least 4 characters after trimming and holds neither "?"
// nor "ÿ" (a name the terminal client could not pass on); otherwise the computer name upper-cased.
QString NomeEstacaoValidado();

// Records the use of a layout (date and user) in the database.
void SetarDataUtilizacao(double LayoutId);

} // namespace korbe::labels
