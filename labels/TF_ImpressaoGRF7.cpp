#include "labels/TF_ImpressaoGRF7.h"

#include "framework/SharedRoutines.h"
#include "labels/ImpressaoGRF.h"
#include "labels/TF_ImpressaoGRF7_Enviar.h"
#include "labels/TF_PortaImpressao7.h"
#include "platform/data/DataChain.h"
#include "platform/data/Error.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/data/Transaction.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Prompter.h"
#include "session/GlobalLibrary.h"
#include "ui_TF_ImpressaoGRF7.h"

#include <QAction>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace korbe::labels {

namespace {

data::DataChain cadeia(QObject* dono, const char* sql, const QString& nome) {
    return data::DataChain(mainConnection(), dono, QString::fromLatin1(sql),
                           {QStringLiteral("Q_") + nome, QStringLiteral("dsp_") + nome,
                            QStringLiteral("cds_") + nome, QStringLiteral("ds_") + nome});
}

} // namespace

TF_ImpressaoGRF7::TF_ImpressaoGRF7(QWidget* parent)
    : TCF_Single_Form7(parent), ui_(std::make_unique<Ui::TF_ImpressaoGRF7>()) {
    setObjectName(QStringLiteral("TF_ImpressaoGRF7"));
    auto* parts = new QWidget(this);
    parts->hide();
    ui_->setupUi(parts);
    setWindowTitle(QStringLiteral("Impressão Etiquetas GRF"));
    defineTamanhoCliente(560, 380);

    btnConfirmar = ui_->btnConfirmar;
    btnPorta = ui_->btnPorta;
    estilizaBotaoRapido(btnConfirmar, 75);
    estilizaBotaoRapido(btnPorta, 65);
    for (QToolButton* b : {btnConfirmar, btnPorta})
        defineCorTexto(b, QColor(0x00, 0x00, 0x80), true);
    adotaItensDaBarra(ui_->ToolBarItems);

    PageControl1 = ui_->PageControl1;
    auto* area = new QVBoxLayout(ClientArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(PageControl1);
    tabPacotes = ui_->tabPacotes;
    grdGRFDBTV = ui_->grdGRFDBTV;
    b_SelecionarTodos = ui_->b_SelecionarTodos;
    b_DesmarcarTodos = ui_->b_DesmarcarTodos;
    b_InverterSelecao = ui_->b_InverterSelecao;
    tabLayoutsUtilizados = ui_->tabLayoutsUtilizados;
    grdLayout = ui_->grdLayout;

    // The popup's "&Sair" answers Esc here.
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));

    cadeia(this, GrfSql, QStringLiteral("Grf")).assignTo(Q_Grf, dsp_Grf, cds_Grf, ds_Grf);
    cadeia(this, LayoutSql, QStringLiteral("Layout"))
        .assignTo(Q_Layout, dsp_Layout, cds_Layout, ds_Layout);
    cadeia(this, GrfItemSql, QStringLiteral("GrfItem"))
        .assignTo(Q_GrfItem, dsp_GrfItem, cds_GrfItem, ds_GrfItem);
    Q_ExpGRF = new data::Query(mainConnection(), QString::fromLatin1(ExpGrfSql), this);
    Q_ExpGRF->setObjectName(QStringLiteral("Q_ExpGRF"));

    grdGRFDBTV->setDataSource(ds_Grf);
    auto* tick = grdGRFDBTV->addColumn(QStringLiteral("grdGRFDBTVSELECIONADO"),
                                       QStringLiteral("SELECIONADO"), QString(), 24);
    tick->setCheckBox(1, 0);
    tick->setPostOnChoice(true);
    grdGRFDBTV
        ->addColumn(QStringLiteral("grdGRFDBTVID_PACOTE_GRF"), QStringLiteral("ID_PACOTE_GRF"),
                    QStringLiteral("Código Pacote"), 90)
        ->setReadOnly(true);
    grdGRFDBTV
        ->addColumn(QStringLiteral("grdGRFDBTVDESCRICAO"), QStringLiteral("DESCRICAO"),
                    QStringLiteral("Descrição Pacote"), 380)
        ->setReadOnly(true);
    grdGRFDBTV->setColumnsFillWidth(true);
    grdGRFDBTV->setGroupByBoxVisible(true);

    grdLayout->setDataSource(ds_Layout);
    grdLayout->addColumn(QStringLiteral("grdLayoutID_LAYOUT_EXP"), QStringLiteral("ID_LAYOUT_EXP"),
                         QStringLiteral("Código"), 90);
    grdLayout->addColumn(QStringLiteral("grdLayoutDESCRICAO"), QStringLiteral("DESCRICAO"),
                         QStringLiteral("Descrição"), 380);
    grdLayout->setEditable(false);
    grdLayout->setColumnsFillWidth(true);

    connect(btnConfirmar, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { btnConfirmarClick(); }); });
    connect(btnPorta, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { btnPortaClick(); }); });
    const std::pair<QToolButton*, Marcacao> marcas[] = {{b_SelecionarTodos, Marcacao::Todos},
                                                        {b_DesmarcarTodos, Marcacao::Nenhum},
                                                        {b_InverterSelecao, Marcacao::Inverte}};
    for (const auto& [b, como] : marcas)
        connect(b, &QToolButton::clicked, this, [this, como = como] {
            ui::guarded([this, como] {
                grdGRFDBTV->expandAllGroups();
                MarcaLinhas(*cds_Grf, grdGRFDBTV->viewOrder(), como);
            });
        });
}

