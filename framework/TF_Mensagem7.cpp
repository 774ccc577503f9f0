/*
 * Shows a fixed-size modal message, centred on the parent's screen or else the primary one, that
 * sounds an alert when the program shows it. In label printing mode (p_manutencao), OK requires at
 * least one piece and one band. When the port combo box is shown, OK writes those choices into the
 * id-list work table in one transaction and stores the port. vConfirmado is set and the dialog
 * accepted only after all of that succeeds.
 */
#include "framework/TF_Mensagem7.h"

#include "ui_TF_Mensagem7.h"

#include "framework/SharedRoutines.h"
#include "platform/data/Error.h"
#include "platform/data/Transaction.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Prompter.h"
#include "session/GlobalLibrary.h"

#include <QAudioDevice>
#include <QFile>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QScreen>
#include <QShowEvent>
#include <QSoundEffect>
#include <QStyle>
#include <QUrl>

namespace korbe::framework {

namespace {

const QString CaptionInformacao = QStringLiteral("..::Informação::..");

} // namespace

TF_Mensagem7::TF_Mensagem7(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TF_Mensagem7>()) {
    ui_->setupUi(this);
    // Closing it never ends the host's loop, whether it has an owner or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    pnlFundo = ui_->pnlFundo;
    Panel1 = ui_->Panel1;
    ComboBox1 = ui_->ComboBox1;
    pnlParametros = ui_->pnlParametros;
    lblPeca = ui_->lblPeca;
    chkTraserio = ui_->chkTraserio;
    chkPontaAgulha = ui_->chkPontaAgulha;
    chkDianteiro = ui_->chkDianteiro;
    Label2 = ui_->Label2;
    chkBandaA = ui_->chkBandaA;
    chkBandaB = ui_->chkBandaB;
    pnlBottom = ui_->pnlBottom;
    SpeedButton1 = ui_->SpeedButton1;
    PlayerErro = new QSoundEffect(this);
    PlayerErro->setObjectName(QStringLiteral("PlayerErro"));

    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // The size is fixed before centring because the centring reads rect().
    setFixedSize(766, 198);
    // This lines up the two centres. For example, an available area of 1920x1040 at the origin has
    // its centre at (959,519), and the dialog's rect centre is (382,98), so the dialog moves to
    // (577,421).
    if (const QScreen* tela = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    connect(SpeedButton1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { SpeedButton1Click(); }); });
}

TF_Mensagem7::~TF_Mensagem7() = default;

QString TF_Mensagem7::arquivoSomAlerta() {
    const QString arquivo = qEnvironmentVariable("KORBE_SOM_ALERTA");
    return arquivo.isEmpty() ? QString::fromLatin1(SomAlertaPadrao) : arquivo;
}

void TF_Mensagem7::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimized window.
    // Skipping them means the alert and the resets happen only when the program itself shows the
    // dialog.
    if (!event->spontaneous())
        ui::guarded([this] { FormShow(); });
}

void TF_Mensagem7::FormShow() {
    tocaAlerta();
    // Each show puts the port choice back on its first item and sets the combo box and the OK
    // button to fixed spots, whatever the layout file says.
    ComboBox1->setCurrentIndex(0);
    ComboBox1->move(535, 40);
    // The pieces and bands panel is shown only in label printing mode.
    pnlParametros->setVisible(p_manutencao);
    SpeedButton1->move(296, SpeedButton1->y());
}

void TF_Mensagem7::tocaAlerta() {
    const QString arquivo = arquivoSomAlerta();
    // If either the sound file or an audio output is missing, the user still hears the plain beep.
    if (!QFile::exists(arquivo) || QMediaDevices::audioOutputs().isEmpty()) {
        ui::prompter().beep();
        return;
    }
    // Playback goes on by itself: the dialog never waits for it, and a failure is not reported.
    PlayerErro->setSource(QUrl::fromLocalFile(arquivo));
    PlayerErro->play();
}

void TF_Mensagem7::SpeedButton1Click() {
    // Each failed check shows its message and then throws data::SilentAbort. The rest of the click
    // is skipped, so nothing is written, accept() is never reached and the dialog stays open.
    if (p_manutencao) {
        if (!chkTraserio->isChecked() && !chkPontaAgulha->isChecked() &&
            !chkDianteiro->isChecked()) {
            ui::prompter().messageBox(
                CaptionInformacao,
                QStringLiteral("É necessário informar uma das peças para realizar a impressão!"),
                ui::PromptIcon::Information);
            throw data::SilentAbort();
        }
        if (!chkBandaA->isChecked() && !chkBandaB->isChecked()) {
            ui::prompter().messageBox(
                CaptionInformacao,
                QStringLiteral("É necessário informar uma das bandas para realizar a impressão!"),
                ui::PromptIcon::Information);
            throw data::SilentAbort();
        }
    }
    // A combo box that was explicitly hidden means nothing is written, even in label printing
    // mode; the checks above still apply.
    if (!ComboBox1->isHidden() && p_manutencao) {
        // The whole choice or nothing: a failure leaves the work table as it was and the dialog
        // open with the error shown.
        data::Transaction transacao(mainConnection());
        // Both keys are emptied first so that choices from an earlier print do not remain. For
        // example, with the rear and front pieces and band B checked, key 1 ends up with 1 and 3,
        // and key 2 with "B" and "2".
        LimpaClausulaIn(1);
        LimpaClausulaIn(2);
        const std::pair<QCheckBox*, int> pecas[] = {
            {chkTraserio, 1}, {chkPontaAgulha, 2}, {chkDianteiro, 3}};
        for (const auto& [peca, numero] : pecas)
            if (peca->isChecked())
                InsereClausulaIn(1, numero);
        if (chkBandaA->isChecked()) {
            InsereClausulaIn(2, QStringLiteral("A"));
            InsereClausulaIn(2, QStringLiteral("1"));
        }
        if (chkBandaB->isChecked()) {
            InsereClausulaIn(2, QStringLiteral("B"));
            InsereClausulaIn(2, QStringLiteral("2"));
        }
        transacao.commit();
        // The port is handed back only after the commit, so the caller never gets a port for
        // choices that were not written.
        if (p_porta)
            *p_porta = ComboBox1->currentText();
    }
    // vConfirmado is set only on the OK path, so it stays false when the dialog is closed any
    // other way.
    vConfirmado = true;
    accept();
}

} // namespace korbe::framework
