#pragma once

// What the data layer's test programs share: the database step check and the connection to the
// program's own database.

#include "platform/data/Connection.h"
#include "platform/data/Error.h"
#include "support/TestDatabase.h"

#include <QString>
#include <QTest>

#include <memory>

// Prints the server's message when a database step fails.
#define DB_CHECK(stmt)                                                                             \
    do {                                                                                           \
        try {                                                                                      \
            stmt;                                                                                  \
        } catch (const std::exception& e) {                                                        \
            QFAIL(qPrintable(QStringLiteral(#stmt ": ") + korbe::data::errorText(e)));             \
        }                                                                                          \
    } while (0)

namespace korbe::test {

// A connection, not yet open, to the test database as the cluster owner.
inline std::unique_ptr<data::Connection> adminConnection(const TestDatabase& db) {
    auto conn = std::make_unique<data::Connection>();
    conn->setServer(QString::fromStdString(db.adminConninfo()));
    return conn;
}

} // namespace korbe::test
