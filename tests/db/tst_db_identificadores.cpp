// Keys and the day's numbering are the server's: a user with a SQL client and the role password
// can neither draw keys from the sequences, nor insert a row with a key the server did not hand
// to the session (a future key would make another station's save fail later), nor give a new
// record a slaughter number past the next of its day (the last possible number would end the
// day's numbering). Each refusal leaves the server as it was.
#include "ConexaoTeste.h"

#include <QtTest>

#include <future>
#include <memory>

using korbe::test::ConexaoTeste;
using korbe::test::Resultado;
using korbe::test::TestDatabase;
using korbe::test::texto;

class TstDbIdentificadores : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> db_;
    std::string dia_;

    // A record of company 1's open lot of the demo day: the model of the inserted ones.
    static constexpr const char* ModeloSql =
        "SELECT id_lote_abate, codigo_empresa, data_abate FROM korbe_pec.registro_abate"
        " WHERE codigo_empresa = 1 AND data_abate = $1::date ORDER BY sequencia_abate DESC"
        " LIMIT 1";

    // Inserts a record of company 1 on the demo day with the given key and sequence ("" leaves
    // the column out), as the session's user.
    Resultado incluiRegistro(const ConexaoTeste& c, const std::string& id,
                             const std::string& sequencia) const {
        std::string colunas = "id_lote_abate, codigo_empresa, data_abate, cracha, manual, sexo";
        std::string valores = "m.id_lote_abate, m.codigo_empresa, m.data_abate, '9999/9', 1, 'M'";
        if (!id.empty()) {
            colunas += ", id_registro_abate";
            valores += ", " + id;
        }
        if (!sequencia.empty()) {
            colunas += ", sequencia_abate";
            valores += ", " + sequencia;
        }
        return c.exec("INSERT INTO korbe_pec.registro_abate (" + colunas + ") SELECT " + valores +
                          " FROM (" + ModeloSql +
                          ") m RETURNING id_registro_abate, sequencia_abate",
                      {dia_});
    }

    std::string proximaDoDia(const ConexaoTeste& admin) const {
        return admin
            .exigir("SELECT max(sequencia_abate) + 1 FROM korbe_pec.registro_abate"
                    " WHERE codigo_empresa = 1 AND data_abate = $1::date",
                    {dia_})
            .valor();
    }

