/*
 * Lets the user choose or type the workstation's printer port. FormShow shows the stored value,
 * and B_OKClick writes the combo's text back with GravaPortaIni and closes, refusing an empty
 * entry.
 */
#include "labels/TF_PortaImpressao7.h"

#include "labels/ImpressaoGRF.h"
#include "platform/data/Error.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Prompter.h"
#include "ui_TF_PortaImpressao7.h"

#include <QComboBox>
#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace korbe::labels {

TF_PortaImpressao7::TF_PortaImpressao7(QWidget* parent)
    : TCF_Single_Form7(parent), ui_(std::make_unique<Ui::TF_PortaImpressao7>()) {
    setObjectName(QStringLiteral("TF_PortaImpressao7"));
    auto* parts = new QWidget(this);
    parts->hide();
    ui_->setupUi(parts);
    setWindowTitle(QStringLiteral("Porta Impressão"));
    defineTamanhoCliente(260, 90);

    B_OK = ui_->B_OK;
    estilizaBotaoRapido(B_OK, 65);
    defineCorTexto(B_OK, QColor(0x00, 0x00, 0x80), true);
    adotaItensDaBarra(ui_->ToolBarItems);
    ordenaBarra({B_OK, B_Sair});
    auto* area = new QVBoxLayout(ClientArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(ui_->Conteudo);
    GroupBox1 = ui_->GroupBox1;
    ComboBox1 = ui_->ComboBox1;

    connect(B_OK, &QToolButton::clicked, this, [this] { ui::guarded([this] { B_OKClick(); }); });
}

TF_PortaImpressao7::~TF_PortaImpressao7() = default;

// The base FormShow runs first. The stored port then overrides the combo's text, and with no
// stored port the combo keeps its own.
void TF_PortaImpressao7::FormShow() {
    TCF_Single_Form7::FormShow();
    if (ExistePortaIni())
        ComboBox1->setEditText(LePortaIni());
}

void TF_PortaImpressao7::B_OKClick() {
    // Only an empty text is refused, so a text of blanks is stored as it is. On refusal the window
    // stays open and nothing is written.
    if (ComboBox1->currentText().isEmpty()) {
        ui::prompter().error(QStringLiteral("A porta de impressão não foi selecionada!"));
        throw data::SilentAbort();
    }
    GravaPortaIni(ComboBox1->currentText());
    close();
}

} // namespace korbe::labels
