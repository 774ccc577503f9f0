// Null and empty arguments. Every routine a plant login can call (read from the catalogue, so a
// routine added later is called too) is called by an enabled user with every argument null, with
// each argument null in turn and the others set to valid demo values, and with each text argument
// empty. The routine either carries on (a lookup answering null for a null key) or refuses in the
// system's own words: an error its PL/pgSQL raises, never a constraint, cast or other error of the
// server in English. A refused call changes nothing on the server.
#include "ConexaoTeste.h"

#include <QRegularExpression>
#include <QtTest>

#include <map>
#include <memory>
#include <sstream>

using korbe::test::ConexaoTeste;
using korbe::test::Resultado;
using korbe::test::TestDatabase;
using korbe::test::texto;

namespace {

// The routines a login can reach: EXECUTE for one of the roles a session of the system acts as
// (or PUBLIC) on a routine of the system's schemas that role may use. Trigger functions run only
// as triggers; a routine without arguments has nothing to leave empty.
const char* const RotinasSql = R"(
SELECT p.oid::regprocedure::text,
       CASE p.prokind WHEN 'p' THEN 'CALL ' ELSE 'SELECT ' END || format('%I.%I', n.nspname, p.proname),
       array_to_string(p.proargnames[1:p.pronargs], ','),
       (SELECT string_agg(format_type(t.tipo, NULL), ',' ORDER BY t.ordem)
          FROM unnest(p.proargtypes) WITH ORDINALITY AS t (tipo, ordem))
  FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
 WHERE (n.nspname LIKE 'korbe%' OR n.nspname LIKE 'pkg\_%' OR n.nspname = 'public')
   AND p.prorettype NOT IN ('trigger'::regtype, 'event_trigger'::regtype)
   AND p.pronargs > 0
   AND EXISTS (SELECT FROM unnest(ARRAY['korbe_user', 'korbe_leitura', 'korbe_acesso', 'public']) r (papel)
                WHERE has_function_privilege(r.papel, p.oid, 'EXECUTE')
                  AND has_schema_privilege(r.papel, n.oid, 'USAGE'))
 ORDER BY 1)";

// Text types: their empty value is called too.
bool ehTexto(const QString& tipo) {
    return tipo == QLatin1String("text") || tipo == QLatin1String("character varying") ||
           tipo == QLatin1String("name");
}

// Words of the server's own (English) messages; the system's messages are Portuguese.
bool emIngles(const std::string& mensagem) {
    static const QRegularExpression Ingles(
        QStringLiteral("null value|violates|invalid|syntax|does not exist|cannot|must |"
                       "division by zero|permission denied|out of range|not allowed|could not|"
                       "too long|unknown|function |operator |relation "),
        QRegularExpression::CaseInsensitiveOption);
    return Ingles.match(texto(mensagem)).hasMatch();
}

// Statement parameters: a null QString binds NULL.
std::vector<std::optional<std::string>> parametros(const QStringList& valores) {
    std::vector<std::optional<std::string>> saida;
    for (const QString& v : valores)
        saida.push_back(v.isNull() ? std::nullopt : std::optional<std::string>(v.toStdString()));
    return saida;
}

// The lines of `depois` that `antes` lacks, and the reverse, for a failure message.
std::string diferencas(const std::string& antes, const std::string& depois) {
    auto linhas = [](const std::string& s) {
        std::map<std::string, int> m;
        std::istringstream in(s);
        for (std::string l; std::getline(in, l);)
            ++m[l];
        return m;
    };
    const auto a = linhas(antes);
    const auto d = linhas(depois);
    std::string saida;
    for (const auto& [l, n] : a)
        if (!d.count(l))
            saida += "\n- " + l.substr(0, 160);
    for (const auto& [l, n] : d)
        if (!a.count(l))
            saida += "\n+ " + l.substr(0, 160);
    return saida;
}

} // namespace

class TstDbArgumentos : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<ConexaoTeste> admin_;
    std::unique_ptr<ConexaoTeste> sessao_;
    std::string antes_;
    // Valid demo values by argument name, or by "name:type" where one name has several types.
    std::map<QString, QString> amostras_;

    QString amostra(const QString& nome, const QString& tipo) const {
        auto i = amostras_.find(nome + QLatin1Char(':') + tipo);
        if (i == amostras_.end())
            i = amostras_.find(nome);
        return i == amostras_.end() ? QString() : i->second;
    }

