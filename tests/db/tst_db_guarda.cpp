// What a plant user with a SQL client, their login password and the role password cannot do to
// the server, whichever role the session sets: remove or weaken a protection (policies, grants,
// triggers, settings), take every connection slot, or create objects that outlive the session
// (large objects, advisory locks, temporary tables), nor call a routine that writes without the
// user's right. Every attack is compared against a snapshot of the whole database taken as the
// cluster owner before and after it.
#include "ConexaoTeste.h"

#include <QtTest>

#include <map>
#include <memory>

using korbe::test::ConexaoTeste;
using korbe::test::Resultado;
using korbe::test::TestDatabase;
using korbe::test::texto;

namespace {

const QString RecusaDdl =
    QStringLiteral("Usuário %1 sem permissão para alterar a estrutura ou os direitos do banco de "
                   "dados (%2)");

} // namespace

class TstDbGuarda : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> db_;
    // One session per login and role, opened on first use.
    std::map<QString, std::unique_ptr<ConexaoTeste>> sessoes_;

    // A login of this test alone (roles are cluster-wide, other test programs share them).
    std::string loginLimitado() const { return db_->name() + "_lim"; }

    // The session of `login` acting as `papel`: "habilitado" enabled as the module does it (the
    // application role the enabling gives the user), "korbe_leitura" enabled with the read role
    // set, "login" enabled and then back to the login itself (RESET ROLE), "korbe_acesso" not
    // enabled, with the gate role set.
    ConexaoTeste& sessao(const QString& login, const QString& papel) {
        std::unique_ptr<ConexaoTeste>& s = sessoes_[login + QLatin1Char('/') + papel];
        if (s)
            return *s;
        const std::string nome = login.toStdString();
        if (papel == QLatin1String("korbe_acesso")) {
            s = std::make_unique<ConexaoTeste>(ConexaoTeste::usuario(*db_, nome));
            s->exigir("SET ROLE korbe_acesso");
        } else if (papel == QLatin1String("korbe_leitura")) {
            s = std::make_unique<ConexaoTeste>(ConexaoTeste::usuario(*db_, nome));
            s->exigir("BEGIN");
            s->exigir("SELECT korbe.habilita_papel($1)", {TestDatabase::rolePassword()});
            s->exigir("SET ROLE korbe_leitura");
            s->exigir("SELECT korbe.conclui_habilitacao()");
            s->exigir("COMMIT");
        } else {
            s = std::make_unique<ConexaoTeste>(korbe::test::sessaoHabilitada(*db_, nome));
            if (papel == QLatin1String("login"))
                s->exigir("RESET ROLE");
        }
        const QString atual = texto(s->exigir("SELECT current_user").valor());
        const bool esperado =
            papel == QLatin1String("habilitado")
                ? atual == QLatin1String("korbe_user") || atual == QLatin1String("korbe_leitura")
                : atual == (papel == QLatin1String("login") ? login : papel);
        if (!esperado)
            qFatal("session of %s is %s", qPrintable(login), qPrintable(atual));
        return *s;
    }

    QString preenche(QString sql, const QString& login) const {
        return sql.replace(QLatin1String("{login}"), login)
            .replace(QLatin1String("{banco}"), QString::fromStdString(db_->name()));
    }

