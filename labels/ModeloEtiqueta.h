#pragma once

#include <QString>

#include <vector>

namespace korbe::data {
class DataSet;
}

namespace korbe::labels {

// The template filled with the current row of a result: for each column in result order, every
// "<<NAME>>" replaced by its value as text and every "<<UNICODE NAME>>" by HexParaTexto of it,
// each only when that exact-case form occurs in the text at that moment (the replacement itself
// ignores case). Anything else stays as it is.
QString preencheModelo(const QString& modelo, const data::DataSet& linha);

// A template read once for a run of labels. preenche() gives what preencheModelo gives, in one
// pass over the template's pieces when nothing can make a new placeholder appear along the way
// (names, values and the template's text around its placeholders free of "<" and ">"), and
// through preencheModelo otherwise.
class ModeloEtiqueta {
public:
    explicit ModeloEtiqueta(const QString& modelo);
    QString preenche(const data::DataSet& linha) const;

private:
    struct Parte {
        QString texto; // the text, or the name between "<<" and ">>"
        bool marcador;
    };
    QString modelo_;
    std::vector<Parte> partes_;
    bool direto_ = true;
};

} // namespace korbe::labels
