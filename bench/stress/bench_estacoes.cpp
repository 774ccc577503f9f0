// Eight workstations on one slaughter day: each a process of its own with the module's windows
// and rules (offscreen, questions answered by a scripted prompter) and its own connection,
// logged in as a demo user, running for a fixed time the commands of the lot detail window
// (destinations, ages, DIA documents, anomalies and quality occurrences one by one and over the
// ticked records, deletions, sequence moves, labels to a network printer) while one of them
// also renumbers the day and undoes it from the lot list. Afterwards the day is checked in SQL
// and the commands per second, the refusals and the failures are reported.
//
// Usage: bench_estacoes [seconds [stations]]   (needs the test cluster, as the tests: PGHOST/
//        PGPORT, KORBE_TEST_TEMPLATE, KORBE_ROLE_PASSWORD_FILE, KORBE_LOGIN_PASSWORD_FILE)
// A station runs as: bench_estacoes --estacao N SERVER DAY SECONDS
#include "BancadaDetalhe.h"
#include "ConferenciaDia.h"
#include "EstacaoTrabalho.h"

#include "support/OuvinteTcp.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace korbe;

int estacao(int numero, const std::string& servidor, const QDate& dia, int segundos) {
    // Even stations are the supervisor (who may move sequences), odd ones the operator (who may
    // not: the buttons are hidden); station 0 also renumbers the day.
    const QString usuario =
        numero % 2 == 0 ? QStringLiteral("supervisor") : QStringLiteral("operador");
    bench::EstacaoTrabalho e(numero, servidor, usuario, dia, numero == 0,
                             7919u * unsigned(numero + 1));
    e.roda(segundos);
    e.relata(stdout);
    return 0;
}

struct Soma {
    long feitas = 0, recusadas = 0, falhas = 0;
    double ms = 0;
};

int coordena(int segundos, int estacoes) {
    test::TestDatabase db("bench_estacoes");
    const std::string dia = db.exec("SELECT (DATA + 20)::text FROM KORBE_DEMO.DIA_DEMO");
    bench::ConferenciaDia conferencia(db, dia);
    conferencia.preparaDia();

    // The stations inherit the port table and the station name.
    bench::ImpressoraBancada bancadaImpressora;
    test::OuvinteTcp& impressora = bancadaImpressora.ouvinte;
    qputenv("QT_LOGGING_RULES", "korbe.data.debug=false;qt.qpa.*=false");

    std::vector<std::unique_ptr<QProcess>> processos;
    QElapsedTimer relogio;
    relogio.start();
    for (int n = 0; n < estacoes; ++n) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--estacao"), QString::number(n),
                  QString::fromStdString(db.serverConninfo()), QString::fromStdString(dia),
                  QString::number(segundos)});
        processos.push_back(std::move(p));
    }
    std::map<std::string, Soma> porTipo;
    std::map<std::string, long> recusas, falhas;
    int saidasRuins = 0;
    double duracao = 0;
    for (auto& p : processos) {
        p->waitForFinished(-1);
        duracao = double(relogio.elapsed()) / 1000;
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            ++saidasRuins;
        const QList<QByteArray> linhas = p->readAllStandardOutput().split('\n');
        static const QRegularExpression conta(
            QStringLiteral("^CONTA (\\d+) (\\d+) (\\d+) ([0-9.]+) (.+)$"));
        static const QRegularExpression mensagem(QStringLiteral("^(RECUSA|FALHA) (\\d+) (.+)$"));
        for (const QByteArray& l : linhas) {
            const QString linha = QString::fromUtf8(l);
            if (auto m = conta.match(linha); m.hasMatch()) {
                Soma& s = porTipo[m.captured(5).toStdString()];
                s.feitas += m.captured(1).toLong();
                s.recusadas += m.captured(2).toLong();
                s.falhas += m.captured(3).toLong();
                s.ms += m.captured(4).toDouble();
            } else if (auto m2 = mensagem.match(linha); m2.hasMatch()) {
                auto& alvo = m2.captured(1) == QLatin1String("RECUSA") ? recusas : falhas;
                alvo[m2.captured(3).toStdString()] += m2.captured(2).toLong();
            }
        }
    }
    impressora.esperaConexoes(0);

    std::printf("%d workstations, %d s each, %.1f s in all (processes started to last ended)\n",
                estacoes, segundos, duracao);
    std::printf("  %-32s %8s %8s %8s %8s %10s\n", "command", "done", "refused", "failed", "per s",
                "ms each");
    Soma total;
    for (const auto& [tipo, s] : porTipo) {
        const long n = s.feitas + s.recusadas + s.falhas;
        std::printf("  %-32s %8ld %8ld %8ld %8.1f %10.1f\n", tipo.c_str(), s.feitas, s.recusadas,
                    s.falhas, double(n) / segundos, n ? s.ms / double(n) : 0.0);
        total.feitas += s.feitas;
        total.recusadas += s.recusadas;
        total.falhas += s.falhas;
    }
    const long n = total.feitas + total.recusadas + total.falhas;
    std::printf("  %-32s %8ld %8ld %8ld %8.1f\n", "total", total.feitas, total.recusadas,
                total.falhas, double(n) / segundos);
    std::printf("refusals (the system's messages, expected):\n");
    for (const auto& [texto, k] : recusas)
        std::printf("  %6ld  %s\n", k, texto.c_str());
    std::printf("failures:\n");
    for (const auto& [texto, k] : falhas)
        std::printf("  %6ld  %s\n", k, texto.c_str());
    if (saidasRuins)
        std::printf("  %d workstation processes did not end normally\n", saidasRuins);

    const int inconsistencias = conferencia.confere(impressora.conexoes(), stdout);
    return inconsistencias == 0 && total.falhas == 0 && saidasRuins == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc == 6 && std::string(argv[1]) == "--estacao")
        return estacao(std::atoi(argv[2]), argv[3],
                       QDate::fromString(QString::fromLocal8Bit(argv[4]), Qt::ISODate),
                       std::atoi(argv[5]));
    const int segundos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int estacoes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
    return coordena(segundos, estacoes);
}