private Q_SLOTS:
    void initTestCase() {
        db_ = std::make_unique<TestDatabase>("db_argumentos");
        admin_ = std::make_unique<ConexaoTeste>(ConexaoTeste::administrador(*db_));
        // A record of a closed lot with a destination (company 1, demo day), not its lot's first.
        const std::string dia = korbe::test::diaDemo(*admin_, 0);
        const Resultado r = admin_->exigir(
            "SELECT r.id_registro_abate, r.id_lote_abate, r.id_dia, r.numero_brinco, r.cracha,"
            "       l.id_ordem_compra_gado, l.id_destino_abate"
            "  FROM korbe_pec.registro_abate r JOIN korbe_pec.lote_abate l USING (id_lote_abate)"
            " WHERE r.codigo_empresa = 1 AND r.data_abate = $1 AND l.id_destino_abate IS NOT NULL"
            " ORDER BY l.sequencia, r.sequencia_abate OFFSET 1 LIMIT 1",
            {dia});
        QCOMPARE(r.linhas.size(), std::size_t(1));
        const QString d = texto(dia);
        amostras_ = {
            {QStringLiteral("p_data"), d},
            {QStringLiteral("p_data_abate"), d},
            {QStringLiteral("p_data1"), d + QStringLiteral(" 10:00:00")},
            {QStringLiteral("p_data2"), QStringLiteral("2021-03-15 00:00:00")},
            {QStringLiteral("p_codigo_empresa"), QStringLiteral("1")},
            {QStringLiteral("p_empresa"), QStringLiteral("1")},
            {QStringLiteral("p_id_registro_abate"), texto(r.valor(0, 0))},
            {QStringLiteral("p_id_lote_abate"), texto(r.valor(0, 1))},
            {QStringLiteral("p_id_dia"), texto(r.valor(0, 2))},
            {QStringLiteral("p_numero_brinco"), texto(r.valor(0, 3))},
            {QStringLiteral("p_cracha"), texto(r.valor(0, 4))},
            {QStringLiteral("p_id_ordem_compra_gado"), texto(r.valor(0, 5))},
            {QStringLiteral("p_destino"), texto(r.valor(0, 6))},
            {QStringLiteral("p_reimpressao"), QStringLiteral("0")},
            {QStringLiteral("p_sigla"), QStringLiteral("NR")},
            {QStringLiteral("p_motivo"), QStringLiteral("HEMATOMA")},
            {QStringLiteral("p_motivos"), QStringLiteral("{HEMATOMA}")},
            {QStringLiteral("p_resultado_classificacao"), QStringLiteral("EX")},
            {QStringLiteral("p_ponto_controle"), QStringLiteral("CAL")},
            {QStringLiteral("p_opcao"), QStringLiteral("0")},
            {QStringLiteral("p_banda"), QStringLiteral("A")},
            {QStringLiteral("p_lado"), QStringLiteral("0")},
            {QStringLiteral("p_direcao"), QStringLiteral("-1")},
            {QStringLiteral("p_id_layout_exp"), QStringLiteral("2")},
            {QStringLiteral("p_chave"), QStringLiteral("10")},
            {QStringLiteral("p_operacao"), QStringLiteral("U")},
            {QStringLiteral("p_por_empresa"), QStringLiteral("true")},
            {QStringLiteral("p_do_usuario"), QStringLiteral("true")},
            {QStringLiteral("p_sequencia"), QStringLiteral("korbe_pec.sq_registro_abate")},
            {QStringLiteral("p_tabela:regclass"), QStringLiteral("korbe_pec.registro_abate")},
            {QStringLiteral("p_tabela:name"), QStringLiteral("registro_abate")},
            {QStringLiteral("p_linha"), QStringLiteral("{\"codigo_empresa\": 1}")},
            {QStringLiteral("p_valor:numeric"), QStringLiteral("1234.5")},
            {QStringLiteral("p_valor:double precision"), QStringLiteral("1234.5")},
            {QStringLiteral("p_valor:timestamp without time zone"),
             QStringLiteral("2024-01-02 03:04:05")},
            {QStringLiteral("p_valor:text"), QStringLiteral("abc")},
            {QStringLiteral("p_formato:text"), QStringLiteral("9G990D00")},
            {QStringLiteral("p_nls"), QStringLiteral("NLS_NUMERIC_CHARACTERS=',.'")},
            {QStringLiteral("p_texto"), QStringLiteral("Ação")},
        };
        sessao_ = std::make_unique<ConexaoTeste>(korbe::test::sessaoHabilitada(*db_, "supervisor"));
        antes_ = korbe::test::instantaneo(*admin_);
    }

    void cleanupTestCase() {
        sessao_.reset();
        admin_.reset();
        db_.reset();
    }

    // One row per routine and case: every argument null; each argument null in turn with the
    // others valid; each text argument empty with the others valid.
    void argumentoNuloOuVazio_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("valores"); // a null QString binds NULL
        QTest::addColumn<QString>("falta");       // an argument without a sample value
        const Resultado rotinas = admin_->exigir(RotinasSql);
        // The query finds the system's routines (finding none, every row would pass).
        QVERIFY(rotinas.linhas.size() > 40);
        for (std::size_t i = 0; i < rotinas.linhas.size(); ++i) {
            const QString assinatura = texto(rotinas.valor(i, 0));
            const QStringList nomes = texto(rotinas.valor(i, 2)).split(QLatin1Char(','));
            const QStringList tipos = texto(rotinas.valor(i, 3)).split(QLatin1Char(','));
            QStringList marcadores;
            for (int a = 0; a < tipos.size(); ++a)
                marcadores << QStringLiteral("$%1::%2").arg(a + 1).arg(tipos[a]);
            const QString sql =
                texto(rotinas.valor(i, 1)) + QLatin1Char('(') + marcadores.join(u',') + u')';

            QStringList validos;
            QString falta;
            for (int a = 0; a < tipos.size(); ++a) {
                validos << amostra(nomes.value(a), tipos[a]);
                if (validos.last().isNull() && falta.isEmpty())
                    falta = nomes.value(a) + QLatin1Char(' ') + tipos[a];
            }
            QTest::addRow("%s: tudo nulo", qPrintable(assinatura))
                << sql << QStringList(tipos.size(), QString()) << QString();
            for (int a = 0; a < tipos.size(); ++a) {
                const bool sozinho = tipos.size() == 1;
                if (!sozinho) {
                    QStringList valores = validos;
                    valores[a] = QString();
                    QTest::addRow("%s: %s nulo", qPrintable(assinatura), qPrintable(nomes.value(a)))
                        << sql << valores << falta;
                }
                if (ehTexto(tipos[a])) {
                    QStringList valores = validos;
                    valores[a] = QLatin1String("");
                    QTest::addRow("%s: %s vazio", qPrintable(assinatura),
                                  qPrintable(nomes.value(a)))
                        << sql << valores << (sozinho ? QString() : falta);
                }
            }
        }
    }

    void argumentoNuloOuVazio() {
        QFETCH(QString, sql);
        QFETCH(QStringList, valores);
        QFETCH(QString, falta);
        if (!falta.isEmpty())
            QFAIL(qPrintable(QStringLiteral("sem valor de amostra para o argumento ") + falta));

        const Resultado r = sessao_->exec(sql.toStdString(), parametros(valores));
        const std::string depois = korbe::test::instantaneo(*admin_);
        const std::string antes = std::exchange(antes_, depois);
        if (r.ok)
            return;
        const QString erro = texto(r.sqlstate + ": " + r.mensagem + " [" + r.funcaoOrigem + "]");
        QVERIFY2(r.funcaoOrigem == "exec_stmt_raise", qPrintable(erro));
        QVERIFY2(!emIngles(r.mensagem), qPrintable(erro));
        QVERIFY2(depois == antes, qPrintable(erro + QStringLiteral(" mudou o servidor:") +
                                             texto(diferencas(antes, depois))));
    }

    // The commands of a day's sequence without a day (the lot list's date emptied): the user
    // reads what is missing, with the SQLSTATE of a missing argument, and nothing is locked or
    // written.
    void sequenciaSemDia_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("valores");
        const QString registro = amostra(QStringLiteral("p_id_registro_abate"), QString());
        const QString lote = amostra(QStringLiteral("p_id_lote_abate"), QString());
        QTest::newRow("reorganiza_sequencia")
            << QStringLiteral("CALL pkg_registro_abate.reorganiza_sequencia($1, $2)")
            << QStringList{QString(), QStringLiteral("1")};
        QTest::newRow("desfazer_reorganizacao_seq")
            << QStringLiteral("CALL pkg_registro_abate.desfazer_reorganizacao_seq($1, $2)")
            << QStringList{QString(), QStringLiteral("1")};
        QTest::newRow("adianta_sequencia")
            << QStringLiteral("CALL pkg_registro_abate.adianta_sequencia($1, $2, $3, $4)")
            << QStringList{registro, QString(), QStringLiteral("1"), lote};
        QTest::newRow("retarda_sequencia")
            << QStringLiteral("CALL pkg_registro_abate.retarda_sequencia($1, $2, $3, $4)")
            << QStringList{registro, QString(), QStringLiteral("1"), lote};
    }
    void sequenciaSemDia() {
        QFETCH(QString, sql);
        QFETCH(QStringList, valores);
        const std::string antes = korbe::test::instantaneo(*admin_);
        const Resultado r = sessao_->exec(sql.toStdString(), parametros(valores));
        QVERIFY(!r.ok);
        QCOMPARE(texto(r.sqlstate), QStringLiteral("22004"));
        QCOMPARE(texto(r.mensagem), QStringLiteral("Informe a data do abate"));
        QVERIFY(korbe::test::instantaneo(*admin_) == antes);
    }

    // A record inserted without its day: the day's numbering (a trigger) says what is missing.
    void registroSemDia() {
        const Resultado r = sessao_->exec(
            "INSERT INTO korbe_pec.registro_abate (id_lote_abate, codigo_empresa, data_abate)"
            " VALUES ($1, 1, NULL)",
            parametros({amostra(QStringLiteral("p_id_lote_abate"), QString())}));
        QVERIFY(!r.ok);
        QCOMPARE(texto(r.sqlstate), QStringLiteral("22004"));
        QCOMPARE(texto(r.mensagem), QStringLiteral("Informe a data do abate"));
    }
};

QTEST_GUILESS_MAIN(TstDbArgumentos)
#include "tst_db_argumentos.moc"
