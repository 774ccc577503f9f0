/*
 * Shows the operation name and the database message of a refused change, and maps the dialog's
 * radio buttons to and from a ReconcileAction. ask builds the dialog and runs it modally through
 * the prompter, so a test prompter can answer it. It reads the checked action only after OK.
 */
#include "platform/ui/ReconcileErrorDialog.h"

#include "platform/ui/Prompter.h"
#include "ui_ReconcileErrorDialog.h"

#include <QPushButton>

namespace korbe::ui {

ReconcileErrorDialog::ReconcileErrorDialog(const data::DbError& error, data::UpdateKind kind,
                                           QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ReconcileErrorDialog>()) {
    ui_->setupUi(this);
    // Any update kind other than Insert or Delete is shown as an alteration.
    const char* op = kind == data::UpdateKind::Insert   ? "Inclusão"
                     : kind == data::UpdateKind::Delete ? "Exclusão"
                                                        : "Alteração";
    ui_->lblOperacao->setText(QStringLiteral("Operação: %1").arg(QString::fromUtf8(op)));
    // message() later returns this label's text.
    ui_->lblMensagem->setText(error.message());
    ui_->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    ui_->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ReconcileErrorDialog::~ReconcileErrorDialog() = default;

QString ReconcileErrorDialog::message() const {
    return ui_->lblMensagem->text();
}

data::ReconcileAction ReconcileErrorDialog::action() const {
    using A = data::ReconcileAction;
    // The buttons are tested in this order. When none of the four is checked, the result is Skip,
    // the same as a checked Skip button.
    if (ui_->rbCancel->isChecked())
        return A::Cancel;
    if (ui_->rbCorrect->isChecked())
        return A::Correct;
    if (ui_->rbRefresh->isChecked())
        return A::Refresh;
    if (ui_->rbMerge->isChecked())
        return A::Merge;
    return A::Skip;
}

void ReconcileErrorDialog::setAction(data::ReconcileAction action) {
    using A = data::ReconcileAction;
    switch (action) {
    case A::Cancel:
        ui_->rbCancel->setChecked(true);
        break;
    case A::Correct:
        ui_->rbCorrect->setChecked(true);
        break;
    case A::Refresh:
        ui_->rbRefresh->setChecked(true);
        break;
    case A::Merge:
        ui_->rbMerge->setChecked(true);
        break;
    // Skip and any other action, Abort included, check the Skip button.
    default:
        ui_->rbSkip->setChecked(true);
    }
}

data::ReconcileAction ReconcileErrorDialog::ask(const data::DbError& error, data::UpdateKind kind,
                                                QWidget* parent) {
    ReconcileErrorDialog dlg(error, kind, parent);
    // Any result other than Accepted, such as a closed window, becomes Abort; the chosen action is
    // read only after OK.
    if (prompter().execModal(dlg) != QDialog::Accepted)
        return data::ReconcileAction::Abort;
    return dlg.action();
}

} // namespace korbe::ui
