/*
 * Shows the history of slaughter sequence changes for the date and company selected in the lot
 * list, one row per change with the lot, producer, property, old and new positions, DIA and ear
 * tag. The two tabs choose which changes are listed: the first lists day-wide reorganizations, the
 * second individual ones. A chain of query, provider, client record set and data source feeds a
 * read-only grid. The list is reloaded when the window is shown and whenever the tab changes, and
 * the header follows the current row. The lot list must outlive this window, since every reload
 * reads its date and company.
 */
#include "slaughter/lots/TF_ManutencaoBrincoHistoricoSequencia.h"

#include "platform/data/DataChain.h"
#include "platform/data/Provider.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSetModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"
#include "session/GlobalLibrary.h"
#include "slaughter/lots/TF_ManutencaoBrincos.h"
#include "ui_TF_ManutencaoBrincoHistoricoSequencia.h"

#include <QLabel>
#include <QTabBar>

namespace korbe::slaughter {

TF_ManutencaoBrincoHistoricoSequencia* F_ManutencaoBrincoHistoricoSequencia = nullptr;

// Orders by lot sequence, then by current position, with the most recent change first among rows
// that share both.
const char* const TF_ManutencaoBrincoHistoricoSequencia::RegistroAbateSql =
    "SELECT L.SEQUENCIA SEQUENCIA_LOTE, R.DATA_ABATE, E.NOME PECUARISTA, P.DESCRICAO PROPRIEDADE,\n"
    "       H.SEQUENCIA_ABATE_ATUAL, H.SEQUENCIA_ABATE_ANTERIOR, R.NUMERO_BRINCO, R.ID_DIA,\n"
    "       H.USUARIO_ALTERACAO, H.DATA_ALTERACAO\n"
    "  FROM KORBE_PEC.REGISTRO_ABATE R, KORBE_PEC.LOTE_ABATE L,\n"
    "       KORBE_PEC.HISTORICO_SEQ_REGISTRO_ABATE H, KORBE_PEC.ORDEM_COMPRA_GADO OC,\n"
    "       KORBE_PEC.PROPRIEDADE_RURAL P, KORBE_VEN.ENTIDADE E\n"
    " WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE\n"
    "   AND L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
    "   AND OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO\n"
    "   AND P.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL\n"
    "   AND E.ID_ENTIDADE = OC.ID_ENTIDADE_PROPRIETARIO\n"
    "   AND L.DATA = :DATA_ABATE\n"
    "   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND H.REORGANIZAR_SEQUENCIA = :REORGANIZAR_SEQUENCIA\n"
    " ORDER BY L.SEQUENCIA, H.SEQUENCIA_ABATE_ATUAL, H.DATA_ALTERACAO DESC";

TF_ManutencaoBrincoHistoricoSequencia::TF_ManutencaoBrincoHistoricoSequencia(
    TF_ManutencaoBrincos& listaLotes, QWidget* parent)
    : TCF_Single_Form7(parent), ui(std::make_unique<Ui::TF_ManutencaoBrincoHistoricoSequencia>()),
      listaLotes_(&listaLotes) {
    setObjectName(QStringLiteral("TF_ManutencaoBrincoHistoricoSequencia"));
    // The generated widgets are built inside ClientArea rather than directly on the window.
    ui->setupUi(ClientArea);
    setWindowTitle(QStringLiteral("Histórico de Reorganização da Sequência de Abate"));
    defineTamanhoCliente(1016, 523);

    // These member pointers alias the generated widgets so the rest of the class can use them by
    // name; the widgets themselves belong to ClientArea.
    Panel1 = ui->Panel1;
    Label2 = ui->Label2;
    txtSeqAbate = ui->txtSeqAbate;
    Label1 = ui->Label1;
    txtDataAbate = ui->txtDataAbate;
    tabSequencia = ui->tabSequencia;
    cxGrid1 = ui->cxGrid1;
    grdHistorico = ui->grdHistorico;

    // Tab order matters: tabSequenciaChange maps index 0 to REORGANIZAR_SEQUENCIA 1 and any other
    // index to 0.
    tabSequencia->addTab(QStringLiteral("Sequência Organizada em Lote"));
    tabSequencia->addTab(QStringLiteral("Sequência Organizada Individualmente"));
    tabSequencia->setCurrentIndex(0);
    tabSequencia->setExpanding(false);
    tabSequencia->setDrawBase(false);

    // The four data objects are created under these names on the lot list's connection and stored
    // in the members; the grid binds to the data source below.
    data::DataChain(listaLotes.connection(), this, QString::fromLatin1(RegistroAbateSql),
                    {QStringLiteral("Q_RegistroAbate"), QStringLiteral("dsp_RegistroAbate"),
                     QStringLiteral("cds_RegistroAbate"), QStringLiteral("dsRegistroAbate")})
        .assignTo(Q_RegistroAbate, dsp_RegistroAbate, cds_RegistroAbate, dsRegistroAbate);

    grdHistorico->setDataSource(dsRegistroAbate);
    grdHistorico->setEditable(false);
    grdHistorico->setColumnsFillWidth(true);
    struct Column {
        const char* field;
        const char* caption;
        int width;
    };
    static const Column columns[] = {
        {"SEQUENCIA_LOTE", "Seq.", 49},
        {"PECUARISTA", "Pecuarista", 153},
        {"PROPRIEDADE", "Propriedade Rural", 196},
        {"SEQUENCIA_ABATE_ATUAL", "Seq. Atual", 86},
        {"SEQUENCIA_ABATE_ANTERIOR", "Seq. Anterior", 98},
        {"ID_DIA", "Número DIA", 122},
        {"NUMERO_BRINCO", "Brinco", 111},
        {"USUARIO_ALTERACAO", "Usuário", 76},
        {"DATA_ALTERACAO", "Data", 123},
    };
    // Each column is named grdHistorico plus its field, e.g. grdHistoricoID_DIA; captions are
    // decoded as UTF-8 because several carry accents, such as Usuário.
    for (const Column& c : columns) {
        const QString field = QString::fromLatin1(c.field);
        grdHistorico->addColumn(QStringLiteral("grdHistorico") + field, field,
                                QString::fromUtf8(c.caption), c.width);
    }

    // The header follows the current history row.
    connect(cds_RegistroAbate, &data::RecordSet::currentRowChanged, this,
            [this] { MostraCabecalho(); });
    connect(cds_RegistroAbate, &data::RecordSet::resetDone, this, [this] { MostraCabecalho(); });
    // Tab changes reload through ui::guarded, while FormShow calls tabSequenciaChange directly.
    connect(tabSequencia, &QTabBar::currentChanged, this,
            [this] { ui::guarded([this] { tabSequenciaChange(); }); });
}

// Cuts the lambdas' connections first, so signals the record set or tab bar emit while the
// window's children are destroyed do not call into this partly destroyed window.
TF_ManutencaoBrincoHistoricoSequencia::~TF_ManutencaoBrincoHistoricoSequencia() {
    disconnect(cds_RegistroAbate, nullptr, this, nullptr);
    disconnect(tabSequencia, nullptr, this, nullptr);
}

void TF_ManutencaoBrincoHistoricoSequencia::FormCreate() {
    TCF_Single_Form7::FormCreate();
    // Without a global library the grid keeps its default style.
    if (Global_Library)
        grdHistorico->applyStyleSheet(Global_Library->Default());
}

void TF_ManutencaoBrincoHistoricoSequencia::FormShow() {
    TCF_Single_Form7::FormShow();
    // The first load happens on show, using the lot list's selection at that moment.
    tabSequenciaChange();
}

void TF_ManutencaoBrincoHistoricoSequencia::tabSequenciaChange() {
    // Closing first lets the new parameters take effect when the record set is opened again.
    cds_RegistroAbate->close();
    data::Query& q = *Q_RegistroAbate;
    q.paramByName(QStringLiteral("REORGANIZAR_SEQUENCIA"))
        .setAsFloat(tabSequencia->currentIndex() == 0 ? 1 : 0);
    q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(listaLotes_->dataSelecionada());
    const data::RecordSet* empresa = listaLotes_->linhaEmpresa();
    // With no company row selected, the parameter is set to a null value.
    q.paramByName(QStringLiteral("CODIGO_EMPRESA"))
        .setValue(empresa ? empresa->value(QStringLiteral("CODIGO_EMPRESA")) : QVariant());
    // Refreshing before open clears the date field while the record set is closed; the call after
    // open shows the current row's date.
    MostraCabecalho();
    cds_RegistroAbate->open();
    MostraCabecalho();
}

void TF_ManutencaoBrincoHistoricoSequencia::MostraCabecalho() {
    const data::RecordSet* empresa = listaLotes_->linhaEmpresa();
    // The first header field shows the selected company's RAZAO_SOCIAL, and is blank when no
    // company is selected.
    txtSeqAbate->setText(empresa ? empresa->fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString()
                                 : QString());
    const data::RecordSet& historico = *cds_RegistroAbate;
    // The date comes from the current history row and is blank while the record set is closed.
    txtDataAbate->setText(historico.isActive()
                              ? historico.fieldByName(QStringLiteral("DATA_ABATE")).asString()
                              : QString());
}

} // namespace korbe::slaughter
