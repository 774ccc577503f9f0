// Anomalies on a lot of 3,000 slaughter records, against the same statements sent bare:
// saving one anomaly row (every statement of the save and the list read again), and one anomaly
// copied to 500 ticked records and removed from them again (statements per record, the progress
// bar's longest gap between two paints).
//
// Usage: bench_anomalias [runs]   (needs the test cluster, as the tests: PGHOST/PGPORT,
//                                  KORBE_TEST_TEMPLATE, KORBE_ROLE_PASSWORD_FILE,
//                                  KORBE_LOGIN_PASSWORD_FILE)
#include "BancadaDetalhe.h"

#include "platform/data/RecordSet.h"
#include "slaughter/detail/TF_ManutencaoBrincosDetalhe.h"

#include "CapturaLibpq.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace korbe;
using bench::captured;
using bench::median;
using bench::recording;
using bench::replay;
using bench::Statement;

// The longest time the window goes without handling its pending events (and so without
// repainting what changed, the progress bar first): a zero-time timer fires at every chance.
class Pinturas : public QObject {
public:
    // Longest gap in milliseconds between two marks since the last inicia; vezes counts how many
    // times the zero-time timer got its turn in between.
    double maiorIntervaloMs = 0;
    int vezes = 0;
    // A zero-interval timer fires whenever the event loop is free to handle events, and each
    // firing closes one gap and opens the next.
    Pinturas() {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] {
            ++vezes;
            marca();
        });
    }
    // Call just before the measured click, so the first gap starts where the step starts.
    void inicia() {
        maiorIntervaloMs = 0;
        vezes = 0;
        relogio_.start();
        timer_.start();
    }
    // Marks once more after stopping, so the stretch from the last tick to the end of the step
    // counts too; a step that never yields shows as a single gap as long as itself, with vezes 0.
    void termina() {
        timer_.stop();
        marca();
    }

private:
    // Keeps the largest elapsed time since the previous mark and restarts the clock; ticks at 3 ms
    // and 40 ms after inicia give gaps of 3 and 37, so 37 is kept.
    void marca() {
        maiorIntervaloMs = std::max(maiorIntervaloMs, double(relogio_.nsecsElapsed()) / 1e6);
        relogio_.restart();
    }
    QElapsedTimer relogio_;
    QTimer timer_;
};

// Sets ETIQUETA on rows de up to ate - 1 and posts each one; de = 1, ate = 51 touches rows 1 to 50
// and leaves row 0 unticked.
void marca(data::RecordSet& rs, int de, int ate, int valor) {
    for (int r = de; r < ate; ++r) {
        rs.moveTo(r);
        rs.setFieldValue(QStringLiteral("ETIQUETA"), valor);
        rs.post();
    }
}

