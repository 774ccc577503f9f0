// Each company's data, tried from a plain SQL session with the application role enabled: what a
// user reads (the register data of the permitted companies, their own staff row and rights, the
// ranchers of those companies' purchase orders), and the attacks that would tie a record to
// another company's lot, document or weighing, each refused with the data left as it was.
#include "ConexaoTeste.h"

#include <QRegularExpression>
#include <QtTest>

#include <map>
#include <memory>

using korbe::test::ConexaoTeste;
using korbe::test::Resultado;
using korbe::test::TestDatabase;
using korbe::test::texto;

namespace {

// The rows of a table that belong to the permitted companies ({E}, an array of company codes) or
// to the user ({U}, the login in upper case), as the cluster owner reads them: x is the row.
struct TabelaLida {
    const char* tabela;
    const char* linhasDoUsuario;
};

const TabelaLida Tabelas[] = {
    {"korbe_fis.empresa", "x.codigo_empresa = ANY ({E})"},
    {"korbe_pec.parametros", "x.codigo_empresa = ANY ({E})"},
    {"korbe_pec.parametro_ordem_compra_gado", "x.codigo_empresa = ANY ({E})"},
    {"korbe_pcp.parametro_balanca", "x.codigo_empresa = ANY ({E})"},
    {"korbe_pec.ordem_compra_gado", "x.codigo_empresa = ANY ({E})"},
    {"korbe_pec.recebimento_gado", "x.codigo_empresa = ANY ({E})"},
    {"korbe_pec.item_recebimento_gado",
     "x.id_recebimento_gado IN (SELECT id_recebimento_gado FROM korbe_pec.recebimento_gado"
     " WHERE codigo_empresa = ANY ({E}))"},
    {"korbe_pec.gta", "x.codigo_empresa = ANY ({E})"},
    {"korbe_pec.historico_anomalia_gta",
     "x.id_gta IN (SELECT id_gta FROM korbe_pec.gta WHERE codigo_empresa = ANY ({E}))"},
    {"korbe_pec.dia",
     "x.id_gta IN (SELECT id_gta FROM korbe_pec.gta WHERE codigo_empresa = ANY ({E}))"},
    {"korbe_pec.historico_anomalia_dia",
     "x.id_dia IN (SELECT d.id_dia FROM korbe_pec.dia d JOIN korbe_pec.gta g USING (id_gta)"
     " WHERE g.codigo_empresa = ANY ({E}))"},
    {"korbe_pec.lote_abate",
     "x.id_ordem_compra_gado IN (SELECT id_ordem_compra_gado FROM korbe_pec.ordem_compra_gado"
     " WHERE codigo_empresa = ANY ({E}))"},
    {"korbe_pec.lote_abate_curral",
     "x.id_lote_abate IN (SELECT l.id_lote_abate FROM korbe_pec.lote_abate l"
     " JOIN korbe_pec.ordem_compra_gado oc USING (id_ordem_compra_gado)"
     " WHERE oc.codigo_empresa = ANY ({E}))"},
    {"korbe_pec.registro_abate", "x.codigo_empresa = ANY ({E})"},
    {"korbe_pec.historico_anomalia",
     "x.id_registro_abate IN (SELECT id_registro_abate FROM korbe_pec.registro_abate"
     " WHERE codigo_empresa = ANY ({E}))"},
    {"korbe_pec.registro_abate_ocorrencia",
     "x.id_registro_abate IN (SELECT id_registro_abate FROM korbe_pec.registro_abate"
     " WHERE codigo_empresa = ANY ({E}))"},
    {"korbe_pec.carcaca_pesagem",
     "coalesce(x.codigo_empresa, (SELECT codigo_empresa FROM korbe_pec.registro_abate"
     " WHERE id_registro_abate = x.id_registro_abate)) = ANY ({E})"},
    {"korbe_pec.historico_seq_registro_abate",
     "x.id_registro_abate IN (SELECT id_registro_abate FROM korbe_pec.registro_abate"
     " WHERE codigo_empresa = ANY ({E}))"},
    {"korbe_pec.reorganizacao_sequencia", "x.codigo_empresa = ANY ({E})"},
    {"korbe_pec.propriedade_rural",
     "x.id_propriedade_rural IN (SELECT id_propriedade_rural FROM korbe_pec.ordem_compra_gado"
     " WHERE codigo_empresa = ANY ({E}))"},
    {"korbe_ven.entidade",
     "x.id_entidade IN (SELECT oc.id_entidade_proprietario FROM korbe_pec.ordem_compra_gado oc"
     " WHERE oc.codigo_empresa = ANY ({E}) UNION SELECT p.id_entidade"
     " FROM korbe_pec.propriedade_rural p JOIN korbe_pec.ordem_compra_gado oc"
     " USING (id_propriedade_rural) WHERE oc.codigo_empresa = ANY ({E}))"},
    {"korbe_rh.funcionario", "x.username = {U}"},
    {"korbe.usuario_empresa", "x.usuario = {U}"},
    {"korbe.usuario_restricao", "x.usuario = {U}"},
};

// The demo logins and the companies permitted to them.
struct Login {
    const char* login;
    const char* empresas;
};
const Login Logins[] = {{"operador", "{1}"},
                        {"restrito", "{2}"},
                        {"supervisor", "{1,2}"},
                        {"consulta", "{1,2}"},
                        {"semcadastro", "{1}"}};

// The rows of a table a session reads, as one text: their count and a digest of the rows.
const char* const LinhasSql = "SELECT count(*) || ':' || coalesce(md5(string_agg(x::text, ','"
                              " ORDER BY x::text)), '') FROM %1 x WHERE %2";

} // namespace