TF_ImpressaoGRF7::~TF_ImpressaoGRF7() = default;

void TF_ImpressaoGRF7::mostraPacotesDoLayout(QWidget* dono, double layout) {
    {
        // The key is emptied and filled in one go.
        data::Transaction transacao(mainConnection());
        LimpaClausulaIn(99);
        InsereClausulaIn(99, layout);
        transacao.commit();
    }
    std::unique_ptr<TF_ImpressaoGRF7> pacotes(framework::criaJanela<TF_ImpressaoGRF7>(dono));
    ui::prompter().execModal(*pacotes);
}

void TF_ImpressaoGRF7::FormShow() {
    TCF_Single_Form7::FormShow();
    ordenaBarra({btnConfirmar, btnPorta, B_Sair});
    // An opening that cannot read its lists (a lost connection) leaves nothing to confirm or
    // mark: once its error has been shown the window goes, its commands never meeting the
    // closed lists.
    btnConfirmar->setEnabled(false);
    try {
        // The packages and layouts as stored now.
        cds_Grf->close();
        cds_Grf->open();
        cds_Layout->close();
        cds_Layout->open();
        // An empty package list leaves nothing to confirm.
        btnConfirmar->setEnabled(!cds_Grf->isEmpty());
        // The packages the label layouts use come ticked.
        if (!cds_Grf->isEmpty()) {
            Q_ExpGRF->close();
            Q_ExpGRF->open();
            MarcaPacotesDoLayout(*cds_Grf, *Q_ExpGRF);
        }
    } catch (...) {
        btnConfirmar->setEnabled(false);
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        throw;
    }
    // The window opens on its first page.
    PageControl1->setCurrentIndex(0);
}

void TF_ImpressaoGRF7::B_SairClick() {
    TCF_Single_Form7::B_SairClick();
    LimpaClausulaIn(99);
}

void TF_ImpressaoGRF7::btnPortaClick() {
    std::unique_ptr<TF_PortaImpressao7> porta(framework::criaJanela<TF_PortaImpressao7>(this));
    ui::prompter().execModal(*porta);
}

void TF_ImpressaoGRF7::btnConfirmarClick() {
    // No package of an earlier confirmation stays in the key list.
    LimpaClausulaIn(1);
    // Without a chosen printer port there is nowhere to send to.
    if (!ExistePortaIni()) {
        ui::prompter().error(QStringLiteral("A porta de impressão não foi selecionada!"));
        throw data::SilentAbort();
    }
    const QString porta = LePortaIni();
    // The ticked packages go to the server's key list, which the file list reads.
    data::RecordSet& grf = *cds_Grf;
    const int selecionado = grf.fieldIndex(QStringLiteral("SELECIONADO"));
    const int pacote = grf.fieldIndex(QStringLiteral("ID_PACOTE_GRF"));
    {
        // The ticked packages go in together or not at all.
        data::Transaction transacao(mainConnection());
        for (int r = 0; r < grf.recordCount(); ++r)
            if (grf.valueAt(r, selecionado).toInt() == 1)
                InsereClausulaIn(1, grf.valueAt(r, pacote).toDouble());
        transacao.commit();
    }
    grf.first();
    // The files of the ticked packages; packages without files leave nothing to send.
    cds_GrfItem->close();
    cds_GrfItem->open();
    if (cds_GrfItem->isEmpty()) {
        ui::prompter().warning(
            QStringLiteral("É Necessário selecionar ao menos um pacote com arquivo!"));
        throw data::SilentAbort();
    }
    // The files are chosen and sent in the sending window, on the chosen port.
    std::unique_ptr<TF_ImpressaoGRF7_Enviar> arquivos(
        framework::criaJanela<TF_ImpressaoGRF7_Enviar>(*this));
    arquivos->sPorta = porta;
    ui::prompter().execModal(*arquivos);
}

} // namespace korbe::labels
