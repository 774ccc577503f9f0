/*
 * Holds one module-wide prompter, created as a WidgetPrompter on first use and replaceable at any
 * time, and turns each convenience call into a Prompt for ask. The widget prompter shows a
 * QMessageBox with a Portuguese caption for each kind and Portuguese button texts, runs dialogs
 * with exec, and beeps through QApplication.
 */
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace korbe::ui {

namespace {
std::unique_ptr<Prompter>& current() {
    // A function-local static, created on the first call.
    static std::unique_ptr<Prompter> p = std::make_unique<WidgetPrompter>();
    return p;
}
} // namespace

Prompter& prompter() {
    return *current();
}

std::unique_ptr<Prompter> setPrompter(std::unique_ptr<Prompter> p) {
    auto old = std::move(current());
    // Null installs a fresh widget prompter, so prompter() always has one to return; the caller
    // owns the replaced prompter.
    current() = p ? std::move(p) : std::make_unique<WidgetPrompter>();
    return old;
}

void Prompter::warning(const QString& text) {
    // Standard kinds leave the caption empty, and ask takes it from the kind.
    ask({PromptKind::Warning, {}, text, PromptIcon::Warning, Answer::Ok});
}

void Prompter::error(const QString& text) {
    ask({PromptKind::Error, {}, text, PromptIcon::Error, Answer::Ok});
}

void Prompter::information(const QString& text) {
    ask({PromptKind::Information, {}, text, PromptIcon::Information, Answer::Ok});
}

Answer Prompter::confirm(const QString& text, Answers buttons) {
    return ask({PromptKind::Confirmation, {}, text, PromptIcon::Question, buttons});
}

Answer Prompter::messageBox(const QString& caption, const QString& text, PromptIcon icon,
                            Answers buttons) {
    return ask({PromptKind::SystemBox, caption, text, icon, buttons});
}

QString WidgetPrompter::standardCaption(PromptKind kind) {
    switch (kind) {
    case PromptKind::Warning:
        return QStringLiteral("Aviso");
    case PromptKind::Error:
        return QStringLiteral("Erro");
    case PromptKind::Information:
        return QStringLiteral("Informação");
    case PromptKind::Confirmation:
        return QStringLiteral("Confirmação");
    // SystemBox has no standard caption and yields an empty string; its caption comes from the
    // prompt.
    case PromptKind::SystemBox:
        break;
    }
    return {};
}

Answer WidgetPrompter::ask(const Prompt& prompt) {
    QMessageBox box(QApplication::activeWindow());
    // Without an active window the box has no parent: closing it must not end the host's loop.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.setWindowTitle(prompt.kind == PromptKind::SystemBox ? prompt.caption
                                                            : standardCaption(prompt.kind));
    box.setText(prompt.text);
    switch (prompt.icon) {
    case PromptIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case PromptIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case PromptIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case PromptIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case PromptIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    struct Choice {
        Answer answer;
        QMessageBox::StandardButton button;
        const char* text;
    };
    // The table fixes the order in which buttons are added and their texts; an & marks the
    // accelerator letter.
    static const Choice choices[] = {{Answer::Yes, QMessageBox::Yes, "&Sim"},
                                     {Answer::No, QMessageBox::No, "&Não"},
                                     {Answer::Ok, QMessageBox::Ok, "OK"},
                                     {Answer::Cancel, QMessageBox::Cancel, "Cancelar"}};
    for (const auto& c : choices) {
        if (prompt.buttons.testFlag(c.answer))
            box.addButton(c.button)->setText(QString::fromUtf8(c.text));
    }
    // exec returns the clicked standard button. A result matching no button in the table becomes
    // Cancel when Cancel was offered, and None otherwise.
    const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& c : choices) {
        if (c.button == clicked)
            return c.answer;
    }
    return prompt.buttons.testFlag(Answer::Cancel) ? Answer::Cancel : Answer::None;
}

int WidgetPrompter::execModal(QDialog& dialog) {
    return dialog.exec();
}

void WidgetPrompter::beep() {
    QApplication::beep();
}

} // namespace korbe::ui
