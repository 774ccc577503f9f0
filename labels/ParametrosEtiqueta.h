#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QProgressBar;

namespace korbe::labels {

// One query parameter as the label run hands it over.
struct TParametrosEtiqueta {
    QString nome;        // compared without regard to case
    QVariant valor;      // the value bound in the caller's query
    QMetaType tipoDados; // its data type there
};

// The parameters of a label run; owns its records.
class TParametrosEtiquetaList {
public:
    // Appends a record and returns its index.
    int Add(std::unique_ptr<TParametrosEtiqueta> Value);
    int Count() const { return int(itens_.size()); }
    TParametrosEtiqueta* Get(int Index) const { return itens_.at(size_t(Index)).get(); }
    TParametrosEtiqueta* Items(int Index) const { return Get(Index); }
    // The first record whose name equals ParamName when both are upper-cased; null when none.
    TParametrosEtiqueta* GetParam(const QString& ParamName) const;
    TParametrosEtiqueta* Params(const QString& ParamName) const { return GetParam(ParamName); }

    // Prints one template label per row of SQL (or of the layout's stored query when SQL is
    // empty) at the workstation's resolution, each sent on its own to Porta. True when every
    // row was sent; any failure is raised. From the moment the template is loaded, the layout's
    // use date is recorded whatever happens.
    bool ImprimeEtiquetas(const QString& Porta, const QString& SQL, QProgressBar* Gauge,
                          double LayoutId) const;

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> itens_;
};

} // namespace korbe::labels
