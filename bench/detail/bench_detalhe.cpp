// Opening the lot detail window on a lot of 3,000 slaughter records, and posting a record whose
// destination changed, each against the same statements sent bare through libpq; and the
// statements that moving to another record costs.
//
// Statements are counted and captured where they leave the process: this program provides its
// own PQexec and PQexecParams, which note the text and parameter values and hand the call on to
// libpq's. The captured statements are then sent again, bare, on the same connection.
//
// Usage: bench_detalhe [runs]   (needs the test cluster: PGHOST/PGPORT, KORBE_TEST_TEMPLATE,
//                                KORBE_ROLE_PASSWORD_FILE, KORBE_LOGIN_PASSWORD_FILE)
#include "BancadaDetalhe.h"

#include "framework/TCF_Global_Form7.h"
#include "lotdata/DetalheLote.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/DataGrid.h"
#include "slaughter/detail/TF_ManutencaoBrincosDetalhe.h"

#include "CapturaLibpq.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace korbe;
using bench::captured;
using bench::insideLibpqNs;
using bench::median;
using bench::recording;
using bench::replay;
using bench::Statement;

using bench::BancadaDetalhe;

double constructionMs = 0; // of the last abre(): creating the window, before its show
double loadedMs = 0;       // of the last abre(): until the opening sequence ended (before painting)

