// Locks and waits a user with a SQL client could impose on the others: table and row locks of
// users who may not write (and of a writer on rows they may not write), the work-list table
// every log-in sweeps held by another session, an idle open transaction, the administrator's
// view of blocking sessions, and the wait before every answer about the role password.
#include "ConexaoTeste.h"

#include <QElapsedTimer>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using korbe::test::ConexaoTeste;
using korbe::test::Resultado;
using korbe::test::TestDatabase;
using korbe::test::texto;

namespace {

// The tables the application role writes whole rows of: table-level UPDATE and DELETE grants,
// which let a session LOCK them. (The others it writes, DIA, the weighings and the graphics
// upload log, have column or insert grants only, which never allowed a LOCK.)
const char* const TabelasDeLinhas[] = {"korbe_pec.registro_abate", "korbe_pec.historico_anomalia",
                                       "korbe_pec.historico_anomalia_dia",
                                       "korbe_pec.registro_abate_ocorrencia"};

// Every table the application role writes, and the work list's.
const char* const TabelasEscritas[] = {"korbe_pec.registro_abate",
                                       "korbe_pec.historico_anomalia",
                                       "korbe_pec.historico_anomalia_dia",
                                       "korbe_pec.registro_abate_ocorrencia",
                                       "korbe_pec.dia",
                                       "korbe_pec.carcaca_pesagem",
                                       "korbe_pcp.arquivos_grf_impressao",
                                       "korbe.clausula_in_dados"};

const char* const ModosAcimaDeAccessShare[] = {
    "ROW SHARE",           "ROW EXCLUSIVE", "SHARE UPDATE EXCLUSIVE", "SHARE",
    "SHARE ROW EXCLUSIVE", "EXCLUSIVE",     "ACCESS EXCLUSIVE"};

// What the session `pid` holds that another session could wait for, seen by the cluster owner
// while that session's transaction is still open: every relation lock above ROW SHARE, and
// every written table whose rows cannot all be locked at once without waiting (a row lock or
// a table lock held by `pid`). "" when nothing. (ROW SHARE, which SELECT ... FOR UPDATE takes
// even when it reaches no row, holds up only EXCLUSIVE and ACCESS EXCLUSIVE locks, which no
// session of the system takes.)
std::string travasDe(const ConexaoTeste& admin, int pid) {
    std::string travas =
        admin
            .exigir("SELECT coalesce(string_agg(l.relation::regclass || ' ' || l.mode, ', '"
                    " ORDER BY l.relation::regclass::text, l.mode), '')"
                    "  FROM pg_locks l WHERE l.pid = $1 AND l.locktype = 'relation'"
                    "   AND l.mode NOT IN ('AccessShareLock', 'RowShareLock')",
                    {std::to_string(pid)})
            .valor();
    for (const std::string tabela : TabelasEscritas) {
        Resultado r =
            admin.exec("SELECT count(*) FROM (SELECT 1 FROM " + tabela + " FOR UPDATE NOWAIT) x");
        if (!r.ok)
            travas += (travas.empty() ? "" : ", ") + tabela + " travada (" + r.sqlstate + ")";
    }
    return travas;
}

// A full role enabling of `login`, in milliseconds; `r` gets its outcome.
qint64 tempoDeHabilitacao(const TestDatabase& db, const std::string& login,
                          const std::string& senha, Resultado& r) {
    QElapsedTimer relogio;
    relogio.start();
    ConexaoTeste sessao = ConexaoTeste::usuario(db, login);
    r = sessao.habilitaPapel(senha);
    return relogio.elapsed();
}

// Runs `fim` after `segundos` unless released earlier (the end of a lock the test holds, so a
// session that waits for it without a bound makes the test fail slowly instead of hanging).
class Prazo {
public:
    Prazo(int segundos, std::function<void()> fim)
        : thread_([this, segundos, fim = std::move(fim)] {
              std::unique_lock<std::mutex> trava(mutex_);
              cond_.wait_for(trava, std::chrono::seconds(segundos), [this] { return liberado_; });
              fim();
          }) {}
    ~Prazo() { libera(); }
    void libera() {
        {
            std::lock_guard<std::mutex> trava(mutex_);
            liberado_ = true;
        }
        cond_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool liberado_ = false;
    std::thread thread_;
};

} // namespace

class TstDbTravas : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> db_;

    std::string falhas(const ConexaoTeste& admin, const std::string& login) const {
        return admin
            .exigir("SELECT pg_sequence_last_value(korbe_seg.sequencia_falhas($1))", {login})
            .valor();
    }

private Q_SLOTS:
    void initTestCase() { db_ = std::make_unique<TestDatabase>("db_travas"); }
    void cleanupTestCase() { db_.reset(); }

