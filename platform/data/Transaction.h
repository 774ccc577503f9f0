#pragma once

#include <QByteArray>

namespace korbe::data {

class Connection;

// One user command that writes with several statements: everything the command sends between
// the constructor and commit() takes effect together or not at all.
//
//   data::Transaction tx(connection);
//   ... statements ...
//   tx.commit();
//
// Leaving the scope without commit() (a check abandoned the command, the database refused a
// statement, the connection dropped) rolls everything back. Opened while another command's
// transaction is running, it becomes a savepoint of that transaction: commit() releases it,
// a rollback undoes only its own statements, and the outer transaction decides the rest.
// The destructor never throws; a rollback on a dropped connection is the server's own.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Makes the statements permanent (or releases the savepoint). Throws DbError when the
    // server refuses the commit; the transaction is then over, rolled back.
    void commit();
    // Undoes the statements now. Does nothing once committed or rolled back.
    void rollback() noexcept;

    bool isActive() const { return active_; }
    // True when this transaction is a savepoint inside another one.
    bool isNested() const { return !savepoint_.isEmpty(); }

private:
    Connection* conn_;
    QByteArray savepoint_;
    bool active_ = false;
};

} // namespace korbe::data
