// The users' rights as the server enforces them, tried from a plain SQL session with the
// application role enabled: read-only users, the insert/update/delete restrictions, the permitted
// companies, the server-kept columns, the sequence, print and classification routines, the
// routines' locks, functions shadowed in public, the role's own settings, refused role passwords
// and a revoked user's open session. Every refusal is checked to leave the data as it was.
#include "ConexaoTeste.h"

#include <QElapsedTimer>
#include <QtTest>

#include <map>
#include <memory>

using korbe::test::ConexaoTeste;
using korbe::test::Resultado;
using korbe::test::TestDatabase;
using korbe::test::texto;

namespace {

// Everything a write on or around one record could change, as one text: the record, its
// anomalies, occurrences, document and document anomalies, weighings, the sequences of its day,
// and the counts of the tables only the server writes.
const char* const EstadoSql = R"(
SELECT concat_ws(' | ',
  (SELECT row_to_json(r)::text FROM korbe_pec.registro_abate r WHERE r.id_registro_abate = $1),
  (SELECT string_agg(row_to_json(h)::text, ';' ORDER BY h.id_historico_anomalia)
     FROM korbe_pec.historico_anomalia h WHERE h.id_registro_abate = $1),
  (SELECT string_agg(row_to_json(o)::text, ';' ORDER BY o.id_registro_abate_ocorrencia)
     FROM korbe_pec.registro_abate_ocorrencia o WHERE o.id_registro_abate = $1),
  (SELECT row_to_json(d)::text FROM korbe_pec.dia d
     JOIN korbe_pec.registro_abate r ON r.id_dia = d.id_dia WHERE r.id_registro_abate = $1),
  (SELECT string_agg(row_to_json(h)::text, ';' ORDER BY h.id_historico_anomalia_dia)
     FROM korbe_pec.historico_anomalia_dia h
     JOIN korbe_pec.registro_abate r ON r.id_dia = h.id_dia WHERE r.id_registro_abate = $1),
  (SELECT string_agg(row_to_json(c)::text, ';' ORDER BY c.id_carcaca_pesagem)
     FROM korbe_pec.carcaca_pesagem c WHERE c.id_registro_abate = $1),
  (SELECT string_agg(x.id_registro_abate || ':' || coalesce(x.sequencia_abate::text, '-'), ','
                     ORDER BY x.id_registro_abate)
     FROM korbe_pec.registro_abate x
    WHERE x.data_abate = (SELECT r.data_abate FROM korbe_pec.registro_abate r
                           WHERE r.id_registro_abate = $1)),
  (SELECT count(*) FROM korbe_pec.registro_abate),
  (SELECT count(*) FROM korbe_pec.historico_seq_registro_abate),
  (SELECT count(*) FROM korbe_pcp.arquivos_grf_impressao),
  (SELECT string_agg(row_to_json(l)::text, ';' ORDER BY l.id_layout_exp) FROM korbe_ven.layout_exp l))
)";

} // namespace

// Test cases that each open sessions as named users through korbe::test helpers and compare a text
// snapshot of a record and its surroundings, taken through an administrator session, before and
// after each attempt; initTestCase fills the placeholder values and creates the extra login every
// later case relies on.
class TstDbDireitos : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase and reset in cleanupTestCase; every case dereferences it, so none
    // may run before initTestCase has set it.
    std::unique_ptr<TestDatabase> db_;
    // Names used by the cases ({R1}, {DATA}...) and their values in this database.
    std::map<QString, QString> nomes_;

    QString preenche(QString sql) const {
        // Each name is replaced only together with its braces, so "{R1}" never matches inside
        // "{LR1}" or "{AR1}"; a placeholder with no entry stays in the SQL as typed.
        for (const auto& [nome, valor] : nomes_)
            sql.replace(QLatin1Char('{') + nome + QLatin1Char('}'), valor);
        return sql;
    }

    // The registro argument is a placeholder such as "{R1}", filled here so the record id becomes
    // EstadoSql's $1; concat_ws skips NULL parts, so a record with no weighings simply yields a
    // shorter text.
    std::string estado(const ConexaoTeste& admin, const QString& registro) const {
        return admin.exigir(EstadoSql, {preenche(registro).toStdString()}).valor();
    }

    // A login of this test alone (roles belong to the whole cluster, which other test programs
    // share): a gate member with a staff row like OPERADOR's.
    std::string loginProprio() const { return db_->name() + "_usr"; }