    // Lock attempts inside an open transaction. Users who may not write take no lock another
    // session could wait for (every statement refused, 42501); a writer reaches no row of a
    // company they may not write (the statement runs and locks nothing). Checked while the
    // attacker's transaction is still open, then the server compared before and after.
    void travasRecusadas_data() {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("sqlstate"); // "" = runs, reaching no row
        for (const char* usuario : {"consulta", "semcadastro"}) {
            for (const char* tabela : TabelasDeLinhas) {
                for (const char* modo : ModosAcimaDeAccessShare) {
                    QTest::addRow("%s: LOCK %s %s", usuario, tabela, modo)
                        << QString::fromLatin1(usuario)
                        << QStringLiteral("LOCK TABLE %1 IN %2 MODE")
                               .arg(QLatin1String(tabela), QLatin1String(modo))
                        << QStringLiteral("42501");
                }
            }
            for (const char* modo : {"SHARE UPDATE EXCLUSIVE", "SHARE", "SHARE ROW EXCLUSIVE",
                                     "EXCLUSIVE", "ACCESS EXCLUSIVE"}) {
                QTest::addRow("%s: LOCK korbe.clausula_in %s", usuario, modo)
                    << QString::fromLatin1(usuario)
                    << QStringLiteral("LOCK TABLE korbe.clausula_in IN %1 MODE")
                           .arg(QLatin1String(modo))
                    << QStringLiteral("42501");
            }
            for (const char* clausula : {"UPDATE", "NO KEY UPDATE", "SHARE", "KEY SHARE"}) {
                QTest::addRow("%s: registros do dia FOR %s", usuario, clausula)
                    << QString::fromLatin1(usuario)
                    << QStringLiteral("SELECT id_registro_abate FROM korbe_pec.registro_abate"
                                      " WHERE data_abate = '{DIA}' FOR %1")
                           .arg(QLatin1String(clausula))
                    << QStringLiteral("42501");
            }
            QTest::addRow("%s: anomalias FOR UPDATE", usuario)
                << QString::fromLatin1(usuario)
                << QStringLiteral("SELECT 1 FROM korbe_pec.historico_anomalia FOR UPDATE")
                << QStringLiteral("42501");
            QTest::addRow("%s: DELETE na lista de trabalho", usuario)
                << QString::fromLatin1(usuario) << QStringLiteral("DELETE FROM korbe.clausula_in")
                << QStringLiteral("42501");
            QTest::addRow("%s: UPDATE na lista de trabalho", usuario)
                << QString::fromLatin1(usuario)
                << QStringLiteral("UPDATE korbe.clausula_in SET numero = numero")
                << QStringLiteral("42501");
        }
        // OPERADOR writes company 1 only.
        for (const char* clausula : {"UPDATE", "NO KEY UPDATE", "SHARE", "KEY SHARE"}) {
            QTest::addRow("operador: registros da empresa 2 FOR %s", clausula)
                << QStringLiteral("operador")
                << QStringLiteral("SELECT id_registro_abate FROM korbe_pec.registro_abate"
                                  " WHERE codigo_empresa = 2 FOR %1")
                       .arg(QLatin1String(clausula))
                << QString();
        }
        QTest::newRow("operador: anomalias da empresa 2 FOR UPDATE")
            << QStringLiteral("operador")
            << QStringLiteral("SELECT 1 FROM korbe_pec.historico_anomalia h"
                              " JOIN korbe_pec.registro_abate r USING (id_registro_abate)"
                              " WHERE r.codigo_empresa = 2 FOR UPDATE OF h")
            << QString();
        QTest::newRow("operador: DIAs da empresa 2 FOR UPDATE")
            << QStringLiteral("operador")
            << QStringLiteral("SELECT 1 FROM korbe_pec.dia d WHERE d.id_dia IN (SELECT"
                              " r.id_dia FROM korbe_pec.registro_abate r WHERE r.codigo_empresa"
                              " = 2) FOR UPDATE")
            << QString();
        QTest::newRow("operador: pesagens da empresa 2 FOR UPDATE")
            << QStringLiteral("operador")
            << QStringLiteral("SELECT 1 FROM korbe_pec.carcaca_pesagem WHERE codigo_empresa = 2"
                              " FOR UPDATE")
            << QString();
        QTest::newRow("operador: LOCK korbe.clausula_in")
            << QStringLiteral("operador")
            << QStringLiteral("LOCK TABLE korbe.clausula_in IN ACCESS EXCLUSIVE MODE")
            << QStringLiteral("42501");
    }
    void travasRecusadas() {
        QFETCH(QString, usuario);
        QFETCH(QString, comando);
        QFETCH(QString, sqlstate);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste sessao = korbe::test::sessaoHabilitada(*db_, usuario.toStdString());
        comando.replace(QStringLiteral("{DIA}"), texto(korbe::test::diaDemo(admin, 0)));
        const std::string antes = korbe::test::instantaneo(admin);
        sessao.exigir("BEGIN");
        Resultado r = sessao.exec(comando.toStdString());
        if (sqlstate.isEmpty()) {
            QVERIFY2(r.ok, r.mensagem.c_str());
            QCOMPARE(r.linhas.size(), std::size_t(0));
        } else {
            QVERIFY2(!r.ok, qPrintable(comando));
            QCOMPARE(texto(r.sqlstate), sqlstate);
        }
        QCOMPARE(texto(travasDe(admin, sessao.pid())), QString());
        sessao.exigir("ROLLBACK");
        QCOMPARE(texto(korbe::test::instantaneo(admin)), texto(antes));
    }

