#pragma once

#include "support/TestDatabase.h"

#include <QString>
#include <QStringList>

namespace korbe::test {

// What the detail window's commands write about a set of slaughter records, kept by the cluster
// owner when the object is made: each record's row, anomalies, quality occurrences and
// weighings, and its animal (DIA) with the animal's anomalies. retrato() gives one text per
// record; restaura() puts everything back as it was kept (a deleted record comes back).
// Generated keys and time stamps a command fills with "now" are left out of the texts, so two
// runs of one command compare equal.
class FotoRegistros {
public:
    FotoRegistros(const TestDatabase& banco, const QStringList& ids, const QString& nome);
    ~FotoRegistros();
    FotoRegistros(const FotoRegistros&) = delete;
    FotoRegistros& operator=(const FotoRegistros&) = delete;

    QStringList retrato() const;
    void restaura() const;

private:
    QString tabela(const char* qual) const;
    std::string exec(const QString& sql) const;

    const TestDatabase* banco_;
    QStringList ids_;
    QString nome_;
};

} // namespace korbe::test
