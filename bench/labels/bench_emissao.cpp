// The label command over 100 ticked carcasses, sent to a network printer (a listener on the
// loopback address): classic labels (2 copies, one connection per carcass) and template labels
// (one connection per label), each against its bare floor: the statements the command sent,
// sent again through libpq with every value read, and the same bytes sent through bare sockets
// on as many connections.
//
// Usage: bench_emissao [runs]   (needs the test cluster, as the tests: PGHOST/PGPORT,
//                                KORBE_TEST_TEMPLATE, KORBE_ROLE_PASSWORD_FILE,
//                                KORBE_LOGIN_PASSWORD_FILE)
#include "BancadaDetalhe.h"
#include "support/OuvinteTcp.h"

#include "framework/TF_Mensagem7.h"
#include "platform/data/RecordSet.h"
#include "slaughter/detail/TF_ManutencaoBrincosDetalhe.h"

#include "CapturaLibpq.h"
#include "EnvioCru.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QToolButton>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace korbe;
using bench::captured;
using bench::enviaCru;
using bench::median;
using bench::recording;
using bench::replay;

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int carcacas = 100;

    test::TestDatabase db("bench_emissao");
    const std::string dia = db.exec("SELECT (DATA + 11)::text FROM KORBE_DEMO.DIA_DEMO");
    db.exec("SELECT korbe_demo.gera_dia(DATE '" + dia + "', 1, 1, 300)");
    const double idLote = bench::BancadaDetalhe::idLote(db, dia);
    db.exec("ANALYZE");

    bench::ImpressoraBancada bancadaImpressora;
    test::OuvinteTcp& impressora = bancadaImpressora.ouvinte;

    bench::BancadaDetalhe bancada(db);
    test::ScopedPrompter& prompter = bancada.prompter;
    PGconn* c = bancada.conexao;
    std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> w = bancada.abre(dia, idLote);
    data::RecordSet& registros = w->Dados().cds_Brincos();
    // The first carcasses ticked (the command's reload at the end clears the ticks).
    auto marca = [&] {
        {
            // The marking object lives only in this inner scope, so it ends after the hundredth
            // post and before the cursor goes back to record 0; every ETIQUETA post of the loop
            // happens while it exists.
            const slaughter::DetalheLote::MarcacaoEtiquetas marcando(w->Dados());
            for (int r = 0; r < carcacas; ++r) {
                registros.moveTo(r);
                registros.setFieldValue(QStringLiteral("ETIQUETA"), 1);
                registros.post();
            }
        }
        registros.moveTo(0);
    };
    // Any modal the command raises gets "COM1" chosen in its combo box and SpeedButton1 clicked,
    // and its result becomes the answer; the cast fails for a dialog of any other type.
    prompter->onModal = [](QDialog& d) {
        auto& m = dynamic_cast<framework::TF_Mensagem7&>(d);
        m.show();
        m.ComboBox1->setCurrentText(QStringLiteral("COM1"));
        m.SpeedButton1->click();
        return m.result();
    };
    // Clears both print marks on every record of the lot, so each run, and each bare replay of the
    // statements that set them, starts from records not yet printed.
    const std::string desmarca =
        "UPDATE KORBE_PEC.REGISTRO_ABATE SET IMPRIMIU = 0, SEGUNDA_VIA = 0 "
        "WHERE ID_LOTE_ABATE = " +
        std::to_string(qint64(idLote));

    // The two cases differ only in the layout number: 1 selects the classic labels and 2 the
    // template labels, both with two copies.
    struct Caso {
        const char* nome;
        int layout;
        int copias;
    };
    for (const Caso& caso : {Caso{"classic, 2 copies", 1, 2}, Caso{"template", 2, 2}}) {
        // Written for company 1 before the runs of a case, so every run of that case reads the
        // same layout and copy count.
        db.exec("UPDATE KORBE_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = " +
                std::to_string(caso.layout) + ", QUANTIDADE_ETIQUETAS = " +
                std::to_string(caso.copias) + " WHERE CODIGO_EMPRESA = 1");
        std::vector<double> ms, cru;
        size_t comandos = 0;
        int conexoes = 0;
        for (int run = 0; run <= runs; ++run) { // run 0 warms up
            db.exec(desmarca);
            marca();
            prompter->clear();
            prompter->answers = {ui::Answer::Yes};
            const int antes = int(impressora.conexoes().size());
            captured.clear();
            recording = true;
            QElapsedTimer t;
            t.start();
            w->findChild<QToolButton*>(QStringLiteral("b_Imprime"))->click();
            const double total = double(t.nsecsElapsed()) / 1e6;
            recording = false;
            if (prompter->records.size() != 1) {
                std::fprintf(stderr, "the window said: %s\n",
                             qPrintable(prompter->texts().join(QLatin1Char('|'))));
                return 1;
            }
            const auto enviados = captured;
            // Expected connections: with layout 1 one per carcass, 100; otherwise six per carcass,
            // 600.
            const int novas = caso.layout == 1 ? carcacas : carcacas * 6;
            if (!impressora.esperaConexoes(antes + novas)) {
                std::fprintf(stderr, "the printer did not receive %d connections\n", novas);
                return 1;
            }
            const QList<QByteArray> recebidas = impressora.conexoes().mid(antes);
            // The captured statements include the ones that mark records printed, so the marks are
            // cleared again before they are replayed.
            db.exec(desmarca); // the bare run marks the same records again
            // The bare floor adds two parts: replaying the captured statements through libpq, with
            // true passed to replay, and resending the received bytes over as many bare sockets.
            const double nu = replay(c, enviados, true) + enviaCru(impressora, recebidas);
            if (run > 0) {
                ms.push_back(total);
                cru.push_back(nu);
                comandos = enviados.size();
                conexoes = int(recebidas.size());
            }
        }
        std::printf("labels of %d ticked carcasses, %s (%d runs, medians): %.0f ms (%.2f ms per "
                    "carcass), %zu statements, %d connections; bare %.0f ms (%.2f ms per "
                    "carcass); ratio %.2f\n",
                    carcacas, caso.nome, runs, median(ms), median(ms) / carcacas, comandos,
                    conexoes, median(cru), median(cru) / carcacas, median(ms) / median(cru));
    }
    // The window goes before main returns, ahead of the bench objects and the application it
    // depends on.
    w.reset();
    return 0;
}
