// A full slaughter day of 50 lots x 3,000 records (150,000): the lot list opened and searched on
// the day, the detail window opened on the largest lot, the whole day renumbered and undone
// from the lot list, and the label command over 500 ticked carcasses; each against the same
// statements sent bare through libpq (and, for the labels, the same bytes sent through bare
// sockets).
//
// Usage: bench_dia [runs]   (needs the test cluster, as the tests: PGHOST/PGPORT,
//                            KORBE_TEST_TEMPLATE, KORBE_ROLE_PASSWORD_FILE,
//                            KORBE_LOGIN_PASSWORD_FILE)
#include "BancadaDetalhe.h"
#include "support/OuvinteTcp.h"

#include "framework/TF_Mensagem7.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LookupComboBox.h"
#include "slaughter/detail/TF_ManutencaoBrincosDetalhe.h"
#include "slaughter/lots/FabricaListaLotes.h"
#include "slaughter/lots/TF_ManutencaoBrincos.h"

#include "CapturaLibpq.h"
#include "EnvioCru.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QToolButton>

#include <cstdio>
#include <functional>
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

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs a step `runs` times (after one to warm up) while capturing its statements, sends them
// again bare after each run (`antesDoCru` first), and prints the medians and the ratio.
void mede(const char* nome, int runs, PGconn* c, const std::function<void()>& passo,
          const std::function<void()>& antesDoCru = {}, bool leValores = true) {
    std::vector<double> modulo, cru;
    size_t comandos = 0;
    for (int run = 0; run <= runs; ++run) {
        captured.clear();
        recording = true;
        QElapsedTimer t;
        t.start();
        passo();
        const double m = ms(t);
        recording = false;
        const std::vector<Statement> enviados = captured;
        if (antesDoCru)
            antesDoCru();
        const double nu = replay(c, enviados, leValores);
        if (run > 0) {
            modulo.push_back(m);
            cru.push_back(nu);
            comandos = enviados.size();
        }
    }
    std::printf("%-46s %9.1f ms  %4zu statements  bare %9.1f ms  ratio %.2f\n", nome,
                median(modulo), comandos, median(cru), median(modulo) / median(cru));
}

