#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPointer>

#include <stdexcept>

namespace korbe::module {

// A refusal of the module's boundary (wrong call order, no usable application object); what()
// holds the Portuguese text in UTF-8.
class ModuleError : public std::runtime_error {
public:
    explicit ModuleError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

inline const QString ClockWarning =
    QStringLiteral("Data/hora do servidor é muito diferente do computador local.");

// What the exports do; each may throw (the exports catch at the C boundary).

// Load: the data module Global_Library (nothing opened) and the short date format "dd/MM/yyyy".
void load();

// The Qt application object the windows need: the host's QApplication, or one of the module's
// own when the host has none (released again by libExit). A host whose application object is
// not a QApplication cannot show the module's windows: ModuleError.
void ensureApplication();

// Connects with the parameter text (8-bit code page): sets server, user, password and the
// "DEFAULT COMPANY" parameter, and opens the main connection (the session set-up runs). Called
// again, it reconnects with the new values. An empty server or user is refused (DbError
// "08001", see connectionParamsRefusal) and leaves the connection closed.
void dbSyncXE(const QByteArray& parameterText);

// The session's company.
void setEmpresa(double company);

// Opens a new lot list window and reads the server's clock (a failure releases the window and
// propagates). Modal: compares the clocks first (more than three hours apart: the warning, and
// no window), shows the window modally and releases it. Non-modal: shows it and returns;
// closing it only hides it.
void exFManutencaoBrincos(bool modal);

// Releases the non-modal windows still alive, the data module and its connection, and the
// module's own application object if it created one.
void libExit();

// The non-modal windows alive (tests).
QList<QPointer<QDialog>> nonModalWindows();

} // namespace korbe::module
