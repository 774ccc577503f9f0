#pragma once

#include "framework/TCF_EntryGrid7.h"
#include "lotdata/ContextoLote.h"

#include <memory>

namespace Ui {
class TF_ManutencaoBrincos;
}

namespace korbe::data {
class Query;
class Provider;
class RecordSet;
class RecordSetModel;
} // namespace korbe::data

namespace korbe::slaughter {

class RegrasListaLotes;

// The slaughter lot list ("Consulta de Rastreabilidade"), the window the host opens: the lots
// of one company on one slaughter date in slaughter order. "&Detalhe" opens the lot detail
// window on the current lot; "&Reorganizar Sequência de Abate", "D&esfazer Reorganização
// Sequência" and "&Histórico" act on the slaughter sequence of the whole day.
//
// Each show loads the user's permission row (Q_VerificaPermissao), which stays open while the
// window lives; the detail window reads it, the current lot row and the two selectors through
// ContextoLote.
//
// The two sequence commands are offered only to a user who may edit the traceability data
// (permitido()) and holds PERMITE_REORGANIZAR_SEQ_ABATE, and only once the check of the listed date
// and selected company has found no traced slaughter unfinished (not without a company, not
// after a failed query); undo is enabled by each search ("&Localiza", leaving the date) exactly
// when the day has been reorganized. Those rules and the statements are RegrasListaLotes'; the
// window wires its controls to them and asks the questions.
class TF_ManutencaoBrincos : public framework::TCF_EntryGrid7, public ContextoLote {
    Q_OBJECT
public:
    // Its controls are the .ui's components, found by their component names.
    // Needs the data module (its connection is the window's).
    explicit TF_ManutencaoBrincos(QWidget* parent = nullptr);
    ~TF_ManutencaoBrincos() override;

    // The lot query's EMPRESA from the company selector, DATA from the date selector.
    void PassaParametroMainQry();

    // The company list's row of the selected company; null when the selector names none.
    const data::RecordSet* linhaEmpresa() const;

    // ContextoLote.
    data::RecordSet& linhaLote() override { return *Main_CDS; }
    void releLote(const QVariant& idLoteAbate) override;
    QVariant empresaSelecionada() const override;
    QDate dataSelecionada() const override;
    data::DataSet& linhaPermissao() override;
    // The user may edit the traceability data (VISUALIZA_RASTREABILIDADE = 1).
    bool permitido() const override;

protected:
    void FormCreate() override;
    void FormShow() override;
    void Main_CDSAfterOpen(data::RecordSet& DataSet) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    virtual void Panel1Param();
    // Search: the lots, then whether the day has a reorganization to undo.
    virtual void B_LocalizaClick();
    // "&Detalhe": the lot detail window, modally, on the current lot.
    virtual void B_AlteraClick();
    virtual void cxDateEditDataAbateExit();
    virtual void cds_brincosDBTableView1DblClick();
    virtual void b_ReorganizarClick();
    virtual void b_DesfazerReorganizacaoClick();
    virtual void b_historicoReorganizacaoClick();

private:
    // Shows the two sequence commands exactly when the user may use them on the listed date.
    void AtualizaComandosSequencia();
    // Nothing checked about a day stands (a search starts, the date or the company changed): the
    // sequence commands are off until a search answers.
    void EsqueceDia();
    // Runs a sequence statement on the selected date and company after the question; the
    // outcome is told with the success text or "Erro:" and the server's message.
    using Comando = void (RegrasListaLotes::*)(const QDate&, const QVariant&);
    void ExecutaSequencia(Comando comando, const QString& question, const QString& success);
    // Keeps the company list on the selected company (its current row is the company row).
    void PosicionaEmpresa();

    std::unique_ptr<Ui::TF_ManutencaoBrincos> ui;
    // The companies the selector offers.
    data::Query* Q_Empresa = nullptr;
    data::Provider* dsp_Empresa = nullptr;
    data::RecordSet* cds_Empresa = nullptr;
    data::RecordSetModel* ds_Empresa = nullptr;
    // The statements and the rules of the day's sequence.
    std::unique_ptr<RegrasListaLotes> regras_;
    // Why the date selector last lost the focus (leaving it for another window is no exit).
    int vMotivoSaidaData = -1;
    // The list is being read again for the detail window (releLote), not searched.
    bool vRelendoLote = false;
    // The hook of PosicionaEmpresa on cds_Empresa's opening.
    data::EventToken aberturaEmpresa_;
};

} // namespace korbe::slaughter