    // The cluster owner holds the work-list table (or the rows of a dead session in it) while a
    // user logs in: the enabling does not wait for it. Before, it waited until the lock ended
    // (here after 8 s).
    void logInComListaDeTrabalhoTravada_data() {
        QTest::addColumn<QString>("trava");
        QTest::newRow("tabela inteira")
            << QStringLiteral("LOCK TABLE korbe.clausula_in_dados IN ACCESS EXCLUSIVE MODE");
        QTest::newRow("linhas de sessão morta") << QStringLiteral(
            "SELECT 1 FROM korbe.clausula_in_dados WHERE numero = 999 FOR UPDATE");
    }
    void logInComListaDeTrabalhoTravada() {
        QFETCH(QString, trava);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        admin.exigir("INSERT INTO korbe.clausula_in_dados (pid, inicio_sessao, chave, numero)"
                     " VALUES (0, now() - interval '1 hour', 10, 999)");
        ConexaoTeste dono = ConexaoTeste::administrador(*db_);
        dono.exigir("BEGIN");
        dono.exigir(trava.toStdString());
        Prazo prazo(8, [&dono] { dono.exec("ROLLBACK"); });
        Resultado r;
        const qint64 ms = tempoDeHabilitacao(*db_, "supervisor", TestDatabase::rolePassword(), r);
        prazo.libera();
        QVERIFY2(r.ok, r.mensagem.c_str());
        QVERIFY2(ms < 3000, qPrintable(QString::number(ms)));
        // the dead session's row is swept by a later log-in, once nobody holds it
        QVERIFY(korbe::test::sessaoHabilitada(*db_, "operador").pid() > 0);
        QCOMPARE(texto(admin
                           .exigir("SELECT count(*) FROM korbe.clausula_in_dados"
                                   " WHERE numero = 999")
                           .valor()),
                 QString("0"));
    }

