#pragma once

#include "platform/data/RecordSet.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ReconcileErrorDialog;
}

namespace korbe::ui {

// The standard reconcile-error dialog: shows a change the database refused and lets the user
// choose what becomes of it. OK returns the chosen action; Cancel (or closing) stops applying
// (ReconcileAction::Abort).
class ReconcileErrorDialog : public QDialog {
    Q_OBJECT
public:
    ReconcileErrorDialog(const data::DbError& error, data::UpdateKind kind,
                         QWidget* parent = nullptr);
    ~ReconcileErrorDialog() override;

    data::ReconcileAction action() const;
    void setAction(data::ReconcileAction action);
    QString message() const;

    // Shows the dialog through the prompter and returns the user's choice.
    static data::ReconcileAction ask(const data::DbError& error, data::UpdateKind kind,
                                     QWidget* parent = nullptr);

private:
    std::unique_ptr<Ui::ReconcileErrorDialog> ui_;
};

} // namespace korbe::ui
