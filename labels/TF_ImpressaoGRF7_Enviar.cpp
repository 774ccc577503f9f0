/*
 * Sends the graphics files of the packages ticked in the package window. Its grid shows the
 * package window's ds_GrfItem, so ticks made here change the same record set that
 * btnConfirmarClick hands to EnviaArquivosGRF. The owning window must set sPorta before showing
 * this one.
 */
#include "labels/TF_ImpressaoGRF7_Enviar.h"

#include "labels/ImpressaoGRF.h"
#include "labels/TF_ImpressaoGRF7.h"
#include "platform/data/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"
#include "session/GlobalLibrary.h"
#include "ui_TF_ImpressaoGRF7_Enviar.h"

#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace korbe::labels {

// The package window is both the Qt parent and the source of the file list, so this window cannot
// outlive the records it edits.
TF_ImpressaoGRF7_Enviar::TF_ImpressaoGRF7_Enviar(TF_ImpressaoGRF7& pacotes)
    : TCF_Single_Form7(&pacotes), ui_(std::make_unique<Ui::TF_ImpressaoGRF7_Enviar>()),
      pacotes_(&pacotes) {
    setObjectName(QStringLiteral("TF_ImpressaoGRF7_Enviar"));
    auto* parts = new QWidget(this);
    parts->hide();
    ui_->setupUi(parts);
    setWindowTitle(QStringLiteral("Selecionar Arquivos"));
    defineTamanhoCliente(640, 420);

    btnConfirmar = ui_->btnConfirmar;
    estilizaBotaoRapido(btnConfirmar, 75);
    defineCorTexto(btnConfirmar, QColor(0x00, 0x00, 0x80), true);
    adotaItensDaBarra(ui_->ToolBarItems);
    ordenaBarra({btnConfirmar, B_Sair});
    auto* area = new QVBoxLayout(ClientArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(ui_->Conteudo);
    grdArquivos = ui_->grdArquivos;
    Memo1 = ui_->Memo1;

    Q_ArqGRF = new data::Query(mainConnection(), QString::fromLatin1(ArqGrfSql), this);
    Q_ArqGRF->setObjectName(QStringLiteral("Q_ArqGRF"));

    // The grid edits the package window's record set directly, with no copy made.
    grdArquivos->setDataSource(pacotes.ds_GrfItem);
    auto* tick = grdArquivos->addColumn(QStringLiteral("grdArquivosSELECIONADO"),
                                        QStringLiteral("SELECIONADO"), QString(), 24);
    // The tick column stores 1 when checked and 0 when clear.
    tick->setCheckBox(1, 0);
    tick->setPostOnChoice(true);
    // Each pair gives a field name and a column title. Every one of these columns is read-only and
    // starts 140 wide.
    const std::pair<const char*, const char*> colunas[] = {{"NOME_ARQUIVO", "Arquivo GRF"},
                                                           {"ID_ARQUIVOS_GRF", "ID"},
                                                           {"DESCRICAO_PACOTE", "Pacote"},
                                                           {"STATUS", "Status"}};
    for (const auto& [campo, titulo] : colunas)
        grdArquivos
            ->addColumn(QStringLiteral("grdArquivos") + QLatin1String(campo), QLatin1String(campo),
                        QString::fromUtf8(titulo), 140)
            ->setReadOnly(true);
    grdArquivos->setColumnsFillWidth(true);

    connect(btnConfirmar, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { btnConfirmarClick(); }); });
}

TF_ImpressaoGRF7_Enviar::~TF_ImpressaoGRF7_Enviar() = default;

void TF_ImpressaoGRF7_Enviar::btnConfirmarClick() {
    // The memo is cleared first, so it lists only this send. EnviaArquivosGRF adds one line
    // through the callback for each line it reports.
    Memo1->clear();
    EnviaArquivosGRF(*pacotes_->cds_GrfItem, *Q_ArqGRF, sPorta,
                     [this](const QString& linha) { Memo1->appendPlainText(linha); });
}

} // namespace korbe::labels
