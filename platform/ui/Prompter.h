#pragma once

#include <QFlags>
#include <QString>

#include <memory>

class QDialog;
class QWidget;

namespace korbe::ui {

// Every message, question and modal show of the module goes through the prompter, so the
// texts can be checked exactly and the questions answered in tests.

enum class PromptKind {
    Warning,      // the platform's standard warning dialog
    Error,        // the platform's standard error dialog (also unhandled errors)
    Information,  // the platform's standard information dialog
    Confirmation, // the platform's standard confirmation dialog
    SystemBox,    // the system message box, with a caption given by the caller
};

enum class PromptIcon { None, Information, Warning, Error, Question };

enum class Answer { None = 0, Ok = 1, Yes = 2, No = 4, Cancel = 8 };
Q_DECLARE_FLAGS(Answers, Answer)

struct Prompt {
    PromptKind kind = PromptKind::Information;
    QString caption; // empty for the standard dialogs: the platform's caption for the kind
    QString text;
    PromptIcon icon = PromptIcon::None;
    Answers buttons = Answer::Ok;
};

class Prompter {
public:
    virtual ~Prompter() = default;

    // Shows one prompt and returns the button chosen.
    virtual Answer ask(const Prompt& prompt) = 0;
    // Runs a window modally and returns its result code.
    virtual int execModal(QDialog& dialog) = 0;
    // The system's default beep.
    virtual void beep() = 0;

    // Convenience forms of ask().
    void warning(const QString& text);
    void error(const QString& text);
    void information(const QString& text);
    Answer confirm(const QString& text, Answers buttons = Answers(Answer::Yes) | Answer::No);
    Answer messageBox(const QString& caption, const QString& text, PromptIcon icon,
                      Answers buttons = Answer::Ok);
};

// The module-wide prompter; the widget prompter until another is installed.
Prompter& prompter();
// Installs a prompter (tests install a scripted one); returns the one it replaces.
std::unique_ptr<Prompter> setPrompter(std::unique_ptr<Prompter> p);

// The real prompter: QMessageBox with the caption and icon named, QDialog::exec,
// QApplication::beep.
class WidgetPrompter : public Prompter {
public:
    Answer ask(const Prompt& prompt) override;
    int execModal(QDialog& dialog) override;
    void beep() override;

    // Caption the standard dialogs of a kind carry.
    static QString standardCaption(PromptKind kind);
};

} // namespace korbe::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(korbe::ui::Answers)
