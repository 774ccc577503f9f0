#pragma once

#include "platform/data/Connection.h"
#include "platform/data/ShortDate.h"
#include "platform/ui/StyleSheet.h"

#include <QObject>
#include <QString>

#include <optional>

namespace korbe {

// The data module: a container of the module's non-visual parts, never shown. One instance,
// `Global_Library`, lives from the module's load to LibExit.
//   DBXConnection        the one live connection; every window's queries run on it. Each time
//                        it opens, DBXConnectionAfterConnect prepares the session (role, formats
//                        and time zone, company of the parameter "DEFAULT COMPANY"; when it
//                        opens again by itself after the server dropped the session, the
//                        company last made current by SetEmpresa).
//   SQLconectionThreads  a second connection that stays closed; nothing opens it.
//   Default              the grid style sheet every window applies to its grids.
class TGlobal_Library : public QObject {
    Q_OBJECT
public:
    explicit TGlobal_Library(QObject* owner = nullptr);
    ~TGlobal_Library() override;
    TGlobal_Library(const TGlobal_Library&) = delete;
    TGlobal_Library& operator=(const TGlobal_Library&) = delete;

    data::Connection DBXConnection;
    data::Connection SQLconectionThreads;
    // The grid style sheet `Default` (built on first use, once the application exists).
    const ui::StyleSheet& Default() const { return ui::StyleSheet::standard(); }

    // Creation: SQLconectionThreads is closed.
    void FormCreate();
    // Session set-up of a freshly opened connection (Sender).
    void DBXConnectionAfterConnect(data::Connection& Sender);
    // Makes codigo_empresa the current company of the session. No commit.
    void SetEmpresa(double codigo_empresa);

private:
    // The company SetEmpresa made current in this session, for a session opened again.
    std::optional<double> empresaDefinida_;
};

// The module-wide reference to the data module (null before load and after LibExit).
extern TGlobal_Library* Global_Library;

// Global_Library->DBXConnection; throws DbError (connection not open, SQLSTATE 08003) when the
// data module does not exist.
data::Connection& mainConnection();

} // namespace korbe