private Q_SLOTS:
    // Runs once before every case: picks the three records and their related ids, adds rows the
    // cases try to change, and creates this test's own login.
    void initTestCase() {
        // One database serves all the cases, so each case must leave it as it found it (allowed
        // writes are rolled back, routine pairs restore the sequence).
        db_ = std::make_unique<TestDatabase>("db_direitos");
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // The day returned here is passed as $1 to every lookup below and, as text, becomes
        // {DATA}.
        const std::string dia = korbe::test::diaDemo(admin, 0);
        // Runs one query with the day as $1 and returns its single value as text.
        auto um = [&](const char* sql) { return texto(admin.exigir(sql, {dia}).valor()); };
        // R1: company 1, open lot 11 (not weighed); R2: company 2, closed lot (weighed);
        // W1: a weighed record of company 1.
        const char* const registro = "SELECT r.id_registro_abate FROM korbe_pec.registro_abate r"
                                     " JOIN korbe_pec.lote_abate l USING (id_lote_abate)"
                                     " WHERE l.data = $1::date AND r.codigo_empresa = %1"
                                     "   AND l.sequencia = %2 ORDER BY r.sequencia_abate LIMIT 1";
        // %1 is the company and %2 the lot's sequence: arg(1).arg(11) gives codigo_empresa = 1 and
        // l.sequencia = 11, and the record chosen is that lot's lowest slaughter sequence.
        nomes_[QStringLiteral("R1")] =
            um(QString::fromLatin1(registro).arg(1).arg(11).toLatin1().constData());
        nomes_[QStringLiteral("R2")] =
            um(QString::fromLatin1(registro).arg(2).arg(1).toLatin1().constData());
        nomes_[QStringLiteral("W1")] =
            um(QString::fromLatin1(registro).arg(1).arg(1).toLatin1().constData());
        // Inserted bare by preenche, so the cases write it inside quotes as '{DATA}'.
        nomes_[QStringLiteral("DATA")] = texto(dia);
        // Its lot (L), document (D) and badge (C) of each record.
        for (const char* r : {"R1", "R2", "W1"}) {
            // The same name, e.g. "R2", both looks up the record id and suffixes the new keys
            // (LR2, DR2, CR2).
            const QString n = QString::fromLatin1(r);
            // One row whose columns, in this order, become the L, D and C keys below.
            Resultado dados = admin.exigir("SELECT id_lote_abate, id_dia, cracha"
                                           "  FROM korbe_pec.registro_abate"
                                           " WHERE id_registro_abate = $1",
                                           {nomes_[n].toStdString()});
            nomes_[QStringLiteral("L") + n] = texto(dados.valor(0, 0));
            nomes_[QStringLiteral("D") + n] = texto(dados.valor(0, 1));
            nomes_[QStringLiteral("C") + n] = texto(dados.valor(0, 2));
        }
        // min() gives the lowest weighing id of R2; the QVERIFY further down checks that one was
        // found.
        nomes_[QStringLiteral("PR2")] =
            texto(admin
                      .exigir("SELECT min(id_carcaca_pesagem) FROM korbe_pec.carcaca_pesagem"
                              " WHERE id_registro_abate = $1",
                              {nomes_[QStringLiteral("R2")].toStdString()})
                      .valor());
        nomes_[QStringLiteral("PW1")] =
            texto(admin
                      .exigir("SELECT min(id_carcaca_pesagem) FROM korbe_pec.carcaca_pesagem"
                              " WHERE id_registro_abate = $1",
                              {nomes_[QStringLiteral("W1")].toStdString()})
                      .valor());
        // An anomaly, an occurrence and a document anomaly on R1 and R2 (written as the cluster
        // owner: the cases below try to change them).
        for (const char* r : {"R1", "R2"}) {
            // The record id, bound as $1 in the three inserts below.
            const std::string id = nomes_[QString::fromLatin1(r)].toStdString();
            const QString n = QString::fromLatin1(r);
            // Kept as AR1/AR2, the anomaly ids the anomaly cases update and delete.
            nomes_[QStringLiteral("A") + n] = texto(
                admin
                    .exigir("INSERT INTO korbe_pec.historico_anomalia (id_registro_abate,"
                            " motivo_desclassificacao, resultado_classificacao, ponto_controle,"
                            " banda, manual) VALUES ($1, 'HEMATOMA', 'EX', 'CAL', 'A', 1)"
                            " RETURNING id_historico_anomalia",
                            {id})
                    .valor());
            // Kept as OR1/OR2 for the occurrence cases.
            nomes_[QStringLiteral("O") + n] = texto(
                admin
                    .exigir("INSERT INTO korbe_pec.registro_abate_ocorrencia (id_registro_abate,"
                            " id_ocorrencia_qualidade, banda) VALUES ($1, 1, 'A')"
                            " RETURNING id_registro_abate_ocorrencia",
                            {id})
                    .valor());
            // ON CONFLICT DO NOTHING lets the insert be skipped instead of failing when the
            // document already holds a conflicting row; no id is kept, the cases address documents
            // by DR1/DR2.
            admin.exigir("INSERT INTO korbe_pec.historico_anomalia_dia (id_dia,"
                         " resultado_classificacao, motivo_desclassificacao)"
                         " SELECT id_dia, 'EX', 'HEMATOMA' FROM korbe_pec.registro_abate"
                         " WHERE id_registro_abate = $1 ON CONFLICT DO NOTHING",
                         {id});
        }
        // The cases are meaningless if a record lookup found nothing, so setup stops here in that
        // case.
        QVERIFY(!nomes_[QStringLiteral("R1")].isEmpty() && !nomes_[QStringLiteral("R2")].isEmpty());
        QVERIFY(!nomes_[QStringLiteral("PR2")].isEmpty() &&
                !nomes_[QStringLiteral("PW1")].isEmpty());

        // The statement carries a password: kept out of the server log.
        admin.exigir("SET log_statement = 'none'");
        // Dropped first so a role left by an earlier run of this program does not make CREATE ROLE
        // fail.
        admin.exigir("DROP ROLE IF EXISTS \"" + loginProprio() + "\"");
        admin.exigir(admin
                         .exigir("SELECT format('CREATE ROLE %I LOGIN NOINHERIT PASSWORD %L',"
                                 " $1::text, $2::text)",
                                 {loginProprio(), TestDatabase::loginPassword()})
                         .valor());
        // Logging is restored right after the one statement carrying the password.
        admin.exigir("RESET log_statement");
    }

    // Only touches the database if initTestCase created it; exec is used instead of exigir so that
    // a failing revocation still lets the role be dropped.
    void cleanupTestCase() {
        if (db_) {
            ConexaoTeste admin = ConexaoTeste::administrador(*db_);
            // The login is revoked before it is dropped, undoing what usuarioRevogadoPerdeSessao
            // granted if that case did not run to its end.
            admin.exec("SELECT korbe_seg.revoga_usuario($1)", {loginProprio()});
            admin.exec("DROP ROLE IF EXISTS \"" + loginProprio() + "\"");
        }
        // Releases the test database after all sessions opened here have gone out of scope.
        db_.reset();
    }

    // Direct writes of each user on each written table and column. "" = allowed (tried inside a
    // transaction that is rolled back; the statement must return its row); "-" = a row of a
    // company the user may not read, which the statement does not find (it runs and changes
    // nothing); otherwise the SQLSTATE of the refusal, after which the record and everything
    // around it are unchanged.
    void escritaDireta_data() {
        // Which user's session runs the statement.
        QTest::addColumn<QString>("usuario");
        // The statement, with placeholders still in braces.
        QTest::addColumn<QString>("comando");
        // The record whose surroundings are compared, stored as "{R1}" etc. for estado.
        QTest::addColumn<QString>("alvo");
        // Expected outcome, as explained in the comment above.
        QTest::addColumn<QString>("sqlstate");
        // %1 is the SET clause and %2 the record; RETURNING 1 makes an allowed update return
        // exactly the one row escritaDireta counts.
        const QString upd = QStringLiteral("UPDATE korbe_pec.registro_abate SET %1"
                                           " WHERE id_registro_abate = %2 RETURNING 1");
        // Wraps alvo in braces, so a row written with "R1" reaches estado as "{R1}".
        auto linha = [](const char* nome, const char* usuario, const QString& comando,
                        const char* alvo, const char* sqlstate) {
            QTest::newRow(nome) << QString::fromLatin1(usuario) << comando
                                << QStringLiteral("{%1}").arg(QString::fromLatin1(alvo))
                                << QString::fromLatin1(sqlstate);
        };
        // The slaughter record: server-kept columns, read-only users, restrictions, companies.
        linha("consulta: sequência", "consulta", upd.arg("sequencia_abate = 1", "{R1}"), "R1",
              "42501");
        // 42501 is PostgreSQL's insufficient_privilege: a read-only user may not change even an
        // ordinary column such as the badge.
        linha("consulta: crachá", "consulta", upd.arg("cracha = 'X'", "{R1}"), "R1", "42501");
        linha("consulta: exclui registro", "consulta",
              QStringLiteral("DELETE FROM korbe_pec.registro_abate WHERE id_registro_abate = {R1}"),
              "R1", "42501");
        // A user with no staff row is treated like a read-only user.
        linha("semcadastro: crachá", "semcadastro", upd.arg("cracha = 'X'", "{R1}"), "R1", "42501");
        // Even a supervisor may not set the sequence directly; only the sequence routines change
        // it.
        linha("supervisor: sequência", "supervisor", upd.arg("sequencia_abate = 1", "{R1}"), "R1",
              "42501");
        // The procedência and print columns below are kept by the server, so the operator is
        // refused on each.
        linha("operador: procedência final", "operador",
              upd.arg("procedencia_final = NULL", "{R1}"), "R1", "42501");
        linha("operador: procedência da calha", "operador",
              upd.arg("procedencia_calha = procedencia_final", "{R1}"), "R1", "42501");
        linha("operador: marca de impressão", "operador", upd.arg("imprimiu = 1", "{R1}"), "R1",
              "42501");
        linha("operador: segunda via", "operador",
              upd.arg("segunda_via = 1, usuario_segunda_via = 'SUPERVISOR'", "{R1}"), "R1",
              "42501");
        linha("operador: data da segunda via", "operador",
              upd.arg("data_imp_segunda_via = LOCALTIMESTAMP(0)", "{R1}"), "R1", "42501");
        // The same badge change the read-only users were refused, on a record of the operator's
        // own company.
        linha("operador: crachá da sua empresa", "operador", upd.arg("cracha = 'X'", "{R1}"), "R1",
              "");
        // R2 belongs to company 2, which the operator cannot read: the UPDATE finds no row and
        // returns none, and no error is raised.
        linha("operador: crachá de outra empresa", "operador", upd.arg("cracha = 'X'", "{R2}"),
              "R2", "-");
        // Moving a readable record into a company the user may not read is refused rather than
        // silently done.
        linha("operador: registro para outra empresa", "operador",
              upd.arg("codigo_empresa = 2", "{R1}"), "R1", "42501");
        // The mirror of the operator's cases: restrito reads company 2 only, so R1 is invisible to
        // it and R2 is its own.
        linha("restrito: crachá de outra empresa", "restrito", upd.arg("cracha = 'X'", "{R1}"),
              "R1", "-");
        linha("restrito: crachá da sua empresa", "restrito", upd.arg("cracha = 'X'", "{R2}"), "R2",
              "");
        // restrito may change its company's rows but not delete them.
        linha("restrito: exclui registro (restrição)", "restrito",
              QStringLiteral("DELETE FROM korbe_pec.registro_abate WHERE id_registro_abate = {R2}"),
              "R2", "42501");
        // %1 adds columns and %2 their values after the badge; %3 is the record whose lot, company
        // and date are copied. For example arg(", sequencia_abate", ", 1", "{R1}") inserts R1's
        // lot, company and date with badge '9999/9' and sequence 1.
        const QString inclui = QStringLiteral(
            "INSERT INTO korbe_pec.registro_abate (id_lote_abate, codigo_empresa, data_abate, "
            "cracha%1) SELECT id_lote_abate, codigo_empresa, data_abate, '9999/9'%2"
            " FROM korbe_pec.registro_abate WHERE id_registro_abate = %3 RETURNING 1");
        // restrito may not insert at all, even into its own company.
        linha("restrito: inclui (restrição)", "restrito", inclui.arg("", "", "{R2}"), "R2",
              "42501");
        // Into a lot of a company the user cannot read: the values come from the statement.
        const QString incluiNoLote = QStringLiteral(
            "INSERT INTO korbe_pec.registro_abate (id_lote_abate, codigo_empresa, data_abate,"
            " cracha) VALUES ({L%1}, %2, '{DATA}', '9999/9') RETURNING 1");
        // arg("R1", "1") gives VALUES ({LR1}, 1, '{DATA}', '9999/9'): the lot and company are
        // written out because an INSERT ... SELECT could not read the other company's row.
        linha("restrito: inclui em outra empresa", "restrito", incluiNoLote.arg("R1", "1"), "R1",
              "42501");
        // The same for the operator against company 2's lot.
        linha("operador: inclui em outra empresa", "operador", incluiNoLote.arg("R2", "2"), "R2",
              "42501");
        // 23514 is check_violation: sequence 1 of that day and company is already taken.
        linha("operador: inclui com sequência já usada", "operador",
              inclui.arg(", sequencia_abate", ", 1", "{R1}"), "R1", "23514");
        // A sequence far beyond the next free one is refused the same way as a used one.
        linha("operador: inclui depois da próxima sequência", "operador",
              inclui.arg(", sequencia_abate", ", 100000", "{R1}"), "R1", "23514");
        // The subquery refers to the source row of the outer SELECT, so it yields the highest
        // sequence of the same date and company plus one, which is accepted.
        linha("operador: inclui com a próxima sequência", "operador",
              inclui.arg(", sequencia_abate",
                         ", (SELECT max(x.sequencia_abate) + 1 FROM korbe_pec.registro_abate x"
                         " WHERE x.data_abate = registro_abate.data_abate"
                         " AND x.codigo_empresa = registro_abate.codigo_empresa)",
                         "{R1}"),
              "R1", "");
        // procedencia_final is server-kept on insert as well as on update.
        linha("operador: inclui com procedência", "operador",
              inclui.arg(", procedencia_final", ", 1", "{R1}"), "R1", "42501");
        // A plain insert, with no sequence given, is allowed.
        linha("operador: inclui", "operador", inclui.arg("", "", "{R1}"), "R1", "");
        // R1's lot is not weighed, so the supervisor's delete succeeds and returns its row; it is
        // rolled back.
        linha("supervisor: exclui registro não pesado", "supervisor",
              QStringLiteral("DELETE FROM korbe_pec.registro_abate WHERE id_registro_abate = {R1}"
                             " RETURNING 1"),
              "R1", "");

        // Anomalies of a carcass.
        const QString anomalia = QStringLiteral(
            "INSERT INTO korbe_pec.historico_anomalia (id_registro_abate, motivo_desclassificacao,"
            " resultado_classificacao, ponto_controle, banda, manual)"
            " VALUES (%1, 'CONTUSAO', 'EX', 'CAL', 'B', 1) RETURNING 1");
        // No RETURNING: refused cases never reach the row count.
        linha("consulta: exclui anomalias", "consulta",
              QStringLiteral(
                  "DELETE FROM korbe_pec.historico_anomalia WHERE id_registro_abate = {R1}"),
              "R1", "42501");
        linha("consulta: inclui anomalia", "consulta", anomalia.arg("{R1}"), "R1", "42501");
        // Inserting an anomaly for a record of a company the user cannot read is an error, not a
        // silent no-op.
        linha("operador: inclui anomalia em outra empresa", "operador", anomalia.arg("{R2}"), "R2",
              "42501");
        // AR2 hangs on R2, invisible to the operator, so the DELETE finds nothing.
        linha("operador: exclui anomalia de outra empresa", "operador",
              QStringLiteral("DELETE FROM korbe_pec.historico_anomalia"
                             " WHERE id_historico_anomalia = {AR2} RETURNING 1"),
              "R2", "-");
        // AR1 is readable, but pointing it at R2 is refused; alvo is R2 so the target record's
        // side is what gets compared.
        linha("operador: anomalia para outra empresa", "operador",
              QStringLiteral("UPDATE korbe_pec.historico_anomalia SET id_registro_abate = {R2}"
                             " WHERE id_historico_anomalia = {AR1}"),
              "R2", "42501");
        // Like records, anomalies cannot be inserted by restrito, but the next case shows one can
        // be updated.
        linha("restrito: inclui anomalia (restrição)", "restrito", anomalia.arg("{R2}"), "R2",
              "42501");
        linha("restrito: altera anomalia", "restrito",
              QStringLiteral("UPDATE korbe_pec.historico_anomalia SET banda = 'B'"
                             " WHERE id_historico_anomalia = {AR2} RETURNING 1"),
              "R2", "");
        // Allowed inserts and deletes both run inside a rolled-back transaction, so AR1 still
        // exists for later runs.
        linha("operador: inclui anomalia", "operador", anomalia.arg("{R1}"), "R1", "");
        linha("operador: exclui anomalia", "operador",
              QStringLiteral("DELETE FROM korbe_pec.historico_anomalia"
                             " WHERE id_historico_anomalia = {AR1} RETURNING 1"),
              "R1", "");

        // Quality occurrences.
        const QString ocorrencia =
            QStringLiteral("INSERT INTO korbe_pec.registro_abate_ocorrencia (id_registro_abate,"
                           " id_ocorrencia_qualidade, banda) VALUES (%1, 2, 'B') RETURNING 1");
        // Occurrences follow the same rules as anomalies; this one is addressed by its own id.
        linha("consulta: exclui ocorrência", "consulta",
              QStringLiteral("DELETE FROM korbe_pec.registro_abate_ocorrencia"
                             " WHERE id_registro_abate_ocorrencia = {OR1}"),
              "R1", "42501");
        linha("operador: ocorrência em outra empresa", "operador", ocorrencia.arg("{R2}"), "R2",
              "42501");
        linha("operador: inclui ocorrência", "operador", ocorrencia.arg("{R1}"), "R1", "");

        // Identification documents and their animal-level anomalies.
        const QString anomaliaDia = QStringLiteral(
            "INSERT INTO korbe_pec.historico_anomalia_dia (id_dia, resultado_classificacao,"
            " motivo_desclassificacao) VALUES (%1, 'EX', 'ABSCESSO') RETURNING 1");
        // The document anomaly is keyed by the document id, not by the record.
        linha("consulta: anomalia do DIA", "consulta", anomaliaDia.arg("{DR1}"), "R1", "42501");
        linha("operador: anomalia do DIA de outra empresa", "operador", anomaliaDia.arg("{DR2}"),
              "R2", "42501");
        linha("operador: anomalia do DIA", "operador", anomaliaDia.arg("{DR1}"), "R1", "");
        // The other company's document is not found, so nothing is returned.
        linha("operador: desclassifica DIA de outra empresa", "operador",
              QStringLiteral("UPDATE korbe_pec.dia SET desclassificado = 1"
                             " WHERE id_dia = {DR2} RETURNING 1"),
              "R2", "-");
        // The document number is not among the columns the operator may change.
        linha("operador: número do DIA", "operador",
              QStringLiteral("UPDATE korbe_pec.dia SET numero_dia = 'X' WHERE id_dia = {DR1}"),
              "R1", "42501");
        // Disqualifying a document of the operator's company is allowed.
        linha("operador: desclassifica DIA", "operador",
              QStringLiteral("UPDATE korbe_pec.dia SET desclassificado = 1"
                             " WHERE id_dia = {DR1} RETURNING 1"),
              "R1", "");

        // Weighings: the typification only, of a permitted company.
        linha("operador: tipificação de outra empresa", "operador",
              QStringLiteral("UPDATE korbe_pec.carcaca_pesagem SET id_tipificacao_gado = 0"
                             " WHERE id_carcaca_pesagem = {PR2} RETURNING 1"),
              "R2", "-");
        // W1 is used because R1's lot is not weighed and so has no weighing.
        linha("consulta: tipificação", "consulta",
              QStringLiteral("UPDATE korbe_pec.carcaca_pesagem SET id_tipificacao_gado = 0"
                             " WHERE id_carcaca_pesagem = {PW1}"),
              "W1", "42501");
        // On weighings only the typification may be changed; the weight is refused even for its
        // own company.
        linha("restrito: peso", "restrito",
              QStringLiteral("UPDATE korbe_pec.carcaca_pesagem SET peso_banda_a = 1"
                             " WHERE id_carcaca_pesagem = {PR2}"),
              "R2", "42501");
        // The typification of restrito's own company's weighing is allowed.
        linha("restrito: tipificação", "restrito",
              QStringLiteral("UPDATE korbe_pec.carcaca_pesagem SET id_tipificacao_gado = 0"
                             " WHERE id_carcaca_pesagem = {PR2} RETURNING 1"),
              "R2", "");

        // Tables only the server writes, and the graphics upload log.
        linha("supervisor: histórico de sequência", "supervisor",
              QStringLiteral("INSERT INTO korbe_pec.historico_seq_registro_abate"
                             " (id_registro_abate, sequencia_abate_atual, reorganizar_sequencia,"
                             " operacao) VALUES ({R1}, 1, 0, 'A')"),
              "R1", "42501");
        // No WHERE clause: every layout row would change, and estado compares all of them whatever
        // the alvo.
        linha("supervisor: uso do layout", "supervisor",
              QStringLiteral("UPDATE korbe_ven.layout_exp SET usuario_ultima_utilizacao = 'X'"),
              "R1", "42501");
        // %1 adds columns and %2 values after the file name, so arg("", "") is the plain insert.
        const QString envio = QStringLiteral(
            "INSERT INTO korbe_pcp.arquivos_grf_impressao (nome_arquivo%1) VALUES ('A.GRF'%2)"
            " RETURNING 1");
        // The author of an upload is filled by the server; a client-given author is refused.
        linha("operador: autor do envio de gráficos", "operador",
              envio.arg(", usuario_impressao", ", 'SUPERVISOR'"), "R1", "42501");
        linha("consulta: envio de gráficos", "consulta", envio.arg("", ""), "R1", "42501");
        // Allowed; rotinasPermitidas checks what the server fills in.
        linha("operador: envio de gráficos", "operador", envio.arg("", ""), "R1", "");

        // Writers of server-kept data, the revocation routine and the owner's tables.
        linha("supervisor: rotina interna de procedências", "supervisor",
              QStringLiteral("SELECT korbe_pec.atualiza_procedencias(ARRAY[{R1}]::numeric[])"),
              "R1", "42501");
        // The revocation routine is the administrator's: a supervisor revoking another user is
        // refused.
        linha("supervisor: revogação de usuário", "supervisor",
              QStringLiteral("SELECT korbe_seg.revoga_usuario('operador')"), "R1", "42501");
        // Locking the routine lock rows needs access to the table, which no user session has.
        linha("supervisor: travas das rotinas", "supervisor",
              QStringLiteral("SELECT * FROM korbe_seg.trava_rotina FOR UPDATE"), "R1", "42501");
    }
    // Runs one row of escritaDireta_data and checks its outcome by the rules in the comment above
    // the data function.
    void escritaDireta() {
        QFETCH(QString, usuario);
        QFETCH(QString, comando);
        QFETCH(QString, alvo);
        QFETCH(QString, sqlstate);
        // The administrator session reads every company, so the snapshot covers rows the user
        // cannot see.
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste sessao = korbe::test::sessaoHabilitada(*db_, usuario.toStdString());
        // Taken before the statement so that any side effect, including server-kept counts, shows
        // up as a difference.
        const std::string antes = estado(admin, alvo);
        const std::string sql = preenche(comando).toStdString();
        // Allowed: the write is rolled back right after, so the final comparison must still find
        // everything unchanged.
        if (sqlstate.isEmpty()) {
            sessao.exigir("BEGIN");
            Resultado r = sessao.exec(sql);
            sessao.exigir("ROLLBACK");
            QVERIFY2(r.ok, r.mensagem.c_str());
            QCOMPARE(r.linhas.size(), std::size_t(1));
        } else if (sqlstate == QLatin1String("-")) {
            Resultado r = sessao.exec(sql);
            QVERIFY2(r.ok, r.mensagem.c_str());
            QCOMPARE(r.linhas.size(), std::size_t(0));
        } else {
            // Refused: the message is the SQL so a failure names the statement; the SQLSTATE must
            // match exactly and the server must give a message.
            Resultado r = sessao.exec(sql);
            QVERIFY2(!r.ok, sql.c_str());
            QCOMPARE(texto(r.sqlstate), sqlstate);
            QVERIFY(!r.mensagem.empty());
        }
        // Checked in all three branches, so neither a refusal nor a rolled-back write may leave a
        // trace.
        QCOMPARE(texto(estado(admin, alvo)), texto(antes));
    }

    // The server's routines that write: the sequence routines check the renumbering right and
    // the company (of the call and of the record), the print marking the print permission and
    // the company, the classification routines the right to change the record.
    void rotinas_data() {
        // Same columns as escritaDireta_data, but here alvo is already braced and every row is
        // expected to fail.
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("alvo");
        QTest::addColumn<QString>("sqlstate");
        // The command is read as UTF-8; the other columns are ASCII.
        auto linha = [](const char* nome, const char* usuario, const char* comando,
                        const char* alvo, const char* sqlstate) {
            QTest::newRow(nome) << QString::fromLatin1(usuario) << QString::fromUtf8(comando)
                                << QString::fromLatin1(alvo) << QString::fromLatin1(sqlstate);
        };
        // consulta lacks the renumbering right.
        linha("consulta: adianta", "consulta",
              "CALL pkg_registro_abate.adianta_sequencia({W1}, '{DATA}', 1, {LW1})", "{W1}",
              "42501");
        // The operator may write records but not renumber them.
        linha("operador: reorganiza", "operador",
              "CALL pkg_registro_abate.reorganiza_sequencia('{DATA}', 1)", "{W1}", "42501");
        // W1 is company 1's, which restrito cannot touch.
        linha("restrito: retarda em outra empresa", "restrito",
              "CALL pkg_registro_abate.retarda_sequencia({W1}, '{DATA}', 1, {LW1})", "{W1}",
              "42501");
        // The call names company 2, restrito's own, but W1 is company 1's: the record's company is
        // checked, not only the one passed.
        linha("restrito: adianta registro de outra empresa pela sua", "restrito",
              "CALL pkg_registro_abate.adianta_sequencia({W1}, '{DATA}', 2, {LW1})", "{W1}",
              "42501");
        // The company is passed directly; restrito may renumber only company 2.
        linha("restrito: reorganiza outra empresa", "restrito",
              "CALL pkg_registro_abate.reorganiza_sequencia('{DATA}', 1)", "{W1}", "42501");
        // The undo is tried on the day before, still for company 1.
        linha("restrito: desfaz reorganização de outra empresa", "restrito",
              "CALL pkg_registro_abate.desfazer_reorganizacao_seq('{DATA}'::date - 1, 1)", "{W1}",
              "42501");
        // Marking a print needs the print permission, which consulta lacks.
        linha("consulta: marca impressão", "consulta",
              "CALL pkg_registro_abate.marca_impressao('{CR1}', 0, 1, '{DATA}')", "{R1}", "42501");
        // CR2 is R2's badge, company 2, not permitted to the operator.
        linha("operador: marca impressão de outra empresa", "operador",
              "CALL pkg_registro_abate.marca_impressao('{CR2}', 1, 2, '{DATA}')", "{R2}", "42501");
        // Classifying needs the right to change the record.
        linha("consulta: classifica pH", "consulta",
              "CALL pkg_registro_abate.classifica_ph({R1}, 0)", "{R1}", "42501");
        linha("operador: classifica cronologia de outra empresa", "operador",
              "CALL pkg_registro_abate.classifica_cronologia({R2})", "{R2}", "42501");
        // DR1 and LR1 are company 1's document and lot.
        linha("restrito: cronologia de lote de outra empresa", "restrito",
              "CALL pkg_registro_abate.verifica_cronologia_sem_commit({DR1}, NULL, {LR1})", "{R1}",
              "42501");
        // The routine refuses the other company's document as the direct insert did.
        linha("operador: anomalia de DIA de outra empresa", "operador",
              "CALL pkg_historico_anomalia.insere_anomalia_dia({DR2}, 'ABSCESSO', 'EX')", "{R2}",
              "42501");
        // The HEMATOMA document anomaly was inserted by initTestCase, so the refusal is what keeps
        // it.
        linha("consulta: exclui anomalia de DIA", "consulta",
              "CALL pkg_historico_anomalia.exclui_anomalia_dia({DR1}, 'HEMATOMA')", "{R1}",
              "42501");
    }
    // Every row here must fail with the expected SQLSTATE; no transaction is opened since nothing
    // should be written, which the final comparison confirms.
    void rotinas() {
        QFETCH(QString, usuario);
        QFETCH(QString, comando);
        QFETCH(QString, alvo);
        QFETCH(QString, sqlstate);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        ConexaoTeste sessao = korbe::test::sessaoHabilitada(*db_, usuario.toStdString());
        const std::string antes = estado(admin, alvo);
        const std::string sql = preenche(comando).toStdString();
        Resultado r = sessao.exec(sql);
        QVERIFY2(!r.ok, sql.c_str());
        QCOMPARE(texto(r.sqlstate), sqlstate);
        QCOMPARE(texto(estado(admin, alvo)), texto(antes));
    }

    // The other side: the users allowed to run them still do.
    void rotinasPermitidas() {
        // Each call below goes through exigir, unlike the exec of the refused cases.
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const std::string r2 = nomes_[QStringLiteral("R2")].toStdString();
        // Reads R2's sequence as the administrator, independent of any user session.
        const auto sequencia = [&] {
            return admin
                .exigir("SELECT sequencia_abate FROM korbe_pec.registro_abate"
                        " WHERE id_registro_abate = $1",
                        {r2})
                .valor();
        };
        // Kept to prove the two calls below cancel out.
        const std::string antes = sequencia();
        // restrito enabled with "2", the same company number the calls below pass.
        ConexaoTeste restrito = korbe::test::sessaoHabilitada(*db_, "restrito", "2");
        // Retarding R2 must change its sequence; the later cases need R2 back, so the opposite
        // call follows.
        restrito.exigir(preenche("CALL pkg_registro_abate.retarda_sequencia({R2}, '{DATA}', 2, "
                                 "{LR2})")
                            .toStdString());
        QVERIFY(sequencia() != antes);
        restrito.exigir(preenche("CALL pkg_registro_abate.adianta_sequencia({R2}, '{DATA}', 2, "
                                 "{LR2})")
                            .toStdString());
        // Advancing once undoes the retard, leaving R2's sequence as it was for other cases.
        QCOMPARE(texto(sequencia()), texto(antes));

        // The operator's calls run in a transaction rolled back right after, so they need only
        // succeed.
        ConexaoTeste operador = korbe::test::sessaoHabilitada(*db_, "operador");
        operador.exigir("BEGIN");
        operador.exigir(preenche("CALL pkg_registro_abate.classifica_ph({R1}, 0)").toStdString());
        operador.exigir(
            preenche("CALL pkg_registro_abate.verifica_cronologia_sem_commit({DR1}, NULL, {LR1})")
                .toStdString());
        operador.exigir("ROLLBACK");

        // The supervisor marks R1's badge as printed; within the same transaction the mark is
        // already visible.
        ConexaoTeste supervisor = korbe::test::sessaoHabilitada(*db_, "supervisor");
        supervisor.exigir("BEGIN");
        supervisor.exigir(
            preenche("CALL pkg_registro_abate.marca_impressao('{CR1}', 0, 1, '{DATA}')")
                .toStdString());
        QCOMPARE(texto(supervisor
                           .exigir(preenche("SELECT imprimiu FROM korbe_pec.registro_abate"
                                            " WHERE id_registro_abate = {R1}")
                                       .toStdString())
                           .valor()),
                 QString("1"));
        // Rolled back so R1 stays unprinted for the other cases.
        supervisor.exigir("ROLLBACK");

        // The graphics upload log gets its author and time from the server.
        operador.exigir("BEGIN");
        // RETURNING reads back what the server filled in, before the rollback removes the row.
        Resultado envio = operador.exigir(
            "INSERT INTO korbe_pcp.arquivos_grf_impressao (nome_arquivo) VALUES ('A.GRF')"
            " RETURNING usuario_impressao, data_impressao IS NOT NULL");
        operador.exigir("ROLLBACK");
        // The author is the user in upper case, OPERADOR, though the statement gave none.
        QCOMPARE(texto(envio.valor(0, 0)), QString("OPERADOR"));
        QCOMPARE(texto(envio.valor(0, 1)), QString("t"));
    }

    // The routines' locks are rows of a table no login reaches: advisory locks on the keys the
    // routines used to take stop nobody (logins may not take advisory locks at all; another
    // session of the cluster owner holds them here). A routine lock held too long is an error
    // after the lock timeout, not an endless wait.
    void travasDasRotinas() {
        // Uses its own day, apart from the one the other cases use.
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // This day string is also part of the lock keys and the routine calls below.
        const std::string data = korbe::test::diaDemo(admin, 60);
        // Fills that day through korbe_demo.gera_dia; the reorganizations below run on it for
        // company 2.
        admin.exigir("SELECT korbe_demo.gera_dia($1::date, 2, 2, 4)", {data});

        // A second administrator session holds the advisory locks, so they belong to another
        // session than the one calling the routine.
        ConexaoTeste consultiva = ConexaoTeste::administrador(*db_);
        // The keys are hashed with hashtext; the sequence key carries the same date and company 2
        // as the reorganize call below.
        for (const std::string& chave :
             {std::string("korbe.habilita_papel:supervisor"),
              std::string("korbe.habilita_papel:restrito"), "korbe.sequencia_abate:" + data + ":2"})
            consultiva.exigir("SELECT pg_advisory_lock(hashtext($1))", {chave});
        // A plain login, not enabled; NOWAIT makes any answer come at once.
        ConexaoTeste login = ConexaoTeste::usuario(*db_, "semcadastro");
        // Locking the rows would need access to the table; 42501 shows the login has none.
        Resultado tabela = login.exec("SELECT * FROM korbe_seg.trava_rotina FOR UPDATE NOWAIT");
        QVERIFY(!tabela.ok);
        QCOMPARE(texto(tabela.sqlstate), QString("42501"));

        // Enabled with "2", the company the calls below pass.
        ConexaoTeste restrito = korbe::test::sessaoHabilitada(*db_, "restrito", "2");
        QElapsedTimer relogio;
        relogio.start();
        // Must finish despite the advisory locks; under 4000 ms shows they were not waited on.
        restrito.exigir("CALL pkg_registro_abate.reorganiza_sequencia($1::date, 2)", {data});
        QVERIFY2(relogio.elapsed() < 4000, "a trava consultiva de outra sessão não deve segurar");

        // A routine's lock held by another transaction: refused after the lock timeout.
        admin.exigir("BEGIN");
        // Holds the routine's lock inside the open administrator transaction; the key has no
        // "korbe." prefix, unlike the advisory keys.
        admin.exigir("SELECT korbe_seg.trava_rotina($1)", {"sequencia_abate:" + data + ":2"});
        relogio.restart();
        // Waits on the lock held above and then fails; exec is used since failure is expected.
        Resultado espera =
            restrito.exec("CALL pkg_registro_abate.reorganiza_sequencia($1::date, 2)", {data});
        // Released only after the call has returned, so the call could not have got the lock.
        admin.exigir("ROLLBACK");
        QVERIFY(!espera.ok);
        // 55P03 is lock_not_available, with the routine's own message.
        QCOMPARE(texto(espera.sqlstate), QString("55P03"));
        QCOMPARE(texto(espera.mensagem),
                 QString("Rotina em uso por outra sessão: tente novamente em instantes"));
        // The refusal came only after at least 4500 ms, not at once.
        QVERIFY(relogio.elapsed() >= 4500);
        // Frees every advisory lock of that session.
        consultiva.exigir("SELECT pg_advisory_unlock_all()");
    }

    // Nobody creates functions in public; and where public is writable anyway (a database
    // upgraded from an older server), a shadowing MONTHS_BETWEEN is not what the routines run.
    void sombraEmPublic() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // A shadow that fails loudly if anything runs it.
        const char* const sombra =
            "CREATE FUNCTION public.months_between(date, date) RETURNS numeric LANGUAGE plpgsql"
            " AS $$ BEGIN RAISE EXCEPTION 'sombra executada'; END $$";
        // A plain login is refused creating functions in public.
        ConexaoTeste login = ConexaoTeste::usuario(*db_, "semcadastro");
        Resultado recusa = login.exec(sombra);
        QVERIFY(!recusa.ok);
        QCOMPARE(texto(recusa.sqlstate), QString("42501"));

        // No login creates anything even then: the shadow is the cluster owner's.
        admin.exigir("GRANT CREATE ON SCHEMA public TO PUBLIC");
        // The administrator creates the shadow while public is writable.
        Resultado criada = admin.exec(sombra);
        // The right is revoked before the check, so public is not left writable if the create
        // failed.
        admin.exigir("REVOKE CREATE ON SCHEMA public FROM PUBLIC");
        QVERIFY2(criada.ok, criada.mensagem.c_str());

        // The shadow is there and would fail whoever ran it.
        Resultado direta = admin.exec("SELECT public.months_between(current_date, current_date)");
        // The message of the error raised by the shadow, showing it is in place.
        QCOMPARE(texto(direta.mensagem), QString("sombra executada"));

        // W1's document gets an age that only MONTHS_BETWEEN of two dates can tell.
        const std::string dia = nomes_[QStringLiteral("DW1")].toStdString();
        // Saved so the document can be put back after the test.
        Resultado original = admin.exigir(
            "SELECT idade_meses, data_nascimento FROM korbe_pec.dia WHERE id_dia = $1", {dia});
        // With no stored age and a birth date, the routine has to compute the age from the dates.
        admin.exigir(
            "UPDATE korbe_pec.dia SET idade_meses = NULL, data_nascimento = DATE '2020-01-01'"
            " WHERE id_dia = $1",
            {dia});
        // The supervisor runs the classification in a transaction that is rolled back.
        ConexaoTeste supervisor = korbe::test::sessaoHabilitada(*db_, "supervisor");
        supervisor.exigir("BEGIN");
        Resultado r = supervisor.exec(
            preenche("CALL pkg_registro_abate.classifica_cronologia({W1})").toStdString());
        supervisor.exigir("ROLLBACK");
        // The shadow is dropped and the document restored before the check, so a failure leaves
        // neither behind.
        admin.exigir("DROP FUNCTION public.months_between(date, date)");
        // The saved values are bound as text and cast back to their types.
        admin.exigir(
            "UPDATE korbe_pec.dia SET idade_meses = $2::numeric, data_nascimento = $3::date"
            " WHERE id_dia = $1",
            {dia, original.linhas.at(0).at(0), original.linhas.at(0).at(1)});
        // The call succeeded, so it did not run the shadow, which would have raised 'sombra
        // executada'.
        QVERIFY2(r.ok, r.mensagem.c_str());
    }

    // The role's settings: bound values are never logged for a session of this database, and
    // neither a login user nor the enabled role can turn the statement logging's back on (the
    // error logging's can only be changed by a session for its own statements). A password or
    // setting given to korbe_user itself opens nothing: it cannot log in, and the enabling checks
    // the stored hash.
    void configuracoesDoPapel() {
        // Kept for resetting korbe_user at the end.
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // A plain login, not enabled, already has both settings at zero.
        ConexaoTeste login = ConexaoTeste::usuario(*db_, "operador");
        Resultado registro = login.exigir("SELECT current_setting('log_parameter_max_length'),"
                                          " current_setting('log_parameter_max_length_on_error')");
        QCOMPARE(texto(registro.valor(0, 0)), QString("0"));
        QCOMPARE(texto(registro.valor(0, 1)), QString("0"));
        // The enabled role must not undo them either.
        ConexaoTeste sessao = korbe::test::sessaoHabilitada(*db_, "operador");
        // Each command in turn must be refused with 42501.
        for (const char* comando :
             {"SET log_parameter_max_length = -1",
              "ALTER ROLE korbe_user SET log_parameter_max_length = -1",
              "ALTER ROLE korbe_user SET log_statement = 'all'", "ALTER ROLE korbe_user LOGIN",
              "ALTER ROLE korbe_user SUPERUSER",
              "ALTER ROLE operador SET log_parameter_max_length = -1"}) {
            Resultado r = sessao.exec(comando);
            QVERIFY2(!r.ok, comando);
            QCOMPARE(texto(r.sqlstate), QString("42501"));
        }
        // PostgreSQL lets a role set its own password and user-level settings; whether or not
        // the server takes them, they must change nothing.
        sessao.exec("ALTER ROLE korbe_user PASSWORD 'tentativa-de-senha'");
        // The result is not checked; only its effect on the next session matters.
        sessao.exec("ALTER ROLE korbe_user SET search_path = pg_temp");
        // A new enabled session still has the usual search_path, not pg_temp.
        ConexaoTeste seguinte = korbe::test::sessaoHabilitada(*db_, "supervisor");
        QCOMPARE(texto(seguinte.exigir("SHOW search_path").valor()),
                 QString("\"$user\", public, korbe_compat"));
        // Connects as korbe_user itself with the password tried above.
        const std::string conninfo =
            db_->serverConninfo() + " user=korbe_user password=tentativa-de-senha";
        // A direct libpq connection must not succeed.
        PGconn* direto = PQconnectdb(conninfo.c_str());
        QVERIFY(PQstatus(direto) != CONNECTION_OK);
        // PQfinish frees the connection object whether or not it connected.
        PQfinish(direto);
        // Enabling with the tried password is refused: 28P01 is invalid_password.
        Resultado outra =
            ConexaoTeste::usuario(*db_, "restrito").habilitaPapel("tentativa-de-senha");
        QCOMPARE(texto(outra.sqlstate), QString("28P01"));
        // Clears whatever the session may have managed to set on korbe_user.
        admin.exigir("ALTER ROLE korbe_user PASSWORD NULL");
        admin.exigir("ALTER ROLE korbe_user RESET ALL");
    }

    // Refused role passwords are counted per login (surviving the rollback of their
    // transaction) and each try waits longer; a successful enabling starts the count again.
    void senhasRecusadasEsperam() {
        // Reads the failure count; the tries are made from another session.
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // A successful enabling first, so the count starts at zero; the session is closed at once.
        korbe::test::sessaoHabilitada(*db_, "operador");
        // The count is the last value of the login's sequence; sequence values are not undone by a
        // rollback, which is how refusals survive it.
        auto falhas = [&] {
            return texto(admin
                             .exigir("SELECT (pg_sequence_last_value("
                                     "korbe_seg.sequencia_falhas('operador')))")
                             .valor());
        };
        QCOMPARE(falhas(), QString("0"));
        // One plain session makes all three tries.
        ConexaoTeste sessao = ConexaoTeste::usuario(*db_, "operador");
        // Three refused tries, each counted and each slower than the last.
        for (int n = 1; n <= 3; ++n) {
            QElapsedTimer relogio;
            relogio.start();
            Resultado r = sessao.habilitaPapel("senha-errada");
            QCOMPARE(texto(r.sqlstate), QString("28P01"));
            // the wait comes before the answer, for the refusals counted until then
            QVERIFY(relogio.elapsed() >= 200 * (n - 1) - 20);
            // The count after the nth refusal is n.
            QCOMPARE(falhas(), QString::number(n));
        }
        // A successful enabling brings the count back to zero.
        korbe::test::sessaoHabilitada(*db_, "operador");
        QCOMPARE(falhas(), QString("0"));
    }

    // A user taken out of the system loses its open sessions at once, and cannot enable again.
    void usuarioRevogadoPerdeSessao() {
        // Sets up this test's own login as a full user, then revokes it.
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const std::string login = loginProprio();
        // The same login-side grants as the other test users.
        admin.exigir("GRANT korbe_acesso TO \"" + login + "\"");
        // Prepares the users before the staff and company rows below are added.
        admin.exigir("SELECT korbe_seg.prepara_usuarios()");
        // Staff row with the login's upper-cased name and company 1, like OPERADOR.
        admin.exigir("INSERT INTO korbe_rh.funcionario (nome, username, codigo_empresa,"
                     " visualiza_rastreabilidade) VALUES ('Teste', upper($1), 1, 1)",
                     {login});
        // Permits company 1 to the login, so R1 is writable.
        admin.exigir("INSERT INTO korbe.usuario_empresa VALUES (upper($1), 1)", {login});
        // Enabled before the revocation, so the session stays open during it.
        ConexaoTeste sessao = korbe::test::sessaoHabilitada(*db_, login);
        // A no-op change of R1 shows the session could write before.
        QVERIFY(sessao
                    .exec(preenche("UPDATE korbe_pec.registro_abate SET cracha = cracha"
                                   " WHERE id_registro_abate = {R1}")
                              .toStdString())
                    .ok);

        // The revocation returns 1 for this login.
        QCOMPARE(texto(admin.exigir("SELECT korbe_seg.revoga_usuario($1)", {login}).valor()),
                 QString("1"));
        // 'X' would change R1; the last check shows it did not.
        Resultado depois = sessao.exec(
            preenche("UPDATE korbe_pec.registro_abate SET cracha = 'X' WHERE id_registro_abate = "
                     "{R1}")
                .toStdString());
        QVERIFY(!depois.ok);
        // Neither a new session nor, where one gets in anyway, a new enabling.
        Resultado nova = korbe::test::tentaConexao(korbe::test::conninfoUsuario(*db_, login));
        // The new connection is refused with 42501.
        QVERIFY(!nova.ok);
        QCOMPARE(texto(nova.sqlstate), QString("42501"));
        // CONNECT is granted only for the next attempt, so a session gets in and the enabling
        // itself is tried.
        admin.exigir("GRANT CONNECT ON DATABASE \"" + db_->name() + "\" TO \"" + login + "\"");
        Resultado habilitacao =
            ConexaoTeste::usuario(*db_, login).habilitaPapel(TestDatabase::rolePassword());
        // Revoked again before the checks, so a failed check leaves the login without CONNECT.
        admin.exigir("REVOKE CONNECT ON DATABASE \"" + db_->name() + "\" FROM \"" + login + "\"");
        QVERIFY(!habilitacao.ok);
        // The enabling is refused with 42501 even with the right role password.
        QCOMPARE(texto(habilitacao.sqlstate), QString("42501"));
        // R1's badge is still not 'X', so the open session's write did not land.
        QVERIFY(admin
                    .exigir(preenche("SELECT cracha <> 'X' FROM korbe_pec.registro_abate"
                                     " WHERE id_registro_abate = {R1}")
                                .toStdString())
                    .valor() == "t");
    }
};

// Runs the cases without a GUI application; the moc include below is needed because the Q_OBJECT
// class is defined in this file.
QTEST_GUILESS_MAIN(TstDbDireitos)
#include "tst_db_direitos.moc"
