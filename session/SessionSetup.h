#pragma once

#include "platform/data/Connection.h"

#include <QString>

namespace korbe::session {

// Name of the connection parameter holding the company made current in every new session.
inline const QString DefaultCompanyParam = QStringLiteral("DEFAULT COMPANY");

// The company code of a "DEFAULT COMPANY" text, read with the locale's number format; an empty
// or non-numeric text, and "nan" or "inf", give 0.
double companyFromText(const QString& text);

// The time zone the session is given: the workstation's, so that the server's LOCALTIMESTAMP is
// comparable with the local clock.
QByteArray clientTimeZone();

// How long a statement waits for a row (or table) another workstation holds, in milliseconds: the
// setting KORBE_LOCK_TIMEOUT (environment; seconds, a fraction allowed, 0 waits without limit),
// 5 seconds when it is not set. A value that is not a number of seconds throws SessionError.
int lockTimeoutMs();

// Session set-up of a freshly opened connection, in this order, stopping at the first failure:
//   - the application role, enabled in one transaction with the role password (rolePassword()):
//     korbe.habilita_papel(password), SET ROLE with the role it returns (korbe_leitura for a
//     user who may not write, korbe_user otherwise; any other name is a SessionError),
//     korbe.conclui_habilitacao();
//   - the session's formats (korbe.set_nls_parameters), the client's time zone and the lock
//     wait (lock_timeout, lockTimeoutMs());
//   - the company of the connection parameter "DEFAULT COMPANY" (pkg_korbe.set_empresa).
// Errors are the server's (DbError) or SessionError for a missing or unsafe role password.
void prepareSession(data::Connection& connection);

// Makes `company` the current company of the session (pkg_korbe.set_empresa, bound as a float).
void setSessionCompany(data::Connection& connection, double company);

} // namespace korbe::session