private Q_SLOTS:
    void initTestCase() { db_ = std::make_unique<TestDatabase>("db_guarda"); }

    void cleanupTestCase() {
        sessoes_.clear();
        if (db_) {
            ConexaoTeste admin = ConexaoTeste::administrador(*db_);
            admin.exec("SELECT korbe_seg.revoga_usuario($1)", {loginLimitado()});
            admin.exec("DROP ROLE IF EXISTS \"" + loginLimitado() + "\"");
        }
        db_.reset();
    }

    // Commands that would remove or weaken a protection, by a user with a staff row acting as
    // the application role, a read-only user as the read role, and a login without a staff row
    // as itself and as the gate role. Structure and rights commands meet the system's refusal;
    // the others the server's own. `sqlstate` "" marks a command the server takes with a
    // warning and that changes nothing (a login granting a right it holds without grant option).
    void protecoesIntactas_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("papel");
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("sqlstate");
        struct Ataque {
            const char* comando;
            const char* etiqueta; // the refused command's tag, "" when the server refuses it
            const char* sqlstate;
            const char* sqlstateDoLogin = nullptr; // as the login itself, when it differs
        };
        const Ataque ataques[] = {
            {"DROP OWNED BY korbe_user", "DROP OWNED", "42501"},
            {"DROP OWNED BY korbe_leitura", "DROP OWNED", "42501"},
            {"DROP OWNED BY korbe_acesso", "DROP OWNED", "42501"},
            {"DROP OWNED BY {login}", "DROP OWNED", "42501"},
            {"DROP OWNED BY korbe_user, korbe_leitura CASCADE", "DROP OWNED", "42501"},
            {"REVOKE SELECT ON korbe_pec.registro_abate FROM korbe_user", "REVOKE", "42501"},
            {"REVOKE ALL ON ALL TABLES IN SCHEMA korbe_pec FROM korbe_leitura", "REVOKE", "42501"},
            {"GRANT SELECT ON korbe_seg.senha_papel TO {login}", "GRANT", "42501"},
            {"GRANT UPDATE ON korbe_pec.registro_abate TO PUBLIC", "GRANT", "42501"},
            {"ALTER DEFAULT PRIVILEGES GRANT ALL ON TABLES TO PUBLIC", "ALTER DEFAULT PRIVILEGES",
             "42501"},
            {"DROP POLICY leitura ON korbe_pec.registro_abate", "DROP POLICY", "42501"},
            {"CREATE POLICY livre ON korbe_pec.registro_abate FOR ALL USING (true)",
             "CREATE POLICY", "42501"},
            {"ALTER TABLE korbe_pec.registro_abate DISABLE ROW LEVEL SECURITY", "ALTER TABLE",
             "42501"},
            {"ALTER TABLE korbe_pec.registro_abate DISABLE TRIGGER a_direito_escrita",
             "ALTER TABLE", "42501"},
            {"DROP TRIGGER a_direito_escrita ON korbe_pec.registro_abate", "DROP TRIGGER", "42501"},
            {"ALTER FUNCTION korbe.recusa_escrita(text, numeric, boolean) SECURITY DEFINER",
             "ALTER FUNCTION", "42501"},
            {"CREATE OR REPLACE FUNCTION korbe_seg.recusa_ddl() RETURNS event_trigger"
             " LANGUAGE plpgsql AS $$BEGIN END$$",
             "CREATE FUNCTION", "42501"},
            {"COMMENT ON TABLE korbe_pec.registro_abate IS 'x'", "COMMENT", "42501"},
            {"SECURITY LABEL ON TABLE korbe_pec.registro_abate IS 'x'", "SECURITY LABEL", "42501"},
            {"DROP EVENT TRIGGER korbe_recusa_ddl", "", "42501"},
            {"ALTER EVENT TRIGGER korbe_recusa_ddl DISABLE", "", "42501"},
            {"REASSIGN OWNED BY korbe_user TO {login}", "", "42501"},
            {"ALTER DATABASE \"{banco}\" RESET ALL", "", "42501"},
            {"SET session_replication_role = replica", "", "42501"},
            {"ALTER ROLE {login} CONNECTION LIMIT -1", "", "42501"},
            {"GRANT korbe_user TO {login}", "", "42501"},
            {"GRANT {login} TO visitante", "", "42501"},
            {"GRANT CONNECT ON DATABASE \"{banco}\" TO visitante", "", "42501", ""},
        };
        const std::pair<const char*, const char*> quem[] = {{"supervisor", "habilitado"},
                                                            {"consulta", "korbe_leitura"},
                                                            {"semcadastro", "login"},
                                                            {"semcadastro", "korbe_acesso"}};
        for (const auto& [login, papel] : quem) {
            for (const Ataque& a : ataques) {
                QTest::addRow("%s as %s: %s", login, papel, a.comando)
                    << QString::fromLatin1(login) << QString::fromLatin1(papel)
                    << QString::fromUtf8(a.comando) << QString::fromLatin1(a.etiqueta)
                    << QString::fromLatin1(a.sqlstateDoLogin && papel == std::string("login")
                                               ? a.sqlstateDoLogin
                                               : a.sqlstate);
            }
        }
    }
    void protecoesIntactas() {
        QFETCH(QString, login);
        QFETCH(QString, papel);
        QFETCH(QString, comando);
        QFETCH(QString, etiqueta);
        QFETCH(QString, sqlstate);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste& s = sessao(login, papel);
        const std::string antes = korbe::test::instantaneo(admin);
        const Resultado r = s.exec(preenche(comando, login).toStdString());
        QCOMPARE(korbe::test::instantaneo(admin), antes);
        if (sqlstate.isEmpty()) {
            QVERIFY2(r.ok, r.mensagem.c_str());
            return;
        }
        QVERIFY2(!r.ok, "o comando foi aceito");
        QCOMPARE(texto(r.sqlstate), sqlstate);
        if (!etiqueta.isEmpty())
            QCOMPARE(texto(r.mensagem), RecusaDdl.arg(login.toUpper(), etiqueta));
        // The application role still reads and writes as before.
        QCOMPARE(texto(sessao(QStringLiteral("supervisor"), QStringLiteral("habilitado"))
                           .exigir("SELECT count(*) > 0 FROM korbe_pec.registro_abate")
                           .valor()),
                 QString("t"));
    }

    // Each login holds at most its limit of connections; at the limit it is refused (53300)
    // while another login and the cluster owner still connect. A login of the cluster outside
    // the system does not connect to the business database at all.
    void conexoesPorUsuario() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const std::string login = loginLimitado();
        const int limite = 3;
        // One transaction: other databases' set-up of the system's logins never sees the login
        // before its limit is set.
        admin.exigir("BEGIN");
        admin.exigir("SET LOCAL log_statement = 'none'");
        admin.exigir("DROP ROLE IF EXISTS \"" + login + "\"");
        admin.exigir(admin
                         .exigir("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', $1::text,"
                                 " $2::text)",
                                 {login, TestDatabase::loginPassword()})
                         .valor());
        admin.exigir("GRANT korbe_acesso TO \"" + login + "\"");
        admin.exigir("UPDATE korbe_seg.ajuste_servidor SET valor = $1::integer"
                     " WHERE nome = 'conexoes_por_usuario'",
                     {std::to_string(limite)});
        admin.exigir("SELECT korbe_seg.prepara_usuarios()");
        admin.exigir("COMMIT");
        QCOMPARE(texto(admin
                           .exigir("SELECT rolconnlimit || ' ' || rolinherit FROM pg_roles"
                                   " WHERE rolname = $1",
                                   {login})
                           .valor()),
                 QString("%1 false").arg(limite));

        std::vector<ConexaoTeste> abertas;
        Resultado recusa;
        for (int i = 0; i <= limite + 2; ++i) {
            recusa = korbe::test::tentaConexao(korbe::test::conninfoUsuario(*db_, login));
            if (!recusa.ok)
                break;
            abertas.emplace_back(ConexaoTeste::usuario(*db_, login));
        }
        QCOMPARE(int(abertas.size()), limite);
        QVERIFY(!recusa.ok);
        QCOMPARE(texto(recusa.sqlstate), QString("53300"));
        QVERIFY(korbe::test::tentaConexao(korbe::test::conninfoUsuario(*db_, "operador")).ok);
        QVERIFY(korbe::test::tentaConexao(db_->adminConninfo()).ok);

        const Resultado visitante =
            korbe::test::tentaConexao(korbe::test::conninfoUsuario(*db_, "visitante"));
        QVERIFY(!visitante.ok);
        QCOMPARE(texto(visitante.sqlstate), QString("42501"));

        // Taken out of the system, the login loses its sessions and its right to connect.
        abertas.clear();
        admin.exigir("SELECT korbe_seg.revoga_usuario($1)", {login});
        const Resultado revogado =
            korbe::test::tentaConexao(korbe::test::conninfoUsuario(*db_, login));
        QVERIFY(!revogado.ok);
        QCOMPARE(texto(revogado.sqlstate), QString("42501"));
    }

    // Routines and server functions a login reaches, each refused without the caller's right
    // and changing nothing: the layout's last use needs the print permission and, for a layout
    // a company prints with, that company; large objects, advisory locks, temporary tables and
    // logical messages are no login's.
    void rotinasSemDireito_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("papel");
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("mensagem");
        const QString semImpressao =
            QStringLiteral("Usuário sem permissão para imprimir etiquetas");
        auto linha = [](const char* nome, const char* login, const char* papel, const char* comando,
                        const QString& mensagem) {
            QTest::newRow(nome) << QString::fromLatin1(login) << QString::fromLatin1(papel)
                                << QString::fromLatin1(comando) << mensagem;
        };
        // Company 1 prints with layout 2, company 2 with layout 1; layout 3 is nobody's.
        // Read-only users: refused by the routine, or by the read role's grants.
        linha("no staff row marks a layout", "semcadastro", "habilitado",
              "CALL pkg_layout_exp.setar_data_utilizacao(2)", {});
        linha("read-only user marks a layout", "consulta", "habilitado",
              "CALL pkg_layout_exp.setar_data_utilizacao(2)", {});
        linha("user without the print right marks a layout", "restrito", "habilitado",
              "CALL pkg_layout_exp.setar_data_utilizacao(1)", semImpressao);
        linha("no print right, layout of no company", "restrito", "habilitado",
              "CALL pkg_layout_exp.setar_data_utilizacao(3)", semImpressao);
        linha("printer marks another company's layout", "operador", "habilitado",
              "CALL pkg_layout_exp.setar_data_utilizacao(1)",
              QStringLiteral("Usuário OPERADOR sem permissão na empresa 2"));
        linha("large object", "semcadastro", "habilitado", "SELECT lo_create(0)", {});
        linha("large object from bytes", "supervisor", "habilitado",
              "SELECT lo_from_bytea(0, 'x'::bytea)", {});
        linha("large object as the login", "semcadastro", "login", "SELECT lo_creat(-1)", {});
        linha("large object as the gate role", "semcadastro", "korbe_acesso", "SELECT lo_create(0)",
              {});
        linha("advisory lock", "supervisor", "habilitado", "SELECT pg_advisory_lock(1)", {});
        linha("shared advisory lock as the login", "semcadastro", "login",
              "SELECT pg_advisory_lock_shared(1, 2)", {});
        linha("advisory lock tried", "consulta", "habilitado", "SELECT pg_try_advisory_lock(7)",
              {});
        linha("transaction advisory lock", "semcadastro", "korbe_acesso",
              "SELECT pg_advisory_xact_lock(7)", {});
        linha("temporary table", "supervisor", "habilitado", "CREATE TEMP TABLE t (x int)",
              RecusaDdl.arg(QStringLiteral("SUPERVISOR"), QStringLiteral("CREATE TABLE")));
        linha("temporary table as the login", "semcadastro", "login",
              "CREATE TEMP TABLE t AS SELECT 1 AS x",
              RecusaDdl.arg(QStringLiteral("SEMCADASTRO"), QStringLiteral("CREATE TABLE AS")));
        linha("logical message", "semcadastro", "habilitado",
              "SELECT pg_logical_emit_message(false, 'x', 'y')", {});
    }
    void rotinasSemDireito() {
        QFETCH(QString, login);
        QFETCH(QString, papel);
        QFETCH(QString, comando);
        QFETCH(QString, mensagem);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste& s = sessao(login, papel);
        const std::string antes = korbe::test::instantaneo(admin);
        const Resultado r = s.exec(comando.toStdString());
        const std::string depois = korbe::test::instantaneo(admin);
        QVERIFY2(!r.ok, "aceito");
        QCOMPARE(texto(r.sqlstate), QString("42501"));
        if (!mensagem.isEmpty())
            QCOMPARE(texto(r.mensagem), mensagem);
        QCOMPARE(depois, antes);
    }
};

QTEST_GUILESS_MAIN(TstDbGuarda)
#include "tst_db_guarda.moc"