class TstDbLeitura : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> db_;
    std::map<std::string, std::unique_ptr<ConexaoTeste>> sessoes_;
    // Names used by the cases ({R1}, {L2}...) and their values in this database.
    std::map<QString, QString> nomes_;

    QString preenche(QString sql) const {
        for (const auto& [nome, valor] : nomes_)
            sql.replace(QLatin1Char('{') + nome + QLatin1Char('}'), valor);
        return sql;
    }

    // One enabled session per login, for the whole program; "postgres" is the cluster owner.
    const ConexaoTeste& sessao(const std::string& login) {
        auto& s = sessoes_[login];
        if (!s)
            s = std::make_unique<ConexaoTeste>(login == "postgres"
                                                   ? ConexaoTeste::administrador(*db_)
                                                   : korbe::test::sessaoHabilitada(*db_, login));
        return *s;
    }

    QString um(const ConexaoTeste& admin, const char* sql) const {
        return texto(admin.exigir(preenche(QString::fromUtf8(sql)).toStdString()).valor());
    }

private Q_SLOTS:
    void initTestCase() {
        db_ = std::make_unique<TestDatabase>("db_leitura");
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        nomes_[QStringLiteral("DATA")] = texto(korbe::test::diaDemo(admin, 0));
        // R1: company 1, open lot (not weighed); R2: company 2, closed lot (weighed); their lot
        // (L), document (D) and weighing (P).
        const char* const registro =
            "SELECT min(r.id_registro_abate) FROM korbe_pec.registro_abate r"
            " JOIN korbe_pec.lote_abate l USING (id_lote_abate)"
            " WHERE r.data_abate = '{DATA}' AND r.codigo_empresa = %1 AND l.sequencia = %2";
        nomes_[QStringLiteral("R1")] =
            um(admin, QString::fromLatin1(registro).arg(1).arg(11).toLatin1().constData());
        nomes_[QStringLiteral("R2")] =
            um(admin, QString::fromLatin1(registro).arg(2).arg(1).toLatin1().constData());
        for (const char* r : {"R1", "R2"}) {
            const QString n = QString::fromLatin1(r);
            Resultado dados = admin.exigir(
                "SELECT r.id_lote_abate, r.id_dia,"
                "       (SELECT min(c.id_carcaca_pesagem) FROM korbe_pec.carcaca_pesagem c"
                "         WHERE c.id_registro_abate = r.id_registro_abate),"
                "       l.id_ordem_compra_gado"
                "  FROM korbe_pec.registro_abate r JOIN korbe_pec.lote_abate l USING "
                "(id_lote_abate)"
                " WHERE r.id_registro_abate = $1",
                {nomes_[n].toStdString()});
            nomes_[QStringLiteral("L") + n] = texto(dados.valor(0, 0));
            nomes_[QStringLiteral("D") + n] = texto(dados.valor(0, 1));
            nomes_[QStringLiteral("P") + n] = texto(dados.valor(0, 2));
            nomes_[QStringLiteral("OC") + n] = texto(dados.valor(0, 3));
        }
        QVERIFY(!nomes_[QStringLiteral("R1")].isEmpty() && !nomes_[QStringLiteral("R2")].isEmpty());
        QVERIFY(!nomes_[QStringLiteral("PR2")].isEmpty());
        // A record of company 1 with anomalies.
        nomes_[QStringLiteral("RA1")] =
            um(admin, "SELECT min(h.id_registro_abate) FROM korbe_pec.historico_anomalia h"
                      " JOIN korbe_pec.registro_abate r USING (id_registro_abate)"
                      " WHERE r.codigo_empresa = 1");
        QVERIFY(!nomes_[QStringLiteral("RA1")].isEmpty());

        // A rancher who sells to company 2 alone, with a property and a purchase order there.
        um(admin, "INSERT INTO korbe_ven.entidade (nome, cpf_cnpj, municipio, uf)"
                  " VALUES ('Pecuarista só da unidade 2', '999.888.777-66', 'Araguaína', 'TO')");
        um(admin, "INSERT INTO korbe_pec.propriedade_rural (descricao, id_entidade, municipio, uf)"
                  " VALUES ('Fazenda da unidade 2', currval('korbe_ven.sq_entidade'),"
                  " 'Araguaína', 'TO')");
        nomes_[QStringLiteral("OC2")] =
            um(admin, "INSERT INTO korbe_pec.ordem_compra_gado (codigo_empresa, data_compra,"
                      " data_abate, id_entidade_proprietario, id_propriedade_rural, quantidade)"
                      " VALUES (2, '{DATA}', '{DATA}', currval('korbe_ven.sq_entidade'),"
                      " currval('korbe_pec.sq_propriedade_rural'), 10)"
                      " RETURNING id_ordem_compra_gado");
    }

    void cleanupTestCase() {
        sessoes_.clear();
        db_.reset();
    }

    // Every table holding a company's data, read by each demo login: exactly the rows of the
    // permitted companies (or the user's own), the same rows the cluster owner reads for them.
    void leituraPorEmpresa_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("linhasDoUsuario");
        for (const Login& l : Logins) {
            for (const TabelaLida& t : Tabelas) {
                const QString login = QString::fromLatin1(l.login);
                const QString regra =
                    QString::fromLatin1(t.linhasDoUsuario)
                        .replace(QStringLiteral("{E}"),
                                 QStringLiteral("'%1'::numeric[]").arg(QLatin1String(l.empresas)))
                        .replace(QStringLiteral("{U}"),
                                 QStringLiteral("'%1'").arg(login.toUpper()));
                QTest::newRow(
                    qPrintable(login + QStringLiteral(": ") + QString::fromLatin1(t.tabela)))
                    << login << QString::fromLatin1(t.tabela) << regra;
            }
        }
    }
    void leituraPorEmpresa() {
        QFETCH(QString, login);
        QFETCH(QString, tabela);
        QFETCH(QString, linhasDoUsuario);
        const std::string lidas =
            sessao(login.toStdString())
                .exigir(QString::fromLatin1(LinhasSql).arg(tabela, "true").toStdString())
                .valor();
        const std::string esperadas =
            sessao("postgres")
                .exigir(QString::fromLatin1(LinhasSql).arg(tabela, linhasDoUsuario).toStdString())
                .valor();
        QCOMPARE(texto(lidas), texto(esperadas));
    }

    // Values of another company reached one at a time: the lot list's display routines, a
    // rancher's tax number by its order, the sequence history's join, and the company named in
    // a refused write (the routines that name it look across companies).
    void valoresDeOutraEmpresa_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("esperado");
        auto linha = [](const char* nome, const char* login, const char* comando,
                        const char* esperado) {
            QTest::newRow(nome) << QString::fromLatin1(login) << QString::fromUtf8(comando)
                                << QString::fromUtf8(esperado);
        };
        linha("operador: pecuarista de outra empresa", "operador",
              "SELECT coalesce(pkg_lote_abate.nome_pecuarista({OC2}), '-')", "-");
        linha("operador: propriedade de outra empresa", "operador",
              "SELECT coalesce(pkg_lote_abate.propriedade_rural({OC2}), '-')", "-");
        linha("restrito: pecuarista da sua empresa", "restrito",
              "SELECT pkg_lote_abate.nome_pecuarista({OC2})", "Pecuarista só da unidade 2");
        linha("operador: CPF do pecuarista de outra empresa", "operador",
              "SELECT count(*) FROM korbe_ven.entidade WHERE cpf_cnpj = '999.888.777-66'", "0");
        linha("restrito: CPF do pecuarista da sua empresa", "restrito",
              "SELECT cpf_cnpj FROM korbe_ven.entidade WHERE cpf_cnpj = '999.888.777-66'",
              "999.888.777-66");
        linha("restrito: direitos de outro usuário", "restrito",
              "SELECT count(*) FROM korbe.usuario_empresa WHERE usuario = 'SUPERVISOR'", "0");
        linha("operador: funcionários", "operador",
              "SELECT string_agg(username, ',') FROM korbe_rh.funcionario", "OPERADOR");
        linha("operador: registro de outra empresa pelo id", "operador",
              "SELECT count(*) FROM korbe_pec.registro_abate WHERE id_registro_abate = {R2}", "0");
        linha("restrito: anomalias de um registro de outra empresa", "restrito",
              "SELECT count(*) FROM korbe_pec.historico_anomalia WHERE id_registro_abate = {RA1}",
              "0");
        // The lot list of a company the user is not permitted: no lot.
        linha("operador: lotes de outra empresa", "operador",
              "SELECT count(*) FROM korbe_pec.lote_abate l JOIN korbe_pec.ordem_compra_gado oc"
              " USING (id_ordem_compra_gado) WHERE oc.codigo_empresa = 2 AND l.data = '{DATA}'",
              "0");
        linha("operador: empresa nomeada na recusa de anomalia do DIA", "operador",
              "CALL pkg_historico_anomalia.insere_anomalia_dia({DR2}, 'ABSCESSO', 'EX')",
              "Usuário OPERADOR sem permissão na empresa 2");
    }
    void valoresDeOutraEmpresa() {
        QFETCH(QString, login);
        QFETCH(QString, comando);
        QFETCH(QString, esperado);
        const ConexaoTeste& s = sessao(login.toStdString());
        Resultado r = s.exec(preenche(comando).toStdString());
        QCOMPARE(texto(r.ok ? r.valor() : r.mensagem), esperado);
    }

    // The windows' lookups by id stay index lookups under the policies: a condition of the
    // statement on a numeric column must be allowed to run before them, as an index condition.
    void consultasPorIndice_data() {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("valor");
        auto linha = [](const char* nome, const char* tabela, const char* coluna,
                        const char* valor) {
            QTest::newRow(nome) << QString::fromLatin1(tabela) << QString::fromLatin1(coluna)
                                << QString::fromLatin1(valor);
        };
        linha("registros do lote", "registro_abate", "id_lote_abate", "{LR1}");
        linha("registro", "registro_abate", "id_registro_abate", "{R1}");
        linha("anomalias do registro", "historico_anomalia", "id_registro_abate", "{R1}");
        linha("ocorrências do registro", "registro_abate_ocorrencia", "id_registro_abate", "{R1}");
        linha("histórico de sequência do registro", "historico_seq_registro_abate",
              "id_registro_abate", "{R1}");
        linha("pesagem", "carcaca_pesagem", "id_carcaca_pesagem", "{PR2}");
        linha("DIA", "dia", "id_dia", "{DR1}");
        linha("anomalias do DIA", "historico_anomalia_dia", "id_dia", "{DR1}");
    }
    void consultasPorIndice() {
        QFETCH(QString, tabela);
        QFETCH(QString, coluna);
        QFETCH(QString, valor);
        // The demo tables are a few pages: without sequential scans on offer the plan shows
        // whether an index can take the condition.
        const ConexaoTeste& s = sessao("supervisor");
        s.exigir("SET enable_seqscan = off");
        Resultado plano =
            s.exec(preenche(QStringLiteral("EXPLAIN (COSTS OFF) SELECT * FROM korbe_pec.%1"
                                           " WHERE %2 = %3")
                                .arg(tabela, coluna, valor))
                       .toStdString());
        s.exigir("RESET enable_seqscan");
        QVERIFY2(plano.ok, plano.mensagem.c_str());
        QString saida;
        for (const auto& l : plano.linhas)
            saida += QString::fromStdString(l.at(0).value_or("")) + QLatin1Char('\n');
        const QRegularExpression indice(
            QStringLiteral("(Index|Recheck) Cond: \\(%1 = '%2'::numeric\\)")
                .arg(coluna, preenche(valor)));
        QVERIFY2(indice.match(saida).hasMatch(), qPrintable(saida));
    }

    // A new record of a day where every company shares one sequence takes the number after the
    // highest of the day across companies, also when the user reads one company only.
    void sequenciaEntreEmpresas() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // Company 2 holds the day's highest number.
        const QString original = um(admin, "SELECT sequencia_abate FROM korbe_pec.registro_abate"
                                           " WHERE id_registro_abate = {R2}");
        admin.exigir(preenche("UPDATE korbe_pec.registro_abate SET sequencia_abate ="
                              " (SELECT max(sequencia_abate) + 50 FROM korbe_pec.registro_abate"
                              "   WHERE data_abate = '{DATA}') WHERE id_registro_abate = {R2}")
                         .toStdString());
        admin.exigir("UPDATE korbe.config_korbe SET tipo_sequencia_abate = 'U'");
        const QString maior = um(admin, "SELECT max(sequencia_abate) FROM korbe_pec.registro_abate"
                                        " WHERE data_abate = '{DATA}'");
        const QString maior1 = um(admin, "SELECT max(sequencia_abate) FROM korbe_pec.registro_abate"
                                         " WHERE data_abate = '{DATA}' AND codigo_empresa = 1");
        const ConexaoTeste& operador = sessao("operador");
        const QString inclui = QStringLiteral(
            "INSERT INTO korbe_pec.registro_abate (id_lote_abate, codigo_empresa, data_abate,"
            " sequencia_abate, cracha) VALUES ({LR1}, 1, '{DATA}', %1, '9998/1') RETURNING 1");
        operador.exigir("BEGIN");
        Resultado baixa = operador.exec(preenche(inclui.arg(maior1.toInt() + 1)).toStdString());
        operador.exec("ROLLBACK");
        operador.exigir("BEGIN");
        Resultado proxima = operador.exec(preenche(inclui.arg(maior.toInt() + 1)).toStdString());
        operador.exec("ROLLBACK");
        admin.exigir("UPDATE korbe.config_korbe SET tipo_sequencia_abate = 'E'");
        admin.exigir(preenche("UPDATE korbe_pec.registro_abate SET sequencia_abate = $1"
                              " WHERE id_registro_abate = {R2}")
                         .toStdString(),
                     {original.toStdString()});
        QVERIFY(!baixa.ok);
        QCOMPARE(texto(baixa.sqlstate), QString("23514"));
        QVERIFY2(proxima.ok, proxima.mensagem.c_str());
    }

    // A record, its lot, its document and its weighing belong to one company: every attempt to
    // tie them to another is refused with the reason, whoever makes it, and changes nothing (the
    // inserts give their keys, as the windows do, so that no sequence moves).
    // What carries no company of its own (anomalies, occurrences, a document's anomalies) takes
    // its record's or document's; lots, documents and weighings are not the users' to write
    // (an empty message: the server's own refusal).
    void integridadeEntreEmpresas_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("sqlstate");
        QTest::addColumn<QString>("mensagem");
        auto linha = [](const char* nome, const char* login, const char* comando,
                        const char* sqlstate, const char* mensagem) {
            QTest::newRow(nome) << QString::fromLatin1(login) << QString::fromUtf8(comando)
                                << QString::fromLatin1(sqlstate) << QString::fromUtf8(mensagem);
        };
        const char* const loteErrado1 =
            "O lote de abate {LR2} não é da empresa 1 do registro de abate";
        linha("operador: registro para lote de outra empresa", "operador",
              "UPDATE korbe_pec.registro_abate SET id_lote_abate = {LR2}"
              " WHERE id_registro_abate = {R1}",
              "23514", loteErrado1);
        linha("operador: registro para DIA de outra empresa", "operador",
              "UPDATE korbe_pec.registro_abate SET id_dia = {DR2} WHERE id_registro_abate = {R1}",
              "23514", "O DIA {DR2} não é da empresa 1 do registro de abate");
        linha("operador: registro para pesagem de outra empresa", "operador",
              "UPDATE korbe_pec.registro_abate SET id_carcaca_pesagem = {PR2}"
              " WHERE id_registro_abate = {R1}",
              "23514", "A pesagem {PR2} não é da empresa 1 do registro de abate");
        linha("operador: inclui registro em lote de outra empresa", "operador",
              "INSERT INTO korbe_pec.registro_abate (id_registro_abate, id_lote_abate,"
              " codigo_empresa, data_abate, cracha) VALUES (9999991, {LR2}, 1, '{DATA}', '9997/1')",
              "23514", loteErrado1);
        linha("supervisor: registro para lote de outra empresa", "supervisor",
              "UPDATE korbe_pec.registro_abate SET id_lote_abate = {LR2}"
              " WHERE id_registro_abate = {R1}",
              "23514", loteErrado1);
        linha("supervisor: muda a empresa do registro", "supervisor",
              "UPDATE korbe_pec.registro_abate SET codigo_empresa = 2"
              " WHERE id_registro_abate = {R1}",
              "23514", "O lote de abate {LR1} não é da empresa 2 do registro de abate");
        linha("supervisor: muda empresa e lote, o DIA fica", "supervisor",
              "UPDATE korbe_pec.registro_abate SET codigo_empresa = 2, id_lote_abate = {LR2}"
              " WHERE id_registro_abate = {R1}",
              "23514", "O DIA {DR1} não é da empresa 2 do registro de abate");
        linha("supervisor: inclui registro com DIA de outra empresa", "supervisor",
              "INSERT INTO korbe_pec.registro_abate (id_registro_abate, id_lote_abate,"
              " codigo_empresa, data_abate, cracha, id_dia)"
              " VALUES (9999991, {LR2}, 2, '{DATA}', '9997/1', {DR1})",
              "23514", "O DIA {DR1} não é da empresa 2 do registro de abate");
        linha("administrador: registro para lote de outra empresa", "postgres",
              "UPDATE korbe_pec.registro_abate SET id_lote_abate = {LR2}"
              " WHERE id_registro_abate = {R1}",
              "23514", loteErrado1);
        // What derives its company from a record or a document.
        linha("operador: anomalia em registro de outra empresa", "operador",
              "INSERT INTO korbe_pec.historico_anomalia (id_historico_anomalia, id_registro_abate,"
              " motivo_desclassificacao, resultado_classificacao, ponto_controle, banda, manual)"
              " VALUES (9999991, {R2}, 'CONTUSAO', 'EX', 'CAL', 'A', 1)",
              "42501", "Usuário OPERADOR sem permissão na empresa 2");
        linha("operador: ocorrência em registro de outra empresa", "operador",
              "INSERT INTO korbe_pec.registro_abate_ocorrencia (id_registro_abate_ocorrencia,"
              " id_registro_abate, id_ocorrencia_qualidade, banda) VALUES (9999991, {R2}, 1, 'A')",
              "42501", "Usuário OPERADOR sem permissão na empresa 2");
        linha("operador: anomalia de DIA de outra empresa", "operador",
              "INSERT INTO korbe_pec.historico_anomalia_dia (id_historico_anomalia_dia, id_dia,"
              " resultado_classificacao, motivo_desclassificacao)"
              " VALUES (9999991, {DR2}, 'EX', 'ABSCESSO')",
              "42501", "Usuário OPERADOR sem permissão na empresa 2");
        linha("operador: pesagem para registro de outra empresa", "operador",
              "INSERT INTO korbe_pec.carcaca_pesagem (id_registro_abate, codigo_empresa)"
              " VALUES ({R2}, 1)",
              "42501", "");
        linha("operador: DIA para GTA de outra empresa", "operador",
              "UPDATE korbe_pec.dia SET id_gta = id_gta WHERE id_dia = {DR1}", "42501", "");
        linha("operador: lote para ordem de outra empresa", "operador",
              "UPDATE korbe_pec.lote_abate SET id_ordem_compra_gado = {OCR2}"
              " WHERE id_lote_abate = {LR1}",
              "42501", "");
    }
    void integridadeEntreEmpresas() {
        QFETCH(QString, login);
        QFETCH(QString, comando);
        QFETCH(QString, sqlstate);
        QFETCH(QString, mensagem);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const std::string antes = korbe::test::instantaneo(admin);
        Resultado r = sessao(login.toStdString()).exec(preenche(comando).toStdString());
        QVERIFY2(!r.ok, qPrintable(preenche(comando)));
        QCOMPARE(texto(r.sqlstate), sqlstate);
        if (!mensagem.isEmpty())
            QCOMPARE(texto(r.mensagem), preenche(mensagem));
        QCOMPARE(texto(korbe::test::instantaneo(admin)), texto(antes));
    }
};

QTEST_GUILESS_MAIN(TstDbLeitura)
#include "tst_db_leitura.moc"
