/*
 * Carries out what the C exports ask. load creates the global data module, dbSyncXE connects it,
 * setEmpresa and exFManutencaoBrincos act through it, and libExit tears down the windows, the data
 * module and any application object the module made itself. A function-local State holds that
 * application object and QPointer handles to the non-modal lot windows. library() throws once
 * Global_Library is null, which refuses every call made after libExit.
 */
#include "module/Module.h"

#include "framework/SharedRoutines.h"
#include "module/AnsiText.h"
#include "module/ClockCheck.h"
#include "module/ConnectionParams.h"
#include "platform/data/Error.h"
#include "platform/data/Field.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Prompter.h"
#include "session/GlobalLibrary.h"
#include "session/SessionSetup.h"
#include "slaughter/lots/FabricaListaLotes.h"

#include <QApplication>

#include <memory>
#include <utility>

namespace korbe::module {

namespace {

struct State {
    std::unique_ptr<QApplication> ownApplication;
    QList<QPointer<QDialog>> nonModal;
};

State& state() {
    static State s;
    return s;
}

TGlobal_Library& library() {
    if (!Global_Library)
        throw ModuleError(QStringLiteral("O módulo não está carregado (LibExit já foi chamado)."));
    return *Global_Library;
}

} // namespace

void load() {
    if (!Global_Library)
        Global_Library = new TGlobal_Library();
    setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    ui::registerFontSubstitutions();
}

void ensureApplication() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // argc and argv are static because QApplication keeps referring to them for its whole
        // life.
        static int argc = 1;
        static char name[] = "korbe_rastreabilidade";
        static char* argv[] = {name, nullptr};
        state().ownApplication = std::make_unique<QApplication>(argc, argv);
        // Without this, closing the last module window would quit an application the host never
        // created.
        state().ownApplication->setQuitOnLastWindowClosed(false);
        return;
    }
    if (!qobject_cast<QApplication*>(app))
        throw ModuleError(QStringLiteral("O programa hospedeiro não criou uma QApplication: as "
                                         "janelas do módulo não podem ser abertas."));
}

void dbSyncXE(const QByteArray& parameterText) {
    ensureApplication();
    const ConnectionParams p = parseConnectionParams(fromAnsi(parameterText));
    data::Connection& c = library().DBXConnection;
    // Closing first makes a repeated call reconnect, and leaves no earlier connection open when
    // the new parameters are refused.
    c.close();
    // Refused like a connection the server refuses: the connection stays closed.
    if (const QString refusal = connectionParamsRefusal(p); !refusal.isEmpty())
        throw data::DbError(refusal, QStringLiteral("08001"));
    c.setServer(p.server);
    c.setUserName(p.user);
    c.setPassword(p.password);
    c.setParam(session::DefaultCompanyParam, p.company);
    c.open();
}

void setEmpresa(double company) {
    library().SetEmpresa(company);
}

void exFManutencaoBrincos(bool modal) {
    ensureApplication();
    // Called only for its check, so a call after libExit throws before any window is built.
    library();
    std::unique_ptr<QDialog> window = slaughter::criaJanelaListaLotes();
    // The server's clock is read in both modes (its failure reaches the host); only the modal
    // call compares it with the workstation's.
    const QDateTime server = DataHoraServidor();
    if (modal) {
        const QDateTime local = data::wallClock(QDateTime::currentDateTime());
        if (clocksDiffer(server, local)) {
            ui::prompter().warning(ClockWarning);
            return;
        }
        ui::prompter().execModal(*window);
        return;
    }

    auto& alive = state().nonModal;
    // Drops the entries whose windows were already destroyed, so the list does not grow with every
    // call.
    alive.removeAll(QPointer<QDialog>());
    // Ownership passes to the list; libExit deletes whichever of these windows are still alive.
    QDialog* w = window.release();
    alive.append(w);
    w->show();
    w->raise();
    w->activateWindow();
}

void libExit() {
    State& s = state();
    // A QPointer yields null for a window already destroyed, and deleting null does nothing.
    for (const QPointer<QDialog>& w : std::as_const(s.nonModal))
        delete w.data();
    s.nonModal.clear();
    // Nulling the pointer makes every later export that goes through library() throw ModuleError.
    delete std::exchange(Global_Library, nullptr);
    s.ownApplication.reset();
}

QList<QPointer<QDialog>> nonModalWindows() {
    QList<QPointer<QDialog>> out;
    for (const auto& w : std::as_const(state().nonModal)) {
        if (w)
            out.append(w);
    }
    return out;
}

} // namespace korbe::module
