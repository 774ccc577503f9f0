// Session set-up against the business database: enabling the application role, what a login
// user can reach before and after it, the session company, the users' restrictions and company
// permissions, the session formats and the per-session id-list work table.
#include "ConexaoTeste.h"

#include <QtTest>

#include <memory>

using korbe::test::ConexaoTeste;
using korbe::test::Resultado;
using korbe::test::TestDatabase;
using korbe::test::texto;

namespace {

// Asks the catalog, as administrator, whether `login` is a direct member of korbe_user or
// korbe_leitura; EXISTS comes back as the text "t" or "f". The tests call it after enabling or
// refusing, to show that no lasting membership is left behind.
bool membroDoPapel(const ConexaoTeste& admin, const std::string& login) {
    return admin
               .exigir("SELECT EXISTS (SELECT FROM pg_auth_members m"
                       " JOIN pg_roles r ON r.oid = m.roleid JOIN pg_roles u ON u.oid = m.member"
                       " WHERE r.rolname IN ('korbe_user', 'korbe_leitura') AND u.rolname = $1)",
                       {login})
               .valor() == "t";
}

} // namespace

// Each private slot is one QtTest case, run in declaration order against the same database. Every
// case opens its own connections, so what a case proves about one session shows up only in that
// session.
class TstDbSessao : public QObject {
    Q_OBJECT

private:
    // Created once in initTestCase and dropped in cleanupTestCase. Data written by one case, such
    // as work-list rows, stays visible to the later cases.
    std::unique_ptr<TestDatabase> db_;

private Q_SLOTS:
    void initTestCase() { db_ = std::make_unique<TestDatabase>("db_sessao"); }
    void cleanupTestCase() { db_.reset(); }

    // Enabling switches current_user to korbe_user while session_user stays the login, and
    // korbe.usuario() gives the login in upper case. The catalog still shows no membership, so the
    // role lives only in that session.
    void papelHabilitadoSobreviveAoCommitSemDeixarMembro() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste sessao = ConexaoTeste::usuario(*db_, "supervisor");
        Resultado r = sessao.habilitaPapel(TestDatabase::rolePassword());
        QVERIFY2(r.ok, r.mensagem.c_str());

        // Columns in order: the role in effect, the connecting login, and the system's own view of
        // the user.
        Resultado quem = sessao.exigir("SELECT current_user, session_user, korbe.usuario()");
        QCOMPARE(texto(quem.valor(0, 0)), QString("korbe_user"));
        QCOMPARE(texto(quem.valor(0, 1)), QString("supervisor"));
        QCOMPARE(texto(quem.valor(0, 2)), QString("SUPERVISOR"));
        QVERIFY(sessao.exec("SELECT count(*) FROM korbe_pec.registro_abate").ok);
        QVERIFY(!membroDoPapel(admin, "supervisor"));