// Opens the window and returns once it has drawn itself and the list it asked for last (read
// while it draws) is open too.
std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> abre(test::LoteDemo& lote, double id) {
    QElapsedTimer t;
    t.start();
    std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> w(
        framework::criaJanela<slaughter::TF_ManutencaoBrincosDetalhe>(lote));
    w->Dados().Q_Brincos().paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsInteger(qint64(id));
    constructionMs = double(t.nsecsElapsed()) / 1e6;
    w->show();
    loadedMs = double(t.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    const slaughter::DetalheLote& d = w->Dados();
    while (!d.cds_NumeroBrinco().isActive()) {
        if (t.elapsed() > 10000) {
            std::fprintf(stderr, "the ear-tag list did not open\n");
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return w;
}

// Statements per move, over `moves` moves to the next record.
double statementsPerMove(test::LoteDemo& lote, double id, const QDate& dia, int moves) {
    lote.abre(1, dia, id);
    auto w = abre(lote, id);
    captured.clear();
    recording = true;
    for (int i = 1; i <= moves; ++i) {
        w->Dados().cds_Brincos().moveTo(i);
        QCoreApplication::processEvents();
    }
    recording = false;
    return double(captured.size()) / moves;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    test::TestDatabase db("bench_detalhe");
    const std::string grande = db.exec("SELECT (DATA + 7)::text FROM KORBE_DEMO.DIA_DEMO");
    const std::string pequeno = db.exec("SELECT (DATA + 8)::text FROM KORBE_DEMO.DIA_DEMO");
    db.exec("SELECT korbe_demo.gera_dia(DATE '" + grande + "', 1, 1, 3000)");
    db.exec("SELECT korbe_demo.gera_dia(DATE '" + pequeno + "', 1, 1, 30)");
    db.exec("ANALYZE");
    const double loteGrande = BancadaDetalhe::idLote(db, grande);
    const double lotePequeno = BancadaDetalhe::idLote(db, pequeno);

    BancadaDetalhe bancada(db);
    test::ScopedPrompter& prompter = bancada.prompter;
    PGconn* c = bancada.conexao;
    test::LoteDemo& lote = *bancada.lote;
    const QDate diaGrande = QDate::fromString(QString::fromStdString(grande), Qt::ISODate);
    lote.abre(1, diaGrande, loteGrande);

    std::vector<double> wall, bare, inside, construction, loaded;
    size_t statements = 0;
    int records = 0;
    for (int run = 0; run <= runs; ++run) { // run 0 warms up
        captured.clear();
        insideLibpqNs = 0;
        recording = true;
        QElapsedTimer t;
        t.start();
        auto w = abre(lote, loteGrande);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        recording = false;
        records = w->Dados().cds_Brincos().recordCount();
        if (!prompter->records.isEmpty()) {
            std::fprintf(stderr, "the window said: %s\n",
                         qPrintable(prompter->texts().join(QLatin1Char('|'))));
            return 1;
        }
        w.reset();
        const std::vector<Statement> sent = captured;
        const double bareMs = replay(c, sent);
        if (run > 0) {
            wall.push_back(ms);
            bare.push_back(bareMs);
            inside.push_back(double(insideLibpqNs) / 1e6);
            construction.push_back(constructionMs);
            loaded.push_back(loadedMs);
            statements = sent.size();
        }
    }
    std::printf("detail window on a lot of %d records (%d runs, medians):\n", records, runs);
    std::printf("  opening wall time      %8.1f ms\n", median(wall));
    std::printf("  statements sent        %8zu\n", statements);
    std::printf("  of which construction  %8.1f ms\n", median(construction));
    std::printf("  of which inside libpq  %8.1f ms\n", median(inside));
    std::printf("  same statements, bare  %8.1f ms\n", median(bare));
    std::printf("  ratio                  %8.2f\n", median(wall) / median(bare));
    std::printf("  shown, before the first paint %8.1f ms (ratio %.2f)\n", median(loaded),
                median(loaded) / median(bare));

    // A relevant post that changes a destination: the checks, the anomalies and the weighing
    // of the destination, the write, the reclassification, both re-reads of the records and the
    // anomaly list, in one transaction. The destination goes from condemned to domestic market
    // and back, on another record each run.
    db.exec("UPDATE KORBE_PEC.LOTE_ABATE SET DATA_ENCERRAMENTO = NULL, USUARIO_ENCERRAMENTO = "
            "NULL WHERE ID_LOTE_ABATE = " +
            std::to_string(qint64(loteGrande)));
    lote.abre(1, diaGrande, loteGrande);
    {
        auto w = abre(lote, loteGrande);
        data::RecordSet& rs = w->Dados().cds_Brincos();
        std::vector<double> postWall, postBare;
        size_t postStatements = 0;
        for (int run = 0; run <= 2 * runs; ++run) { // run 0 warms up
            rs.moveTo(100 + 37 * run);
            const int destino =
                rs.fieldByName(QStringLiteral("ID_TIPIFICACAO")).asInteger() == 6 ? 4 : 6;
            rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO"), destino);
            captured.clear();
            recording = true;
            QElapsedTimer t;
            t.start();
            rs.post();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            recording = false;
            if (!prompter->records.isEmpty() || rs.changeCount() != 0) {
                std::fprintf(stderr, "the post did not go through: %s\n",
                             qPrintable(prompter->texts().join(QLatin1Char('|'))));
                return 1;
            }
            const std::vector<Statement> sent = captured;
            const double bareMs = replay(c, sent);
            if (run > 0) {
                postWall.push_back(ms);
                postBare.push_back(bareMs);
                postStatements = sent.size();
            }
        }
        std::printf("post of a destination change on the lot of %d records (%d runs, medians):\n",
                    rs.recordCount(), 2 * runs);
        std::printf("  wall time              %8.1f ms\n", median(postWall));
        std::printf("  statements sent        %8zu\n", postStatements);
        std::printf("  same statements, bare  %8.1f ms\n", median(postBare));
        std::printf("  ratio                  %8.2f\n", median(postWall) / median(postBare));
    }

    // The mark commands (client only: no statement) on 300 and on 3,000 records.
    const std::string medio = db.exec("SELECT (DATA + 9)::text FROM KORBE_DEMO.DIA_DEMO");
    db.exec("SELECT korbe_demo.gera_dia(DATE '" + medio + "', 1, 1, 300)");
    const double loteMedio = BancadaDetalhe::idLote(db, medio);
    for (const auto& [id, dia] : {std::pair{loteMedio, medio}, std::pair{loteGrande, grande}}) {
        lote.abre(1, QDate::fromString(QString::fromStdString(dia), Qt::ISODate), id);
        auto w = abre(lote, id);
        auto* marcaTodos = w->findChild<QToolButton*>(QStringLiteral("b_SelecionarTodos"));
        auto* inverteMarcas = w->findChild<QToolButton*>(QStringLiteral("b_InverterSelecao"));
        auto* desmarcaTodos = w->findChild<QToolButton*>(QStringLiteral("b_DesmarcarTodos"));
        std::vector<double> todos, inverte, nenhum;
        size_t enviados = 0;
        for (int run = 0; run <= runs; ++run) {
            captured.clear();
            recording = true;
            QElapsedTimer t;
            t.start();
            marcaTodos->click();
            const double a = double(t.nsecsElapsed()) / 1e6;
            t.restart();
            inverteMarcas->click();
            const double b = double(t.nsecsElapsed()) / 1e6;
            t.restart();
            desmarcaTodos->click();
            const double c2 = double(t.nsecsElapsed()) / 1e6;
            recording = false;
            enviados += captured.size();
            if (run > 0) {
                todos.push_back(a);
                inverte.push_back(b);
                nenhum.push_back(c2);
            }
        }
        std::printf("marks on %d records (%d runs, medians): mark all %.1f ms, invert %.1f ms, "
                    "unmark all %.1f ms; statements sent %zu\n",
                    w->Dados().cds_Brincos().recordCount(), runs, median(todos), median(inverte),
                    median(nenhum), enviados);
    }

    // Opening the ear-tag drop-down of a record: both candidate lists read again for it.
    lote.abre(1, diaGrande, loteGrande);
    {
        auto w = abre(lote, loteGrande);
        ui::DataGrid& g = *w->findChild<ui::DataGrid*>(QStringLiteral("DTVGta"));
        const int brinco =
            g.viewColumnOf(w->findChild<ui::GridColumn*>(QStringLiteral("DTVGtaNUMERO_BRINCO")));
        std::vector<double> abrir, nu;
        size_t enviados = 0;
        for (int run = 0; run <= 2 * runs; ++run) {
            const QModelIndex celula = g.model()->index(200 + 17 * run, brinco);
            g.setCurrentIndex(celula);
            captured.clear();
            recording = true;
            QElapsedTimer t;
            t.start();
            g.edit(celula);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            recording = false;
            // The editor closes as the user leaves the cell, and goes as the event loop would
            // take it away.
            g.setCurrentIndex(g.model()->index(celula.row(), 1));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            const std::vector<Statement> sent = captured;
            const double bareMs = replay(c, sent);
            if (run > 0) {
                abrir.push_back(ms);
                nu.push_back(bareMs);
                enviados = sent.size();
            }
        }
        std::printf("ear-tag drop-down on the lot of 3000 records (%d runs, medians): %.2f ms, "
                    "%zu statements, bare %.2f ms, ratio %.2f\n",
                    2 * runs, median(abrir), enviados, median(nu), median(abrir) / median(nu));
    }

    const int moves = 20;
    const double porMovGrande = statementsPerMove(lote, loteGrande, diaGrande, moves);
    const double porMovPequeno = statementsPerMove(
        lote, lotePequeno, QDate::fromString(QString::fromStdString(pequeno), Qt::ISODate), moves);
    std::printf("statements per move to another record: %.2f (3,000 records), %.2f (30 records)\n",
                porMovGrande, porMovPequeno);
    return 0;
}