    // Every session starts with a bounded lock wait, and a transaction left idle is ended by the
    // server (the timeout shortened here to 1 s for the test database).
    void esperasLimitadasDoBanco() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        QCOMPARE(texto(ConexaoTeste::usuario(*db_, "consulta").exigir("SHOW lock_timeout").valor()),
                 QString("10s"));
        admin.exigir("SELECT korbe.configura_banco(p_transacao_ociosa => '1s')");
        ConexaoTeste sessao = korbe::test::sessaoHabilitada(*db_, "operador");
        sessao.exigir("BEGIN");
        sessao.exigir("SELECT id_registro_abate FROM korbe_pec.registro_abate"
                      " WHERE codigo_empresa = 1 LIMIT 1 FOR UPDATE");
        QTest::qWait(2000);
        Resultado depois = sessao.exec("SELECT 1");
        admin.exigir("SELECT korbe.configura_banco()");
        QVERIFY(!depois.ok);
        QCOMPARE(texto(admin
                           .exigir("SELECT count(*) FROM pg_stat_activity WHERE pid = $1",
                                   {std::to_string(sessao.pid())})
                           .valor()),
                 QString("0"));
    }

    // A writer holding a row another session waits for shows in the administrator's view of
    // blocking sessions, and the administrator's routine ends it, freeing the other; a session
    // that blocks nobody is left alone; neither is within a user's reach.
    void sessoesBloqueadoras() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste bloqueia = korbe::test::sessaoHabilitada(*db_, "operador");
        ConexaoTeste espera = korbe::test::sessaoHabilitada(*db_, "supervisor");
        for (const char* sql : {"SELECT * FROM korbe_seg.sessoes_bloqueio",
                                "SELECT korbe_seg.encerra_sessao_bloqueio(1)"}) {
            Resultado r = espera.exec(sql);
            QVERIFY2(!r.ok, sql);
            QCOMPARE(texto(r.sqlstate), QString("42501"));
        }
        const std::string registro =
            admin
                .exigir("SELECT min(id_registro_abate) FROM korbe_pec.registro_abate"
                        " WHERE codigo_empresa = 1")
                .valor();
        bloqueia.exigir("BEGIN");
        bloqueia.exigir("UPDATE korbe_pec.registro_abate SET cracha = cracha"
                        " WHERE id_registro_abate = $1",
                        {registro});
        espera.exigir("SET lock_timeout = '20s'");
        const std::string pidBloqueia = std::to_string(bloqueia.pid());
        const std::string pidEspera = std::to_string(espera.pid());
        const std::string pids = pidBloqueia + "," + pidEspera;
        Resultado esperou;
        std::thread outra([&] {
            esperou = espera.exec("UPDATE korbe_pec.registro_abate SET cracha = cracha"
                                  " WHERE id_registro_abate = $1",
                                  {registro});
        });
        Resultado linha;
        for (int i = 0; i < 100 && linha.linhas.empty(); ++i) {
            QTest::qWait(50);
            linha = admin.exigir("SELECT login_bloqueador, estado_bloqueador, login_bloqueado,"
                                 " transacao_bloqueador_desde IS NOT NULL, espera_desde IS NOT NULL"
                                 "  FROM korbe_seg.sessoes_bloqueio"
                                 " WHERE pid_bloqueador || ',' || pid_bloqueado = $1",
                                 {pids});
        }
        QCOMPARE(texto(linha.valor(0, 0) + " " + linha.valor(0, 1) + " " + linha.valor(0, 2) + " " +
                       linha.valor(0, 3) + " " + linha.valor(0, 4)),
                 QString("operador idle in transaction supervisor t t"));
        // the waiting session blocks nobody: left alone
        QCOMPARE(
            texto(
                admin.exigir("SELECT korbe_seg.encerra_sessao_bloqueio($1)", {pidEspera}).valor()),
            QString("f"));
        QCOMPARE(texto(admin.exigir("SELECT korbe_seg.encerra_sessao_bloqueio($1)", {pidBloqueia})
                           .valor()),
                 QString("t"));
        outra.join();
        QVERIFY2(esperou.ok, esperou.mensagem.c_str());
        QVERIFY(!bloqueia.exec("SELECT 1").ok);
        QVERIFY(espera.exec("SELECT 1").ok);
    }

    // The wait for a login's refused role passwords comes before any answer, right or wrong, so
    // a client that stops waiting learns nothing; it slows that login only.
    void esperaAntesDeQualquerResposta() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const std::string senha = TestDatabase::rolePassword();
        Resultado r;
        korbe::test::sessaoHabilitada(*db_, "operador");
        korbe::test::sessaoHabilitada(*db_, "supervisor");
        for (int n = 0; n < 3; ++n)
            tempoDeHabilitacao(*db_, "operador", "senha-errada", r);
        QCOMPARE(texto(falhas(admin, "operador")), QString("3"));

        // another login is not slowed, neither its right nor its wrong answer
        qint64 ms = tempoDeHabilitacao(*db_, "supervisor", "senha-errada", r);
        QCOMPARE(texto(r.sqlstate), QString("28P01"));
        QVERIFY2(ms < 400, qPrintable(QString::number(ms)));
        // (its own first refusal counted: 0.2 s)
        ms = tempoDeHabilitacao(*db_, "supervisor", senha, r);
        QVERIFY2(r.ok, r.mensagem.c_str());
        QVERIFY2(ms < 550, qPrintable(QString::number(ms)));

        // a client giving up after 100 ms gets the same answer for either password
        for (const std::string& tentativa : {senha, std::string("senha-errada")}) {
            ConexaoTeste sessao = ConexaoTeste::usuario(*db_, "operador");
            sessao.exigir("SET statement_timeout = 100");
            r = sessao.habilitaPapel(tentativa);
            QCOMPARE(texto(r.sqlstate), QString("57014"));
        }
        QCOMPARE(texto(falhas(admin, "operador")), QString("3"));

        // 3 refusals: 0.6 s before the wrong answer and before the right one
        ms = tempoDeHabilitacao(*db_, "operador", "senha-errada", r);
        QCOMPARE(texto(r.sqlstate), QString("28P01"));
        QVERIFY2(ms >= 580, qPrintable(QString::number(ms)));
        QCOMPARE(texto(falhas(admin, "operador")), QString("4"));
        admin.exigir("SELECT setval(korbe_seg.sequencia_falhas('operador'), 3)");
        ms = tempoDeHabilitacao(*db_, "operador", senha, r);
        QVERIFY2(r.ok, r.mensagem.c_str());
        QVERIFY2(ms >= 580, qPrintable(QString::number(ms)));
        // the right one starts the count again
        QCOMPARE(texto(falhas(admin, "operador")), QString("0"));
        ms = tempoDeHabilitacao(*db_, "operador", senha, r);
        QVERIFY2(ms < 400, qPrintable(QString::number(ms)));
    }
};

QTEST_GUILESS_MAIN(TstDbTravas)
#include "tst_db_travas.moc"
