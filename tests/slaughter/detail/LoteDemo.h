#pragma once

#include "lotdata/ContextoLote.h"
#include "platform/data/Provider.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"

#include <QDate>
#include <QVariant>

namespace korbe::test {

// The lot list as the detail window sees it, over the demo data: the lots of a company and
// date (the lot list's own statement), positioned on one lot, and the permission row of the
// session's user.
class LoteDemo : public slaughter::ContextoLote {
public:
    explicit LoteDemo(data::Connection& connection);

    // Lists the lots of the company and date and moves to the lot with that id.
    void abre(const QVariant& empresa, const QDate& data, double idLoteAbate);
    // Loads the permission row of the session's user.
    void carregaPermissao();

    data::RecordSet& linhaLote() override { return Main_CDS; }
    void releLote(const QVariant& idLoteAbate) override;
    QVariant empresaSelecionada() const override { return empresa_; }
    QDate dataSelecionada() const override { return data_; }
    data::DataSet& linhaPermissao() override { return Q_VerificaPermissao; }
    bool permitido() const override;

    data::Query Main_QRY;
    data::Provider Main_DSP;
    data::RecordSet Main_CDS;
    data::Query Q_VerificaPermissao;

private:
    QVariant empresa_;
    QDate data_;
};

} // namespace korbe::test
