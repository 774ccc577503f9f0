#pragma once

#include "platform/ui/Prompter.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>

namespace korbe::test {

// A prompter for tests: records every prompt with its kind, caption and exact text, answers
// questions from a script, and hands modal windows to a handler instead of running a loop.
class ScriptedPrompter : public ui::Prompter {
public:
    struct Record {
        ui::PromptKind kind;
        QString caption;
        QString text;
        ui::Answers buttons;
    };

    ui::Answer ask(const ui::Prompt& prompt) override;
    int execModal(QDialog& dialog) override;
    void beep() override { ++beeps; }

    // Answers given to the next questions, in order. When the script runs out, a prompt with
    // a single button gets that button and a question gets `fallback`.
    std::deque<ui::Answer> answers;
    ui::Answer fallback = ui::Answer::No;

    // Called for every modal window; its result is the window's result. By default the window
    // is shown, the pending events run, and it is rejected.
    std::function<int(QDialog&)> onModal;

    QList<Record> records;
    int beeps = 0;
    int modalCount = 0;

    QStringList texts() const;
    void clear();
};

// Installs a scripted prompter for the life of the object and restores the previous one.
class ScopedPrompter {
public:
    ScopedPrompter();
    ~ScopedPrompter();
    ScriptedPrompter* operator->() const { return p_; }
    ScriptedPrompter& operator*() const { return *p_; }

private:
    ScriptedPrompter* p_;
    std::unique_ptr<ui::Prompter> previous_;
};

} // namespace korbe::test
