/*
 * A prompter for tests. ask records every prompt and then answers from the answers queue,
 * otherwise with the lone button, otherwise with fallback. execModal counts modal windows and
 * hands each to onModal, or else shows and rejects it. ScopedPrompter installs one through
 * ui::setPrompter and keeps the prompter it replaced, to put back on destruction.
 */
#include "support/ScriptedPrompter.h"

#include <QCoreApplication>
#include <QDialog>

namespace korbe::test {

ui::Answer ScriptedPrompter::ask(const ui::Prompt& prompt) {
    records.append({prompt.kind, prompt.caption, prompt.text, prompt.buttons});
    if (!answers.empty()) {
        const ui::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // For example, buttons that are exactly Ok get Ok, while Yes|No matches no single answer and
    // gets fallback.
    for (ui::Answer single :
         {ui::Answer::Ok, ui::Answer::Yes, ui::Answer::No, ui::Answer::Cancel}) {
        if (prompt.buttons == ui::Answers(single))
            return single;
    }
    return fallback;
}

int ScriptedPrompter::execModal(QDialog& dialog) {
    ++modalCount;
    if (onModal)
        return onModal(dialog);
    // processEvents lets the show events run before the window is rejected, so the result is
    // QDialog::Rejected.
    dialog.show();
    QCoreApplication::processEvents();
    dialog.reject();
    return dialog.result();
}

QStringList ScriptedPrompter::texts() const {
    QStringList out;
    for (const auto& r : records)
        out << r.text;
    return out;
}

void ScriptedPrompter::clear() {
    records.clear();
    answers.clear();
    beeps = 0;
    modalCount = 0;
}

ScopedPrompter::ScopedPrompter() {
    auto p = std::make_unique<ScriptedPrompter>();
    p_ = p.get();
    previous_ = ui::setPrompter(std::move(p));
}

ScopedPrompter::~ScopedPrompter() {
    ui::setPrompter(std::move(previous_));
}

} // namespace korbe::test
