/*
 * Opens a BEGIN, or a numbered savepoint when the connection is already inside a transaction, and
 * keeps the connection's count of open transactions in step. commit and rollback each end it at
 * most once, guarded by active_. rollback sends its statement straight through libpq and swallows
 * the test hook's errors, so it never throws.
 */
#include "platform/data/Transaction.h"

#include "platform/data/Connection.h"

#include <libpq-fe.h>

namespace korbe::data {

namespace {

// Savepoint names only need to differ between the transactions open at one time.
int nextSavepoint = 0;

} // namespace

Transaction::Transaction(Connection& connection) : conn_(&connection) {
    PGconn* c = conn_->handle();
    if (PQtransactionStatus(c) == PQTRANS_IDLE) {
        conn_->execute(QStringLiteral("BEGIN"));
    } else {
        // For example, the third savepoint opened in the process is named korbe_sp_3, because the
        // counter is never reset.
        savepoint_ = "korbe_sp_" + QByteArray::number(++nextSavepoint);
        conn_->execute(QStringLiteral("SAVEPOINT ") + QString::fromLatin1(savepoint_));
    }
    active_ = true;
    ++conn_->transactions_;
}

Transaction::~Transaction() {
    rollback();
}

void Transaction::commit() {
    if (!active_)
        return;
    try {
        if (savepoint_.isEmpty())
            conn_->execute(QStringLiteral("COMMIT"));
        else
            conn_->execute(QStringLiteral("RELEASE SAVEPOINT ") + QString::fromLatin1(savepoint_));
    } catch (...) {
        // After a refused commit, rollback marks the transaction inactive and undoes what remains
        // before the error is rethrown.
        rollback();
        throw;
    }
    active_ = false;
    --conn_->transactions_;
}

void Transaction::rollback() noexcept {
    if (!active_)
        return;
    active_ = false;
    --conn_->transactions_;
    conn_->takePendingAnswer();
    PGconn* c = conn_->rawHandle();
    // Nothing is sent when the connection is gone or broken, or when the server has already ended
    // the transaction.
    if (!c || PQstatus(c) != CONNECTION_OK || PQtransactionStatus(c) == PQTRANS_IDLE)
        return;
    const QByteArray sql = savepoint_.isEmpty() ? QByteArray("ROLLBACK")
                                                : "ROLLBACK TO SAVEPOINT " + savepoint_ +
                                                      "; RELEASE SAVEPOINT " + savepoint_;
    try {
        conn_->aboutToSend(sql);
    } catch (...) {
        // the statement hook is for tests; a rollback goes on regardless
    }
    PQclear(PQexec(c, sql.constData()));
}

} // namespace korbe::data
