#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace korbe::test {

// A part of a window found by its objectName, as the window's .ui (or its column table) names
// it. A part that is missing or of another type stops the test at once with the name, instead
// of the test crashing later on a null pointer.
template <class T> T* filho(const QObject* janela, const char* nome) {
    T* parte = janela ? janela->findChild<T*>(QString::fromLatin1(nome)) : nullptr;
    if (!parte)
        qFatal("%s has no part \"%s\" of the type asked for",
               janela ? qPrintable(janela->objectName()) : "(no window)", nome);
    return parte;
}

template <class T, class J> T* filho(const std::unique_ptr<J>& janela, const char* nome) {
    return filho<T>(janela.get(), nome);
}

} // namespace korbe::test
