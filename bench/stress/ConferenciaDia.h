#pragma once

#include "support/TestDatabase.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <string>

namespace korbe::bench {

// The slaughter day the workstations share, and what must hold of it afterwards, checked in SQL
// as the cluster owner.
class ConferenciaDia {
public:
    ConferenciaDia(test::TestDatabase& db, std::string dia) : db_(&db), dia_(std::move(dia)) {}

    // Company 1's day: eight lots of 300 records still being slaughtered (their pens untraced,
    // so the lot list offers the renumbering), a third of the typified carcasses weighed; and
    // the stress schema: the deleted records noted, the CLAUSULA_IN check the workstations call.
    void preparaDia();

    // Checks the day after the run and prints each check; returns the number of inconsistent
    // rows. `etiquetas`: what the network printer received, one text per connection.
    int confere(const QList<QByteArray>& etiquetas, std::FILE* saida);

private:
    long conta(const std::string& sql) const;

    test::TestDatabase* db_;
    std::string dia_;
};

} // namespace korbe::bench
