#pragma once

#include "LoteDemo.h"
#include "support/Filho.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include "session/GlobalLibrary.h"
#include "slaughter/detail/TF_ManutencaoBrincosDetalhe.h"

#include <QDate>
#include <QString>

#include <memory>
#include <string>

namespace korbe::test {

// A detail window opened on a demo lot, with the lot list it reads from.
struct Aberta {
    std::unique_ptr<LoteDemo> lote;
    std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> janela;
    slaughter::DetalheLote& dados() const { return janela->Dados(); }
};

QString std2q(const std::string& s);

// What the detail window's test programs share: a database of their own cloned from the demo
// template, the data module, a scripted prompter, the demo day, and the detail window opened on
// a demo lot as the lot list opens it.
class DetalheDemo {
protected:
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TGlobal_Library> lib;
    std::unique_ptr<ScopedPrompter> prompter;
    QDate diaDemo;

    // From initTestCase / cleanupTestCase.
    void iniciaDemo(const char* prefixo);
    void encerraDemo();

    data::Connection& conn() { return lib->DBXConnection; }
    // Runs SQL as the cluster owner; a failure is logged with the server's message and thrown.
    std::string sql(const QString& text) { return sql(text.toStdString()); }
    std::string sql(const std::string& text);
    // The first column of the first row of a statement, as text.
    QString valor(const QString& text) { return std2q(sql(text)); }

    // Logs the module's connection in as a demo user with a session company.
    void entra(const QString& usuario, int empresaSessao);
    // The first lot of the demo day of a company that matches a condition on L (LOTE_ABATE).
    double lote(int empresa, const QString& condicao = QStringLiteral("TRUE"));
    // Opens the detail window as the lot list does: lot into the record query, then show. The
    // module's connection is logged in anew first, unless `entrando` is false (then the window
    // opens on the connection as it is).
    Aberta abre(const QString& usuario, int empresaSessao, int empresaSelecionada, double idLote,
                bool entrando = true);
    // The same for a company's own lot, with the record `id` current and the prompts cleared.
    Aberta abreEm(const QString& usuario, int empresa, double idLote, const QString& id,
                  bool entrando = true);
    // The id of the n-th record (1-based, in slaughter order) of a lot.
    QString registro(double idLote, int n);
    // Replaces the record's anomalies by rows "REASON POINT BAND" (NULL for no value), result
    // "DC", not manual.
    void poeAnomalias(const QString& id, const QStringList& linhas);
    // Everything a command may change about a record: its row, its anomalies, its weighings.
    QString retrato(const QString& id);
    // Ticks the records at the grid positions given (1 = first), as the selection column does,
    // and makes the record at position `atual` current.
    static void marca(Aberta& a, const QList<int>& marcados, int atual);
    // "id1,id2,..." of a statement's first column, as the server lists them.
    QString lista(const QString& consulta);
    // The values of a field over every row of a record set, ordered as numbers.
    static QString ids(data::RecordSet& rs, const QString& campo);
};

} // namespace korbe::test