void exige(bool condicao, test::ScriptedPrompter& p, const char* o_que) {
    if (condicao)
        return;
    std::fprintf(stderr, "%s: %s\n", o_que, qPrintable(p.texts().join(QLatin1Char('|'))));
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    test::TestDatabase db("bench_dia");
    const std::string dia = db.exec("SELECT (DATA + 30)::text FROM KORBE_DEMO.DIA_DEMO");
    const QDate data = QDate::fromString(QString::fromStdString(dia), Qt::ISODate);
    {
        QElapsedTimer t;
        t.start();
        const std::string n =
            db.exec("SELECT korbe_demo.gera_dia(DATE '" + dia + "', 1, 50, 3000)");
        db.exec("ANALYZE");
        std::printf("day of %s records in 50 lots generated in %.1f s\n", n.c_str(), ms(t) / 1000);
    }
    // Lots slaughtered in the reverse of their order, so renumbering the day moves every record.
    db.exec("UPDATE KORBE_PEC.LOTE_ABATE SET SEQUENCIA = 51 - SEQUENCIA WHERE DATA = DATE '" + dia +
            "'");

    bench::ImpressoraBancada bancadaImpressora;
    test::OuvinteTcp& impressora = bancadaImpressora.ouvinte;

    bench::BancadaDetalhe bancada(db);
    test::ScriptedPrompter& p = *bancada.prompter;
    PGconn* c = bancada.conexao;

    // The lot list: opened (on the workstation's today), then searched on the day.
    std::unique_ptr<slaughter::TF_ManutencaoBrincos> lista;
    mede("lot list opened", runs, c, [&] {
        lista.reset();
        std::unique_ptr<QDialog> criada = slaughter::criaJanelaListaLotes();
        lista.reset(qobject_cast<slaughter::TF_ManutencaoBrincos*>(criada.release()));
        lista->show();
        QCoreApplication::processEvents();
    });
    p.clear();
    mede("lot list searched on the day (50 lots)", runs, c, [&] {
        lista->findChild<ui::LookupComboBox*>(QStringLiteral("DBLookupComboBoxEmpresa"))
            ->setKeyValue(1);
        lista->findChild<ui::DateEdit*>(QStringLiteral("cxDateEditDataAbate"))->setDate(data);
        lista->B_Localiza->click();
        QCoreApplication::processEvents();
    });
    exige(lista->Main_CDS->recordCount() == 50 && p.records.isEmpty(), p, "the lot list");

    // The detail window on the largest lot.
    const double maior = std::stod(db.exec(
        "SELECT R.ID_LOTE_ABATE FROM KORBE_PEC.REGISTRO_ABATE R WHERE R.DATA_ABATE = DATE '" + dia +
        "' GROUP BY R.ID_LOTE_ABATE ORDER BY count(*) DESC, 1 LIMIT 1"));
    std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> w;
    bancada.posiciona(dia, maior);
    mede("detail window opened on the largest lot", runs, c, [&] {
        w.reset();
        w = bancada.abreJanela(maior);
    });
    exige(w->Dados().cds_Brincos().recordCount() == 3000 && p.records.isEmpty(), p,
          "the detail window");
    w.reset();

    // Renumbering the whole day and undoing it: the command's statement runs on the server; the
    // bare floor is the same CALL through PQexecParams.
    auto comando = [&](QToolButton* botao, const char* sucesso) {
        return [&p, &lista, botao, sucesso] {
            lista->B_Localiza->click(); // the undo is offered after a search that finds a run
            p.clear();
            p.answers = {ui::Answer::Yes};
            botao->click();
            exige(p.records.size() == 2 && p.records.last().text == QString::fromUtf8(sucesso), p,
                  "renumbering");
        };
    };
    // Each is measured on the day as the other leaves it: the bare run is undone (or redone)
    // bare before the next module run.
    {
        std::vector<double> reorganiza, desfaz, reorganizaCru, desfazCru;
        const std::string callR =
            "CALL PKG_REGISTRO_ABATE.REORGANIZA_SEQUENCIA(DATE '" + dia + "', 1)";
        const std::string callD =
            "CALL PKG_REGISTRO_ABATE.DESFAZER_REORGANIZACAO_SEQ(DATE '" + dia + "', 1)";
        auto cru = [c](const std::string& sql) {
            QElapsedTimer t;
            t.start();
            PGresult* r = PQexecParams(c, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok) {
                std::fprintf(stderr, "%s: %s\n", sql.c_str(), PQerrorMessage(c));
                std::exit(1);
            }
            return ms(t);
        };
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer t;
            lista->B_Localiza->click();
            t.start();
            comando(lista->findChild<QToolButton*>(QStringLiteral("b_Reorganizar")),
                    "Sequência organizada com sucesso!")();
            reorganiza.push_back(ms(t));
            lista->B_Localiza->click();
            t.restart();
            comando(lista->findChild<QToolButton*>(QStringLiteral("b_DesfazerReorganizacao")),
                    "Reorganização desfeita com Sucesso!")();
            desfaz.push_back(ms(t));
            reorganizaCru.push_back(cru(callR));
            desfazCru.push_back(cru(callD));
        }
        const std::string registros = db.exec(
            "SELECT count(*) FROM KORBE_PEC.REGISTRO_ABATE WHERE DATA_ABATE = DATE '" + dia + "'");
        std::printf("%-46s %9.1f ms  (%s records)     bare %9.1f ms  ratio %.2f\n",
                    "whole day renumbered from the lot list", median(reorganiza), registros.c_str(),
                    median(reorganizaCru), median(reorganiza) / median(reorganizaCru));
        std::printf("%-46s %9.1f ms                        bare %9.1f ms  ratio %.2f\n",
                    "renumbering undone from the lot list", median(desfaz), median(desfazCru),
                    median(desfaz) / median(desfazCru));
    }

    // The label command over 500 ticked carcasses of the largest lot, to a network printer.
    const int carcacas = 500;
    w = bancada.abreJanela(maior);
    data::RecordSet& registros = w->Dados().cds_Brincos();
    p.onModal = [](QDialog& d) {
        auto& m = dynamic_cast<framework::TF_Mensagem7&>(d);
        m.show();
        m.ComboBox1->setCurrentText(QStringLiteral("COM1"));
        m.SpeedButton1->click();
        return m.result();
    };
    const std::string desmarca =
        "UPDATE KORBE_PEC.REGISTRO_ABATE SET IMPRIMIU = 0, SEGUNDA_VIA = 0 WHERE ID_LOTE_ABATE = " +
        std::to_string(qint64(maior));
    std::vector<double> modulo, cru;
    size_t comandos = 0;
    int conexoes = 0;
    for (int run = 0; run <= runs; ++run) {
        db.exec(desmarca);
        {
            const slaughter::DetalheLote::MarcacaoEtiquetas marcando(w->Dados());
            for (int r = 0; r < carcacas; ++r) {
                registros.moveTo(r);
                registros.setFieldValue(QStringLiteral("ETIQUETA"), 1);
                registros.post();
            }
        }
        registros.moveTo(0);
        p.clear();
        p.answers = {ui::Answer::Yes};
        const int antes = int(impressora.conexoes().size());
        captured.clear();
        recording = true;
        QElapsedTimer t;
        t.start();
        w->findChild<QToolButton*>(QStringLiteral("b_Imprime"))->click();
        const double m = ms(t);
        recording = false;
        exige(p.records.size() == 1, p, "the label run");
        const std::vector<Statement> enviados = captured;
        const int novas = int(impressora.conexoes().size()) - antes;
        impressora.esperaConexoes(antes + novas);
        const QList<QByteArray> recebidas = impressora.conexoes().mid(antes);
        db.exec(desmarca);
        const double nu = replay(c, enviados, true) + bench::enviaCru(impressora, recebidas);
        if (run > 0) {
            modulo.push_back(m);
            cru.push_back(nu);
            comandos = enviados.size();
            conexoes = int(recebidas.size());
        }
    }
    std::printf("%-46s %9.1f ms  %4zu statements  bare %9.1f ms  ratio %.2f  (%d labels, "
                "%.2f ms per carcass)\n",
                "label run of 500 ticked carcasses", median(modulo), comandos, median(cru),
                median(modulo) / median(cru), conexoes, median(modulo) / carcacas);
    w.reset();
    lista.reset();
    return 0;
}