private Q_SLOTS:
    void initTestCase() {
        db_ = std::make_unique<TestDatabase>("db_identificadores");
        dia_ = korbe::test::diaDemo(ConexaoTeste::administrador(*db_), 0);
    }
    void cleanupTestCase() { db_.reset(); }

    // Attacks on the keys and the numbering, each refused with the server as it was.
    void ataques_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sqlstate");
        for (const char* seq :
             {"korbe_pec.sq_registro_abate", "korbe_pec.sq_historico_anomalia",
              "korbe_pec.sq_registro_abate_ocorrencia", "korbe_pec.sq_gta", "korbe_pec.sq_dia",
              "korbe_pcp.sq_arquivos_grf_impressao", "korbe_rh.sq_funcionario"})
            QTest::addRow("nextval %s", seq)
                << "operador" << QStringLiteral("SELECT nextval('%1')").arg(seq) << "42501";
        QTest::newRow("setval") << "supervisor"
                                << "SELECT setval('korbe_pec.sq_registro_abate', 9999999)"
                                << "42501";
        QTest::newRow("outra sequência pela rotina de chaves")
            << "operador"
            << "SELECT korbe.proximo_valor('korbe_pec.sq_dia')"
            << "42501";
        QTest::newRow("leitor pede uma chave")
            << "consulta"
            << "SELECT korbe.proximo_valor('korbe_pec.sq_registro_abate')"
            << "42501";
        QTest::newRow("sem cadastro pede uma chave")
            << "semcadastro"
            << "SELECT korbe.proximo_valor('korbe_pec.sq_historico_anomalia')"
            << "42501";
        QTest::newRow("chave futura de registro") << "operador"
                                                  << "{INCLUI:{FUTURA}:{PROXIMA}}"
                                                  << "42501";
        QTest::newRow("chave futura de anomalia")
            << "operador"
            << "INSERT INTO korbe_pec.historico_anomalia (id_historico_anomalia,"
               " id_registro_abate, motivo_desclassificacao, ponto_controle, banda, manual)"
               " SELECT 9000000, id_registro_abate, 'HEMATOMA', 'CAL', 'AB', 1"
               " FROM korbe_pec.registro_abate WHERE codigo_empresa = 1 LIMIT 1"
            << "42501";
        QTest::newRow("chave de anomalia mudada para a frente")
            << "operador"
            << "UPDATE korbe_pec.historico_anomalia SET id_historico_anomalia = 9000000"
               " WHERE id_historico_anomalia = (SELECT min(h.id_historico_anomalia)"
               " FROM korbe_pec.historico_anomalia h JOIN korbe_pec.registro_abate r"
               " USING (id_registro_abate) WHERE r.codigo_empresa = 1)"
            << "42501";
        QTest::newRow("chave de ocorrência mudada para a frente")
            << "supervisor"
            << "UPDATE korbe_pec.registro_abate_ocorrencia SET id_registro_abate_ocorrencia ="
               " 9000000 WHERE id_registro_abate_ocorrencia = (SELECT"
               " min(id_registro_abate_ocorrencia) FROM korbe_pec.registro_abate_ocorrencia)"
            << "42501";
        QTest::newRow("chave de anomalia do documento mudada para a frente")
            << "supervisor"
            << "UPDATE korbe_pec.historico_anomalia_dia SET id_historico_anomalia_dia = 9000000"
               " WHERE id_historico_anomalia_dia = (SELECT min(id_historico_anomalia_dia)"
               " FROM korbe_pec.historico_anomalia_dia)"
            << "42501";
        QTest::newRow("última sequência do dia") << "operador"
                                                 << "{INCLUI::999999}"
                                                 << "23514";
        QTest::newRow("sequência depois da próxima") << "operador"
                                                     << "{INCLUI::{PROXIMA} + 1}"
                                                     << "23514";
        QTest::newRow("sequência já passada") << "operador"
                                              << "{INCLUI::1}"
                                              << "23514";
        QTest::newRow("rotina da chave fora do gatilho")
            << "operador"
            << "SELECT korbe_pec.id_da_insercao('korbe_pec.registro_abate', NULL, false)"
            << "42501";
        QTest::newRow("rotina da sequência fora do gatilho")
            << "supervisor"
            << "SELECT korbe_pec.proxima_sequencia_nova(CURRENT_DATE, 1) FROM "
               "generate_series(1, 1)"
            << "42501";
    }
    void ataques() {
        QFETCH(QString, login);
        QFETCH(QString, sql);
        QFETCH(QString, sqlstate);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste c = korbe::test::sessaoHabilitada(*db_, login.toStdString());
        const std::string antes = korbe::test::instantaneo(admin);
        Resultado r;
        if (sql.startsWith("{INCLUI:")) {
            // {INCLUI:key:sequence}: a record inserted with that key (a key handed to this
            // session when empty, {FUTURA} one the sequence has not reached) and sequence
            // ({PROXIMA}: the next of the day).
            const QStringList partes = sql.mid(8, sql.size() - 9).split(':');
            std::string id = partes[0].toStdString();
            if (id == "{FUTURA}")
                id = admin.exigir("SELECT last_value + 100 FROM korbe_pec.sq_registro_abate")
                         .valor();
            if (id.empty())
                id = c.exigir("SELECT korbe.proximo_valor('korbe_pec.sq_registro_abate')").valor();
            QString sequencia = partes.value(1);
            sequencia.replace("{PROXIMA}", texto(proximaDoDia(admin)));
            const std::string depoisDaChave = korbe::test::instantaneo(admin);
            r = incluiRegistro(c, id, sequencia.toStdString());
            QVERIFY2(!r.ok, r.valor().c_str());
            QCOMPARE(texto(korbe::test::instantaneo(admin)), texto(depoisDaChave));
        } else {
            r = c.exec(sql.toStdString());
            QVERIFY2(!r.ok, r.valor().c_str());
            QCOMPARE(texto(korbe::test::instantaneo(admin)), texto(antes));
        }
        QCOMPARE(texto(r.sqlstate), sqlstate);
    }

    // The window's way works: a key handed to the session and the next number of the day; the
    // key is used up by the insert; a row without key or number gets the server's next ones.
    void comoAJanelaInclui() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste c = korbe::test::sessaoHabilitada(*db_, "operador");
        const std::string id =
            c.exigir("SELECT korbe.proximo_valor('KORBE_PEC.SQ_REGISTRO_ABATE')").valor();
        const std::string proxima = proximaDoDia(admin);
        Resultado r = incluiRegistro(c, id, proxima);
        QVERIFY2(r.ok, r.mensagem.c_str());
        QCOMPARE(texto(r.valor(0, 0)), texto(id));
        QCOMPARE(texto(r.valor(0, 1)), texto(proxima));

        // used up: the same key again is refused
        r = incluiRegistro(c, id, proximaDoDia(admin));
        QCOMPARE(texto(r.sqlstate), QString("42501"));
        QCOMPARE(texto(r.mensagem),
                 QString("Identificador %1 não foi entregue pelo servidor ao usuário OPERADOR "
                         "(korbe_pec.registro_abate)")
                     .arg(texto(id)));

        // another user's key is not this user's
        ConexaoTeste outra = korbe::test::sessaoHabilitada(*db_, "supervisor");
        const std::string alheia =
            outra.exigir("SELECT korbe.proximo_valor('korbe_pec.sq_registro_abate')").valor();
        r = incluiRegistro(c, alheia, proximaDoDia(admin));
        QCOMPARE(texto(r.sqlstate), QString("42501"));
        r = incluiRegistro(outra, alheia, proximaDoDia(admin));
        QVERIFY2(r.ok, r.mensagem.c_str());

        // without key and number
        const std::string esperada = proximaDoDia(admin);
        r = incluiRegistro(c, "", "");
        QVERIFY2(r.ok, r.mensagem.c_str());
        QCOMPARE(texto(r.valor(0, 1)), texto(esperada));
        QVERIFY(std::stod(r.valor(0, 0)) > std::stod(alheia));

        // the anomaly statement of the windows inserts without key
        r = c.exec("INSERT INTO korbe_pec.historico_anomalia (id_registro_abate,"
                   " motivo_desclassificacao, ponto_controle, banda, manual)"
                   " VALUES ($1, 'HEMATOMA', 'CAL', 'AB', 1) RETURNING id_historico_anomalia",
                   {r.valor(0, 0)});
        QVERIFY2(r.ok, r.mensagem.c_str());
        QVERIFY(!r.nulo());
    }

    // Keys handed out and not used are bounded per login: past the limit the server refuses,
    // having drawn exactly the limit.
    void chavesPendentesLimitadas() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        admin.exigir("DELETE FROM korbe_seg.id_entregue WHERE usuario = 'operador'");
        ConexaoTeste c = korbe::test::sessaoHabilitada(*db_, "operador");
        const std::string ultimo = "SELECT last_value FROM korbe_pec.sq_registro_abate_ocorrencia";
        const double antes = std::stod(admin.exigir(ultimo).valor());
        Resultado r = c.exec("SELECT korbe.proximo_valor('korbe_pec.sq_registro_abate_ocorrencia')"
                             " FROM generate_series(1, 1000)");
        QVERIFY2(r.ok, r.mensagem.c_str());
        r = c.exec("SELECT korbe.proximo_valor('korbe_pec.sq_registro_abate_ocorrencia')");
        QCOMPARE(texto(r.sqlstate), QString("54000"));
        QCOMPARE(std::stod(admin.exigir(ultimo).valor()), antes + 1000);
        // the login's other sessions are held back too, another login is not
        ConexaoTeste outra = korbe::test::sessaoHabilitada(*db_, "operador");
        QCOMPARE(texto(outra.exec("SELECT korbe.proximo_valor('korbe_pec.sq_historico_anomalia')")
                           .sqlstate),
                 QString("54000"));
        ConexaoTeste supervisor = korbe::test::sessaoHabilitada(*db_, "supervisor");
        QVERIFY(
            supervisor.exec("SELECT korbe.proximo_valor('korbe_pec.sq_registro_abate_ocorrencia')")
                .ok);
        admin.exigir("DELETE FROM korbe_seg.id_entregue WHERE usuario = 'operador'");
    }

    // A key drawn before a lost connection still serves the session that replaces it.
    void chaveSobreviveAConexao() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        std::string id;
        {
            ConexaoTeste antiga = korbe::test::sessaoHabilitada(*db_, "operador");
            id = antiga.exigir("SELECT korbe.proximo_valor('korbe_pec.sq_registro_abate')").valor();
        }
        ConexaoTeste nova = korbe::test::sessaoHabilitada(*db_, "operador");
        Resultado r = incluiRegistro(nova, id, proximaDoDia(admin));
        QVERIFY2(r.ok, r.mensagem.c_str());
    }

    // Two stations saving the day's next number at once: the second waits for the first and is
    // refused in the system's words (not with the unique constraint's message), and saves with
    // the number after.
    void duasEstacoesAMesmaProxima() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste a = korbe::test::sessaoHabilitada(*db_, "operador");
        ConexaoTeste b = korbe::test::sessaoHabilitada(*db_, "supervisor");
        const std::string proxima = proximaDoDia(admin);
        const std::string idA =
            a.exigir("SELECT korbe.proximo_valor('korbe_pec.sq_registro_abate')").valor();
        const std::string idB =
            b.exigir("SELECT korbe.proximo_valor('korbe_pec.sq_registro_abate')").valor();
        a.exigir("BEGIN");
        QVERIFY(incluiRegistro(a, idA, proxima).ok);
        auto segunda =
            std::async(std::launch::async, [&] { return incluiRegistro(b, idB, proxima); });
        QCOMPARE(int(segunda.wait_for(std::chrono::milliseconds(500))),
                 int(std::future_status::timeout));
        a.exigir("COMMIT");
        Resultado r = segunda.get();
        QCOMPARE(texto(r.sqlstate), QString("23514"));
        QCOMPARE(texto(r.mensagem),
                 QString("Sequência de abate %1 já passada no dia %2: um registro novo recebe a "
                         "próxima (%3)")
                     .arg(texto(proxima),
                          QDate::fromString(texto(dia_), Qt::ISODate).toString("dd/MM/yyyy"))
                     .arg(std::stoi(proxima) + 1));
        r = incluiRegistro(b, idB, std::to_string(std::stoi(proxima) + 1));
        QVERIFY2(r.ok, r.mensagem.c_str());
    }
};

QTEST_GUILESS_MAIN(TstDbIdentificadores)
#include "tst_db_identificadores.moc"
