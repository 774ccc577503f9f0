#pragma once

#include "LoteDemo.h"
#include "session/GlobalLibrary.h"
#include "support/OuvinteTcp.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include "slaughter/detail/TF_ManutencaoBrincosDetalhe.h"

#include <libpq-fe.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace korbe::bench {

// What a benchmark on the lot detail window stands on: the fonts the module registers, the data
// module logged in to a cloned database (as the supervisor unless told) with company 1, a
// scripted prompter, and the lot list as the window reads it.
struct BancadaDetalhe {
    explicit BancadaDetalhe(test::TestDatabase& db);
    // The same on a database of the test cluster that another process owns (its libpq
    // connection text without user or password), logged in as a demo user.
    BancadaDetalhe(const std::string& servidor, const QString& usuario);
    ~BancadaDetalhe();
    BancadaDetalhe(const BancadaDetalhe&) = delete;
    BancadaDetalhe& operator=(const BancadaDetalhe&) = delete;

    // The lot list on the lot of company 1 of a date (yyyy-MM-dd), and the detail window opened
    // on it as the lot list opens it.
    std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> abre(const std::string& dia,
                                                                 double idLote);
    // Positions the lot list on that lot only.
    void posiciona(const std::string& dia, double idLote);
    // The detail window opened on the lot the lot list is positioned on.
    std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> abreJanela(double idLote);

    // The (first) lot of company 1 on a date.
    static double idLote(test::TestDatabase& db, const std::string& dia);

    TGlobal_Library lib;
    test::ScopedPrompter prompter;
    std::unique_ptr<test::LoteDemo> lote;
    PGconn* conexao = nullptr; // the module's connection, for sending statements bare
};

// The label printer of the benchmarks: a listener on 127.0.0.1 named COM1 in a port table of
// its own (KORBE_PORTAS), no alert sound, and the station whose scale row prints at 203 dpi.
struct ImpressoraBancada {
    ImpressoraBancada();
    QTemporaryDir dir;
    test::OuvinteTcp ouvinte;
};

} // namespace korbe::bench
