#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSoundEffect;

namespace Ui {
class TF_Mensagem7;
}

namespace korbe::framework {

// A small modal message: a prominent prompt, an alert sound when it opens, and (for the label
// printing prompt) the printer port with the carcass pieces and bands whose labels are wanted.
//
// The print command's use:
//   TF_Mensagem7 dlg(janela);
//   dlg.Panel1->setText(QStringLiteral("Selecione a porta da Impressora                 "));
//   dlg.ComboBox1->setVisible(true);
//   dlg.p_manutencao = true;
//   dlg.p_porta = &porta;
//   ui::prompter().execModal(dlg);
//   janela->repaint(); // once the dialog is gone
// On OK in label printing mode the pieces go to key 1 and the bands to key 2 of the id-list work
// table, in one transaction, and the port into *p_porta once that has committed.
class TF_Mensagem7 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Mensagem7(QWidget* parent = nullptr);
    ~TF_Mensagem7() override;

    // Label printing mode: the pieces and bands panel is shown, checked and written on OK.
    bool p_manutencao = false;
    // Where the chosen port is stored in label printing mode (the caller's port field).
    QString* p_porta = nullptr;
    // True once the user confirmed with OK.
    bool vConfirmado = false;

    QFrame* pnlFundo;
    QLabel* Panel1;
    QComboBox* ComboBox1;
    QSoundEffect* PlayerErro;
    QFrame* pnlParametros;
    QLabel* lblPeca;
    QCheckBox* chkTraserio;
    QCheckBox* chkPontaAgulha;
    QCheckBox* chkDianteiro;
    QLabel* Label2;
    QCheckBox* chkBandaA;
    QCheckBox* chkBandaB;
    QFrame* pnlBottom;
    QPushButton* SpeedButton1;

    // The alert sound: the file named by the environment variable KORBE_SOM_ALERTA, or
    // SomAlertaPadrao when it is not set.
    static QString arquivoSomAlerta();
    static constexpr const char* SomAlertaPadrao = "/usr/share/korbe/sons/Erro.wav";

protected:
    void showEvent(QShowEvent* event) override;
    virtual void FormShow();
    virtual void SpeedButton1Click();

private:
    // Starts the alert sound and returns at once; the plain beep when the file is missing or
    // there is no audio output.
    void tocaAlerta();

    std::unique_ptr<Ui::TF_Mensagem7> ui_;
};

} // namespace korbe::framework