        // A second session of the same user gets nothing without the password...
        ConexaoTeste outra = ConexaoTeste::usuario(*db_, "supervisor");
        // With no membership in the catalog, a plain SET ROLE from a fresh session fails with
        // 42501 (insufficient_privilege).
        Resultado setRole = outra.exec("SET ROLE korbe_user");
        QVERIFY(!setRole.ok);
        QCOMPARE(texto(setRole.sqlstate), QString("42501"));
        QVERIFY(!outra.exec("SELECT count(*) FROM korbe_pec.registro_abate").ok);
        // ...and the first one keeps its role.
        QVERIFY(sessao.exec("SELECT count(*) FROM korbe_pec.lote_abate").ok);
    }

    // Each row must be refused. Quotes check that the text cannot break the statement. The last
    // two rows differ from the real password by one added character, and the "!" keeps the lowered
    // row wrong even if the password is already lower case.
    void senhaDoPapelErrada_data() {
        QTest::addColumn<QString>("senha");
        QTest::newRow("outra senha") << "senha-errada";
        QTest::newRow("vazia") << "";
        QTest::newRow("com aspas") << "a'b\"c";
        QTest::newRow("certa com sobra") << texto(TestDatabase::rolePassword() + "x");
        QTest::newRow("certa em minúsculas") << texto(TestDatabase::rolePassword()).toLower() + "!";
    }
    // Expects 28P01 and a fixed message. The session stays the plain login with no reach into
    // business tables, and no membership is recorded.
    void senhaDoPapelErrada() {
        QFETCH(QString, senha);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste sessao = ConexaoTeste::usuario(*db_, "operador");
        Resultado r = sessao.habilitaPapel(senha.toStdString());
        QVERIFY(!r.ok);
        QCOMPARE(texto(r.sqlstate), QString("28P01"));
        QCOMPARE(texto(r.mensagem), QString("Senha do papel KORBE_USER inválida"));
        // Skipped for the empty password, because QString::contains("") is always true.
        if (!senha.isEmpty())
            QVERIFY(!texto(r.mensagem).contains(senha));
        QCOMPARE(texto(sessao.exigir("SELECT current_user").valor()), QString("operador"));
        QVERIFY(!sessao.exec("SELECT 1 FROM korbe_pec.registro_abate LIMIT 1").ok);
        QVERIFY(!membroDoPapel(admin, "operador"));
    }

    // Shows that korbe.habilita_papel alone is not enough. Outside a transaction block it is
    // refused with 28000. Inside one, setting the role without the concluding step makes COMMIT
    // fail, and the session falls back to the plain login.
    void habilitacaoSemConclusaoNaoFica() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste sessao = ConexaoTeste::usuario(*db_, "operador");
        const std::string senha = TestDatabase::rolePassword();

        // Outside a transaction block the membership would outlive the statement: refused.
        Resultado solto = sessao.exec("SELECT korbe.habilita_papel($1)", {senha});
        QVERIFY(!solto.ok);
        QCOMPARE(texto(solto.sqlstate), QString("28000"));
        QVERIFY(!membroDoPapel(admin, "operador"));

        // A transaction that sets the role but skips the conclusion does not commit.
        sessao.exigir("BEGIN");
        sessao.exigir("SELECT korbe.habilita_papel($1)", {senha});
        sessao.exigir("SET ROLE korbe_user");
        Resultado commit = sessao.exec("COMMIT");
        QVERIFY(!commit.ok);
        QCOMPARE(texto(sessao.exigir("SELECT current_user").valor()), QString("operador"));
        QVERIFY(!membroDoPapel(admin, "operador"));
    }

    // The enabling grants the role it names and no other: a user who may not write cannot take
    // the writing role in its place, not even inside its own enabling transaction.
    void leituraNaoTomaOPapelDeEscrita_data() {
        // Logins that may only read: one with a restriction row and one without.
        QTest::addColumn<QString>("login");
        QTest::newRow("consulta") << "consulta";
        QTest::newRow("semcadastro") << "semcadastro";
    }
    // Inside BEGIN, habilita_papel returns the role it granted, korbe_leitura, and SET ROLE
    // korbe_user is then refused with 42501. The ROLLBACK result is not checked; the membership
    // check afterwards carries the assertion.
    void leituraNaoTomaOPapelDeEscrita() {
        QFETCH(QString, login);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste sessao = ConexaoTeste::usuario(*db_, login.toStdString());
        sessao.exigir("BEGIN");
        QCOMPARE(
            texto(sessao.exigir("SELECT korbe.habilita_papel($1)", {TestDatabase::rolePassword()})
                      .valor()),
            QString("korbe_leitura"));
        Resultado r = sessao.exec("SET ROLE korbe_user");
        QVERIFY(!r.ok);
        QCOMPARE(texto(r.sqlstate), QString("42501"));
        sessao.exec("ROLLBACK");
        QVERIFY(!membroDoPapel(admin, login.toStdString()));
    }

    // A login of the cluster outside the system does not even connect to this database; given
    // CONNECT by mistake, it still cannot enable the role.
    void usuarioForaDoSistemaNaoHabilita() {
        // CONNECT is granted only long enough to open the session and is revoked right away. The
        // open connection survives, because PostgreSQL checks CONNECT only at connection time.
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        admin.exigir("GRANT CONNECT ON DATABASE \"" + db_->name() + "\" TO visitante");
        ConexaoTeste sessao = ConexaoTeste::usuario(*db_, "visitante");
        admin.exigir("REVOKE CONNECT ON DATABASE \"" + db_->name() + "\" FROM visitante");
        // Refused with 42501, and the message names the login in upper case.
        Resultado r = sessao.habilitaPapel(TestDatabase::rolePassword());
        QVERIFY(!r.ok);
        QCOMPARE(texto(r.sqlstate), QString("42501"));
        QCOMPARE(texto(r.mensagem), QString("Usuário VISITANTE sem acesso ao sistema"));
    }

    // Every table, view and sequence of the business schemas, and the routines a window calls,
    // are out of reach before the role is enabled.
    void nadaLegivelAntesDaHabilitacao() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste sessao = ConexaoTeste::usuario(*db_, "supervisor");
        Resultado objetos = admin.exigir(
            "SELECT format('SELECT * FROM %I.%I LIMIT 1', n.nspname, c.relname)"
            "  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
            " WHERE c.relkind IN ('r', 'v', 'S') AND n.nspname IN ('korbe', 'korbe_pec', "
            "'korbe_ven', 'korbe_pcp', 'korbe_fis', 'korbe_rh', 'korbe_seg', 'korbe_demo')");
        // The count floor keeps the loop below from passing on an empty or truncated catalog
        // query.
        QVERIFY(objetos.linhas.size() > 50);
        for (const auto& linha : objetos.linhas) {
            Resultado r = sessao.exec(*linha[0]);
            QVERIFY2(!r.ok, linha[0]->c_str());
            QCOMPARE(texto(r.sqlstate), QString("42501"));
        }
        // The window routines must be refused too, with the same 42501, before the role is
        // enabled.
        for (const char* chamada :
             {"SELECT pkg_korbe.get_empresa()", "CALL pkg_korbe.set_empresa(1)",
              "SELECT korbe.permissao_empresa(1)", "CALL korbe.set_nls_parameters()",
              "SELECT pkg_lote_abate.nome_pecuarista(1)",
              "CALL pkg_registro_abate.reorganiza_sequencia(CURRENT_DATE, 1)",
              "SELECT korbe.usuario()", "SELECT korbe.configura_banco()"}) {
            Resultado r = sessao.exec(chamada);
            QVERIFY2(!r.ok, chamada);
            QCOMPARE(texto(r.sqlstate), QString("42501"));
        }
    }

    // A null empresaB means session b never calls set_empresa and must still read "0". Code 12 has
    // no registered company, yet set_empresa stores it and get_empresa returns it.
    void empresaDaSessao_data() {
        QTest::addColumn<QString>("empresaA");
        QTest::addColumn<QString>("empresaB");
        QTest::newRow("duas empresas") << "1"
                                       << "2";
        QTest::newRow("empresa sem cadastro") << "12"
                                              << "1";
        QTest::newRow("uma não definida") << "2" << QString();
    }
    // Two enabled sessions of the same login both start at company "0". Setting the company in a
    // must not change b; for example, row "uma não definida" leaves a at "2" and b at "0".
    void empresaDaSessao() {
        QFETCH(QString, empresaA);
        QFETCH(QString, empresaB);
        ConexaoTeste a = korbe::test::sessaoHabilitada(*db_, "supervisor", "0");
        ConexaoTeste b = ConexaoTeste::usuario(*db_, "supervisor");
        QVERIFY(b.habilitaPapel(TestDatabase::rolePassword()).ok);
        QCOMPARE(texto(a.exigir("SELECT pkg_korbe.get_empresa() EMPRESA").valor()), QString("0"));
        QCOMPARE(texto(b.exigir("SELECT pkg_korbe.get_empresa() EMPRESA").valor()), QString("0"));
        a.exigir("CALL pkg_korbe.set_empresa($1)", {empresaA.toStdString()});
        if (!empresaB.isNull())
            b.exigir("CALL pkg_korbe.set_empresa($1)", {empresaB.toStdString()});
        QCOMPARE(texto(a.exigir("SELECT pkg_korbe.get_empresa()").valor()), empresaA);
        QCOMPARE(texto(b.exigir("SELECT pkg_korbe.get_empresa()").valor()),
                 empresaB.isNull() ? QString("0") : empresaB);
    }

    // Each expected string is "no_insert no_update no_delete". The login without a restriction row
    // reads "0 0 0" because COALESCE turns the NULL flags into 0.
    void restricoesDoUsuario_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("restricoes");
        QTest::newRow("supervisor") << "supervisor"
                                    << "0 0 0";
        QTest::newRow("consulta") << "consulta"
                                  << "1 1 1";
        QTest::newRow("restrito") << "restrito"
                                  << "1 0 1";
        QTest::newRow("sem linha de restrição") << "semcadastro"
                                                << "0 0 0";
    }
    void restricoesDoUsuario() {
        QFETCH(QString, login);
        QFETCH(QString, restricoes);
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, login.toStdString());
        Resultado r = s.exigir("SELECT COALESCE(pkg_korbe.get_no_insert(),0) NO_INSERT, "
                               "COALESCE(pkg_korbe.get_no_update(),0) NO_UPDATE, "
                               "COALESCE(pkg_korbe.get_no_delete(),0) NO_DELETE");
        // Joins the three values with spaces; for example, restrito gives "1 0 1".
        QCOMPARE(texto(r.valor(0, 0) + " " + r.valor(0, 1) + " " + r.valor(0, 2)), restricoes);
    }

    // TO_CHAR(n, '09') keeps a leading place for the sign, so 1 becomes " 01" and every entry
    // starts with a space. Entries are joined with '|' in text order.
    void permissaoEmpresa_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("empresas");
        QTest::newRow("supervisor") << "supervisor"
                                    << " 01 - KORBE ALIMENTOS S.A. - UNIDADE CAMPO GRANDE| 02 - "
                                       "KORBE ALIMENTOS S.A. - UNIDADE ARAGUAÍNA";
        QTest::newRow("operador") << "operador"
                                  << " 01 - KORBE ALIMENTOS S.A. - UNIDADE CAMPO GRANDE";
        QTest::newRow("restrito") << "restrito"
                                  << " 02 - KORBE ALIMENTOS S.A. - UNIDADE ARAGUAÍNA";
        QTest::newRow("sem cadastro") << "semcadastro"
                                      << " 01 - KORBE ALIMENTOS S.A. - UNIDADE CAMPO GRANDE";
    }
    // Only companies for which permissao_empresa returns 1 appear in the list, and an unknown code
    // such as 99 returns 0.
    void permissaoEmpresa() {
        QFETCH(QString, login);
        QFETCH(QString, empresas);
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, login.toStdString());
        // The company list of the lot list: code formatted with "09", permitted companies only.
        Resultado r = s.exigir(
            "SELECT string_agg(RAZAO_SOCIAL, '|' ORDER BY RAZAO_SOCIAL) FROM ("
            "SELECT CODIGO_EMPRESA, TO_CHAR(CODIGO_EMPRESA, '09') || ' - ' || RAZAO_SOCIAL "
            "RAZAO_SOCIAL"
            "  FROM KORBE_FIS.EMPRESA WHERE KORBE.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1) e");
        QCOMPARE(texto(r.valor()), empresas);
        QCOMPARE(texto(s.exigir("SELECT korbe.permissao_empresa(99)").valor()), QString("0"));
    }

    void formatosDaSessao() {
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "operador");
        // With DMY the date input is read day first, while ISO output is year-month-day. So
        // '03/04/2026' becomes 3 April, shown as 2026-04-03.
        QCOMPARE(texto(s.exigir("SHOW DateStyle").valor()), QString("ISO, DMY"));
        QCOMPARE(texto(s.exigir("SELECT CAST('03/04/2026' AS date)").valor()),
                 QString("2026-04-03"));
    }

    // Two sessions of the same login write through the CLAUSULA_IN view, and each sees only its
    // own rows. Under key 10, a holds 101, 102 and 103 and b holds 201. b also adds key 2 (text)
    // and key 3 (date), which a must not see.
    void clausulaInSeparadaPorSessao() {
        ConexaoTeste a = korbe::test::sessaoHabilitada(*db_, "supervisor");
        ConexaoTeste b = korbe::test::sessaoHabilitada(*db_, "supervisor");
        for (const char* n : {"101", "102", "103"})
            a.exigir("INSERT INTO KORBE.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( $1 , $2 )",
                     {"10", n});
        b.exigir("INSERT INTO KORBE.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( $1 , $2 )",
                 {"10", "201"});
        b.exigir("INSERT INTO KORBE.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( $1 , $2 )",
                 {"2", "A"});
        b.exigir("INSERT INTO KORBE.CLAUSULA_IN ( CHAVE , DATA ) VALUES ( $1 , $2 )",
                 {"3", "2026-12-14"});

        // Over no rows string_agg yields NULL, which is compared with a null QString after a
        // clears its list.
        const std::string lista = "SELECT string_agg(CAST(NUMERO AS text), ',' ORDER BY NUMERO)"
                                  "  FROM KORBE.CLAUSULA_IN WHERE CHAVE = 10";
        QCOMPARE(texto(a.exigir(lista).valor()), QString("101,102,103"));
        QCOMPARE(texto(b.exigir(lista).valor()), QString("201"));
        QCOMPARE(
            texto(a.exigir("SELECT count(*) FROM KORBE.CLAUSULA_IN WHERE CHAVE IN (2, 3)").valor()),
            QString("0"));
        // Of 100..300, only 201 is in b's key-10 list, so the count is 1.
        QCOMPARE(
            texto(b.exigir("SELECT count(*) FROM generate_series(100, 300) g"
                           " WHERE g IN (SELECT NUMERO FROM KORBE.CLAUSULA_IN WHERE CHAVE = 10)")
                      .valor()),
            QString("1"));

        // Clears key 10 for session a only; b's 201 survives.
        a.exigir("CALL KORBE.LIMPA_CLAUSULA_IN($1)", {"10"});
        QCOMPARE(texto(a.exigir(lista).valor()), QString());
        QCOMPARE(texto(b.exigir(lista).valor()), QString("201"));
        // rows are cleared by the routine only: no update or deletion through the view
        for (const char* sql : {"UPDATE KORBE.CLAUSULA_IN SET NUMERO = 202 WHERE CHAVE = 10",
                                "DELETE FROM KORBE.CLAUSULA_IN WHERE CHAVE = 10"}) {
            // Updates and deletes through the view are refused with 42501, and both lists are
            // unchanged afterwards.
            Resultado r = b.exec(sql);
            QVERIFY2(!r.ok, sql);
            QCOMPARE(texto(r.sqlstate), QString("42501"));
        }
        QCOMPARE(texto(b.exigir(lista).valor()), QString("201"));
        QCOMPARE(texto(a.exigir(lista).valor()), QString());
    }

    // The administrator inserts a row straight into the underlying table, with s's pid but a start
    // time one hour earlier, mimicking an ended backend that had the same pid. The view must hide
    // it from s. The next enabling by any session deletes it but keeps s's live row.
    void clausulaInDeSessaoMortaInvisivel() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "operador");
        // Rows left by an earlier backend that had the same pid: same pid, older start time.
        admin.exigir("INSERT INTO korbe.clausula_in_dados (pid, inicio_sessao, chave, numero)"
                     " VALUES ($1, now() - interval '1 hour', 10, 999)",
                     {std::to_string(s.pid())});
        QCOMPARE(texto(s.exigir("SELECT count(*) FROM KORBE.CLAUSULA_IN").valor()), QString("0"));
        s.exigir("INSERT INTO KORBE.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( 10 , 1 )");
        QCOMPARE(
            texto(s.exigir("SELECT string_agg(CAST(NUMERO AS text), ',') FROM KORBE.CLAUSULA_IN")
                      .valor()),
            QString("1"));
        // the next role enabling sweeps the rows of sessions that no longer exist
        ConexaoTeste outra = korbe::test::sessaoHabilitada(*db_, "supervisor");
        QCOMPARE(
            texto(admin.exigir("SELECT count(*) FROM korbe.clausula_in_dados WHERE numero = 999")
                      .valor()),
            QString("0"));
        // One row remains under s's pid: the live row s inserted itself.
        QCOMPARE(texto(admin
                           .exigir("SELECT count(*) FROM korbe.clausula_in_dados WHERE pid = $1",
                                   {std::to_string(s.pid())})
                           .valor()),
                 QString("1"));
    }

    // Each statement touches data the windows never write, or the role-password table, which the
    // enabled role must not even read.
    void somenteOQueAsJanelasEscrevem_data() {
        QTest::addColumn<QString>("comando");
        QTest::newRow("permissões do funcionário")
            << "UPDATE korbe_rh.funcionario SET permite_reorganizar_seq_abate = 1";
        QTest::newRow("empresas do usuário")
            << "INSERT INTO korbe.usuario_empresa VALUES ('OPERADOR', 2)";
        QTest::newRow("restrições do usuário") << "DELETE FROM korbe.usuario_restricao";
        QTest::newRow("histórico de sequência")
            << "DELETE FROM korbe_pec.historico_seq_registro_abate";
        QTest::newRow("configuração") << "UPDATE korbe.config_korbe SET versao_rastreabilidade = 1";
        QTest::newRow("peso da pesagem") << "UPDATE korbe_pec.carcaca_pesagem SET peso_banda_a = 1";
        QTest::newRow("senha do papel") << "SELECT * FROM korbe_seg.senha_papel";
    }
    void somenteOQueAsJanelasEscrevem() {
        QFETCH(QString, comando);
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor");
        // Run as supervisor, the login that gets "0 0 0" restrictions above, so the refusal comes
        // from grants and not from those flags.
        Resultado r = s.exec(comando.toStdString());
        QVERIFY(!r.ok);
        QCOMPARE(texto(r.sqlstate), QString("42501"));
    }
};

// Runs the cases without a GUI application object; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstDbSessao)
#include "tst_db_sessao.moc"
