/*
 * Keeps the data module that owns the main connection and restores a session's company when the
 * connection reopens. The constructor wires DBXConnection's after-connect hook to session set-up
 * and closes the second connection. SetEmpresa records the company it makes current, and the hook
 * sends that company again only on a reconnect.
 */
#include "session/GlobalLibrary.h"

#include "session/SessionSetup.h"

namespace korbe {

// mainConnection checks this pointer before using it, so code can ask for the connection when no
// data module exists and get a DbError instead.
TGlobal_Library* Global_Library = nullptr;

TGlobal_Library::TGlobal_Library(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("Global_Library"));
    DBXConnection.setObjectName(QStringLiteral("DBXConnection"));
    SQLconectionThreads.setObjectName(QStringLiteral("SQLconectionThreads"));
    // The lambda captures `this`; the destructor clears the hook before it closes the connection,
    // so no callback reaches an object being destroyed.
    DBXConnection.afterConnect = [this](data::Connection& sender) {
        DBXConnectionAfterConnect(sender);
    };
    FormCreate();
}

TGlobal_Library::~TGlobal_Library() {
    DBXConnection.afterConnect = nullptr;
    DBXConnection.close();
    SQLconectionThreads.close();
}

void TGlobal_Library::FormCreate() {
    SQLconectionThreads.close();
}

// A fresh open forgets the recorded company, so the DEFAULT COMPANY set up by prepareSession
// stands.
void TGlobal_Library::DBXConnectionAfterConnect(data::Connection& Sender) {
    session::prepareSession(Sender);
    // A session the server dropped comes back with the company the host had made current.
    if (!Sender.reconnecting())
        empresaDefinida_.reset();
    else if (empresaDefinida_)
        session::setSessionCompany(Sender, *empresaDefinida_);
}

// The server call comes first: when it throws, the previously recorded company is kept.
void TGlobal_Library::SetEmpresa(double codigo_empresa) {
    session::setSessionCompany(DBXConnection, codigo_empresa);
    empresaDefinida_ = codigo_empresa;
}

data::Connection& mainConnection() {
    if (!Global_Library)
        throw data::DbError(QStringLiteral("connection to the database is not open"),
                            QStringLiteral("08003"));
    return Global_Library->DBXConnection;
}

} // namespace korbe