// Any message the prompter recorded ends the benchmark with exit code 1, printing the texts joined
// by '|', so a step that ran into a dialog is never timed as if it had succeeded.
void exigeSilencio(test::ScopedPrompter& prompter, const char* onde) {
    if (!prompter->records.isEmpty()) {
        std::fprintf(stderr, "%s: the window said: %s\n", onde,
                     qPrintable(prompter->texts().join(QLatin1Char('|'))));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Keeps a platform already set in the environment and otherwise uses offscreen, so the windows
    // are created without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // A non-numeric argument reads as 0 and is raised to 1; with no argument there are 7 runs.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    test::TestDatabase db("bench_anomalias");
    const std::string dia = db.exec("SELECT (DATA + 7)::text FROM KORBE_DEMO.DIA_DEMO");
    db.exec("SELECT korbe_demo.gera_dia(DATE '" + dia + "', 1, 1, 3000)");
    const double idLote = bench::BancadaDetalhe::idLote(db, dia);
    // Clears the lot's closing date and user before the window opens on it.
    db.exec("UPDATE KORBE_PEC.LOTE_ABATE SET DATA_ENCERRAMENTO = NULL, USUARIO_ENCERRAMENTO = NULL "
            "WHERE ID_LOTE_ABATE = " +
            std::to_string(qint64(idLote)));
    // Gives the planner statistics on the freshly generated rows before anything is timed.
    db.exec("ANALYZE");

    bench::BancadaDetalhe bancada(db);
    test::ScopedPrompter& prompter = bancada.prompter;
    PGconn* c = bancada.conexao;
    std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> w = bancada.abre(dia, idLote);
    data::RecordSet& registros = w->Dados().cds_Brincos();
    data::RecordSet& anomalias = w->Dados().cds_HistoricoAnomalia();
    // MOTIVO_DESCLASSIFICACAO sets each phase's rows apart, so the DELETE statements below find
    // exactly the rows this benchmark wrote.
    auto preenche = [&](const char* motivo) {
        anomalias.fieldByName(QStringLiteral("PONTO_CONTROLE")).setAsString(QStringLiteral("DIF"));
        anomalias.fieldByName(QStringLiteral("BANDA")).setAsString(QStringLiteral("A"));
        anomalias.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO"))
            .setAsString(QString::fromLatin1(motivo));
    };

    // Saving one anomaly row, on another record each run.
    std::vector<double> gravaMs, gravaNu;
    size_t gravaComandos = 0;
    // Runs 0 to 2 × runs; run 0 only warms up and is dropped by the run > 0 test, so 7 runs keep
    // 14 samples.
    for (int run = 0; run <= 2 * runs; ++run) {
        // Each run starts on another record: 300 + 41 × run, so with 7 runs the last of the 15
        // saves lands on row 874, well inside the lot of 3,000.
        registros.moveTo(300 + 41 * run);
        w->findChild<QToolButton*>(QStringLiteral("b_adicionaAnomalia"))->click();
        preenche("LESAO VACINAL");
        captured.clear();
        // Capture covers only the save click, so the replay sends exactly the statements the save
        // sent.
        recording = true;
        QElapsedTimer t;
        t.start();
        w->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        recording = false;
        exigeSilencio(prompter, "save");
        const std::string apaga =
            "DELETE FROM KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = " +
            registros.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asString().toStdString() +
            " AND MOTIVO_DESCLASSIFICACAO = 'LESAO VACINAL'";
        // Without this delete the replayed INSERT would meet the row the window has just saved.
        db.exec(apaga); // the bare run inserts the same row again
        const std::vector<Statement> enviados = captured;
        // replay returns the time the captured statements take through the bare connection.
        const double nu = replay(c, enviados);
        // The row the bare run inserted is removed as well, so the record is back to how the run
        // found it.
        db.exec(apaga);
        if (run > 0) {
            gravaMs.push_back(ms);
            gravaNu.push_back(nu);
            gravaComandos = enviados.size();
        }
    }
    std::printf("saving one anomaly row on the lot of %d records (%d runs, medians): %.1f ms, "
                "%zu statements, bare %.1f ms, ratio %.2f\n",
                registros.recordCount(), 2 * runs, median(gravaMs), gravaComandos, median(gravaNu),
                median(gravaMs) / median(gravaNu));

    // One anomaly to 500 ticked records and away again.
    Pinturas pinturas;
    const int marcados = 500;
    // The same copy and removal run first with 50 ticked records, then with 500, and each pass
    // prints its own figures.
    for (const int quantos : {50, marcados}) {
        registros.moveTo(0);
        {
            const slaughter::DetalheLote::MarcacaoEtiquetas marcando(w->Dados());
            // Ticks rows 1 to quantos; row 0 stays the current record the new anomaly row is added
            // to.
            marca(registros, 1, 1 + quantos, 1);
        }
        registros.moveTo(0);
        prompter->clear();

        // The Yes answers the question about the ticked records; that question is dropped from the
        // records before exigeSilencio looks for anything else.
        prompter->answers = {ui::Answer::Yes};
        w->findChild<QToolButton*>(QStringLiteral("b_adicionaAnomalia"))->click();
        preenche("CONTUSAO");
        captured.clear();
        recording = true;
        // The timer runs only around the save click, so the gap and count describe the copy alone.
        pinturas.inicia();
        QElapsedTimer t;
        t.start();
        w->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
        const double copiaMs = double(t.nsecsElapsed()) / 1e6;
        pinturas.termina();
        recording = false;
        const double copiaGap = pinturas.maiorIntervaloMs;
        const int copiaPinturas = pinturas.vezes;
        prompter->records.removeFirst(); // the question
        exigeSilencio(prompter, "copy");
        const std::vector<Statement> copia = captured;
        const std::string apagaCopias =
            "DELETE FROM KORBE_PEC.HISTORICO_ANOMALIA WHERE MOTIVO_DESCLASSIFICACAO = 'CONTUSAO' "
            "AND ID_REGISTRO_ABATE IN (SELECT ID_REGISTRO_ABATE FROM KORBE_PEC.REGISTRO_ABATE "
            "WHERE ID_LOTE_ABATE = " +
            std::to_string(qint64(idLote)) + ")";
        // Removes every CONTUSAO row of the lot, the window's copies included, so the bare replay
        // inserts them into an empty place.
        db.exec(apagaCopias); // the bare run inserts the same rows again
        const double copiaNu = replay(c, copia);

        // Puts the copied row current, so the removal button acts on it.
        anomalias.locate(QStringLiteral("MOTIVO_DESCLASSIFICACAO"), QStringLiteral("CONTUSAO"));
        prompter->answers = {ui::Answer::Yes};
        captured.clear();
        recording = true;
        pinturas.inicia();
        t.restart();
        w->findChild<QToolButton*>(QStringLiteral("b_excluiAnomalia"))->click();
        const double removeMs = double(t.nsecsElapsed()) / 1e6;
        pinturas.termina();
        recording = false;
        prompter->records.removeFirst();
        exigeSilencio(prompter, "removal");
        const std::vector<Statement> remocao = captured;
        // The rows the removal took away come back (the copy's statements again), so the bare
        // removal deletes them too.
        db.exec(apagaCopias);
        // The copy's statements are sent again first, so the bare removal finds the same rows to
        // delete; only the removal's replay is timed.
        replay(c, copia);
        const double removeNu = replay(c, remocao);
        // Leaves the lot without CONTUSAO rows for the next pass.
        db.exec(apagaCopias);
        std::printf(
            "copy to %d ticked records: %.0f ms, %zu statements (%.1f per record), bare "
            "%.0f ms, ratio %.2f; the window handled its events %d times, longest gap %.0f ms\n",
            quantos, copiaMs, copia.size(), double(copia.size()) / quantos, copiaNu,
            copiaMs / copiaNu, copiaPinturas, copiaGap);
        std::printf("removal from %d ticked records: %.0f ms, %zu statements (%.1f per record), "
                    "bare %.0f ms, ratio %.2f; longest gap between its events %.0f ms\n",
                    quantos, removeMs, remocao.size(), double(remocao.size()) / quantos, removeNu,
                    removeMs / removeNu, pinturas.maiorIntervaloMs);
        {
            const slaughter::DetalheLote::MarcacaoEtiquetas marcando(w->Dados());
            // Unticks the same rows, so each pass starts with no record ticked.
            marca(registros, 1, 1 + quantos, 0);
        }
    }
    w.reset();
    return 0;
}
