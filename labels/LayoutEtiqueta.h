#pragma once

#include "platform/data/Query.h"
#include "platform/print/CodePage.h"

#include <QString>
#include <QStringList>

namespace korbe::print {
class PrinterPort;
}

namespace korbe::labels {

// A classic label layout: registers (one printed line each) of fixed-width fields, turned into
// one statement whose columns are the pieces of the label, and each row of its result into the
// text lines of one label.
//
// Use: abreCampos(layout); for each row of Q_Campos, MontaCampoLayout(Q_SQL) with Q_SQL the
// layout's query already open; then sqlFinal(S) is the statement to run; each of its rows gives
// linhas(). TempSQL is emptied by limpa() when the run ends (also when it fails).
class LayoutEtiqueta {
public:
    explicit LayoutEtiqueta(data::Connection& connection,
                            const print::CodePage& codePage = print::CodePage());

    // The fields of a layout in output order (register ORDEM, then field ORDEM).
    data::Query Q_Campos;
    // The statement under construction; empty between runs.
    QString TempSQL;

    void abreCampos(double idLayout);

    // Extends TempSQL with the piece of the current row of Q_Campos. A field of the layout's
    // query (TIPO "V") is looked up in Q_SQL by name (FieldNotFound when it has none) and
    // written by its kind: 32-bit integer or double, date-time, character; any other kind is
    // left out. The column of a "V" field is written as a quoted identifier (the name the
    // server gave it, quotes doubled) and a constant as a string literal, so layout data never
    // changes the statement's shape.
    void MontaCampoLayout(const data::DataSet& Q_SQL);

    // The final statement over S, the layout's query: TempSQL + "   FROM (" + S + ") ETQ", or
    // "SELECT NULL LINHA FROM (" + S + ") ETQ" when no field gave a piece.
    QString sqlFinal(const QString& S) const;

    void limpa() { TempSQL.clear(); }

    // The lines of the label of the current row of the final statement: one per register
    // (columns XN, XN_1... belong to register N), blanks and control characters trimmed,
    // empty lines included.
    static QStringList linhas(const data::DataSet& resultado);

    // Writes lines to a port, each followed by CR LF, in the code page.
    void escreve(print::PrinterPort& porta, const QStringList& linhas) const;

    const print::CodePage& codePage() const { return paginaCodigo_; }

private:
    print::CodePage paginaCodigo_;
};

// Delphi's Trim: blanks and control characters (everything up to U+0020) off both ends.
QString aparaControles(const QString& s);

} // namespace korbe::labels
