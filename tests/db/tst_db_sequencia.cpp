// Slaughter sequence routines: day-wide reorganization and its undo, single-record advance and
// delay, the history rows they leave and the permission they need.
#include "ConexaoTeste.h"

#include <QtTest>

#include <map>
#include <memory>

using korbe::test::ConexaoTeste;
using korbe::test::Resultado;
using korbe::test::TestDatabase;
using korbe::test::texto;

namespace {

// One row of registrosDoDia: record id, the id of its lot, the lot's own sequence and the record's
// slaughter sequence. The tests use a row's index in the vector as its place in lot order.
struct Registro {
    std::string id;
    std::string lote;
    int loteSequencia = 0;
    int sequencia = 0;
};

// The records of a date and company, in lot order and then by current sequence.
std::vector<Registro> registrosDoDia(const ConexaoTeste& c, const std::string& data,
                                     const std::string& empresa) {
    // Filters on the lot's date, not the record's. The last ORDER BY key, the record id, breaks
    // ties so that positions stay stable even when two records share a number.
    Resultado r = c.exigir(
        "SELECT r.id_registro_abate, r.id_lote_abate, l.sequencia, r.sequencia_abate"
        "  FROM korbe_pec.registro_abate r JOIN korbe_pec.lote_abate l USING (id_lote_abate)"
        " WHERE l.data = $1 AND r.codigo_empresa = $2"
        " ORDER BY l.sequencia, r.sequencia_abate, r.id_registro_abate",
        {data, empresa});
    // Columns come back as optional text and are dereferenced directly. The two sequences are
    // parsed with stoi.
    std::vector<Registro> saida;
    for (const auto& linha : r.linhas)
        saida.push_back({*linha[0], *linha[1], std::stoi(*linha[2]), std::stoi(*linha[3])});
    return saida;
}

// Keys the sequences by record id so that comparisons ignore row order. QCOMPARE on two of these
// maps checks every record's number at once.
std::map<std::string, int> sequencias(const std::vector<Registro>& registros) {
    std::map<std::string, int> saida;
    for (const auto& r : registros)
        saida[r.id] = r.sequencia;
    return saida;
}

// A day of company 2 at `deslocamento` days after the demo day: `lotes` closed lots of
// `registros` records numbered in lot order. Returns the date.
std::string criaDia(const ConexaoTeste& admin, int deslocamento, int lotes, int registros) {
    // Callers pass proximoDia_++ here, so each test and each data row builds its own day and no
    // day is shared between tests.
    const std::string data = korbe::test::diaDemo(admin, deslocamento);
    // Arguments are the date, company 2, the number of lots and the number of records per lot. For
    // example, 3 and 6 give 18 records numbered 1 to 18 in lot order.
    admin.exigir("SELECT korbe_demo.gera_dia($1::date, 2, $2::integer, $3::integer)",
                 {data, std::to_string(lotes), std::to_string(registros)});
    return data;
}

// A day of two lots of three records, lot 2 slaughtered before lot 1. Returns the date.
std::string criaDiaForaDeOrdem(const ConexaoTeste& admin, int deslocamento) {
    const std::string data = criaDia(admin, deslocamento, 2, 3);
    // Traced with 2 lots of 3: lot 1's records go from 1..3 to 4..6 and lot 2's from 4..6 to 1..3.
    // The numbers simply swap halves, and a later reorganization has every record to fix.
    admin.exigir(
        "UPDATE korbe_pec.registro_abate SET sequencia_abate = CASE WHEN sequencia_abate <= 3"
        " THEN sequencia_abate + 3 ELSE sequencia_abate - 3 END"
        " WHERE data_abate = $1 AND codigo_empresa = 2",
        {data});
    return data;
}

// A date (yyyy-mm-dd) as the server's messages write it.
QString diaBr(const std::string& data) {
    // An input that does not parse gives an invalid QDate, and this then returns an empty string.
    return QDate::fromString(texto(data), Qt::ISODate).toString("dd/MM/yyyy");
}

// Sequence numbers held by more than one record of a date and company.
long duplicados(const ConexaoTeste& admin, const std::string& data) {
    // Groups the date's records by company and number and counts the groups with more than one
    // row. Zero means no number is held twice.
    return std::stol(admin
                         .exigir("SELECT count(*) FROM (SELECT 1 FROM korbe_pec.registro_abate"
                                 " WHERE data_abate = $1 GROUP BY codigo_empresa, sequencia_abate"
                                 " HAVING count(*) > 1) x",
                                 {data})
                         .valor());
}

// Returns "total/undone", for example "12/0", as one string so a single QCOMPARE can show the
// history is untouched. It counts the history rows of every record on the date, whatever their
// company.
std::string contaHistorico(const ConexaoTeste& admin, const std::string& data) {
    return admin
        .exigir("SELECT count(*) || '/' || count(*) FILTER (WHERE h.desfeita = 1)"
                "  FROM korbe_pec.historico_seq_registro_abate h"
                "  JOIN korbe_pec.registro_abate r USING (id_registro_abate)"
                " WHERE r.data_abate = $1",
                {data})
        .valor();
}

// A record of company 2 added to a lot with the given number; returns its id.
std::string insereRegistro(const ConexaoTeste& admin, const std::string& lote,
                           const std::string& data, int sequencia) {
    // The badge is "9999/" plus the number. RETURNING gives the new record's generated id as the
    // single value.
    return admin
        .exigir("INSERT INTO korbe_pec.registro_abate (id_lote_abate, codigo_empresa, data_abate,"
                " sequencia_abate, cracha) VALUES ($1, 2, $2, $3, $4)"
                " RETURNING id_registro_abate",
                {lote, data, std::to_string(sequencia), "9999/" + std::to_string(sequencia)})
        .valor();
}

} // namespace

class TstDbSequencia : public QObject {
    Q_OBJECT

private:
    // Created once in initTestCase and shared by every test. Isolation comes from giving each test
    // a different day.
    std::unique_ptr<TestDatabase> db_;
    // Offset from the demo day for the next test day. It is incremented once per test run and per
    // data row.
    int proximoDia_ = 40;

private Q_SLOTS:
    // One database named "db_sequencia" serves the whole class. cleanupTestCase destroys it.
    void initTestCase() { db_ = std::make_unique<TestDatabase>("db_sequencia"); }
    void cleanupTestCase() { db_.reset(); }

    // The row "E" numbers per company and the row "G" numbers across all companies. The test
    // expects company 2's record at lot-order place p to become fator*(p+1), so "G" expects only
    // even numbers.
    void reorganizaEDesfaz_data() {
        QTest::addColumn<QString>("tipoSequencia");
        QTest::addColumn<int>("fator"); // new number of the record at lot-order position p
        QTest::newRow("sequência por empresa") << "E" << 1;
        QTest::newRow("sequência de todas as empresas") << "G" << 2;
    }
    void reorganizaEDesfaz() {
        QFETCH(QString, tipoSequencia);
        QFETCH(int, fator);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        admin.exigir("UPDATE korbe.config_korbe SET tipo_sequencia_abate = $1",
                     {tipoSequencia.toStdString()});
        const std::string data = criaDia(admin, proximoDia_++, 3, 6);

        // Slaughtered in reverse lot order, numbered 2, 4, 6...
        admin.exigir("UPDATE korbe_pec.registro_abate r SET sequencia_abate = 2 * x.n"
                     "  FROM (SELECT r2.id_registro_abate, row_number() OVER"
                     "          (ORDER BY l.sequencia DESC, r2.sequencia_abate) n"
                     "          FROM korbe_pec.registro_abate r2 JOIN korbe_pec.lote_abate l USING "
                     "(id_lote_abate)"
                     "         WHERE l.data = $1 AND r2.codigo_empresa = 2) x"
                     " WHERE x.id_registro_abate = r.id_registro_abate",
                     {data});
        // After the reversal, lot 3 holds 2..12, lot 2 holds 14..24 and lot 1 holds 26..36. Read
        // in lot order, antes therefore starts with 26, 28, ... 36.
        const std::vector<Registro> antes = registrosDoDia(admin, data, "2");
        QCOMPARE(antes.size(), std::size_t(18));

        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor", "2");
        // The day and company are passed as text. The call runs in the supervisor's session so the
        // history records that user.
        s.exigir("CALL pkg_registro_abate.reorganiza_sequencia($1, $2)", {data, "2"});

        // Every record numbered by its place in lot order; one history row per change.
        const std::map<std::string, int> seqAntes = sequencias(antes);
        const std::map<std::string, int> seqDepois = sequencias(registrosDoDia(admin, data, "2"));
        int alterados = 0;
        // Worked example for "E": place 0 was 26 and becomes 1, and no place keeps its number, so
        // 18 records change. For "G", places 6..11 expect 14..24, which they already hold, so only
        // 12 change.
        for (std::size_t p = 0; p < antes.size(); ++p) {
            const int esperado = fator * static_cast<int>(p + 1);
            QCOMPARE(seqDepois.at(antes[p].id), esperado);
            // reorganizar_sequencia = 1 selects the history rows of the renumbering only, not
            // those of single advances or delays.
            Resultado h = admin.exigir(
                "SELECT sequencia_abate_anterior, sequencia_abate_atual, usuario_alteracao,"
                "       data_alteracao IS NOT NULL"
                "  FROM korbe_pec.historico_seq_registro_abate"
                " WHERE id_registro_abate = $1 AND reorganizar_sequencia = 1",
                {antes[p].id});
            // An unchanged record must leave no history row, so the undo has nothing to restore
            // for it.
            if (esperado == antes[p].sequencia) {
                QCOMPARE(h.linhas.size(), std::size_t(0));
                continue;
            }
            ++alterados;
            QCOMPARE(h.linhas.size(), std::size_t(1));
            QCOMPARE(texto(h.valor(0, 0)), QString::number(antes[p].sequencia));
            QCOMPARE(texto(h.valor(0, 1)), QString::number(esperado));
            // The history stores the user's login in upper case, even though the session was
            // opened as "supervisor".
            QCOMPARE(texto(h.valor(0, 2)), QString("SUPERVISOR"));
            // "t" is PostgreSQL's text for boolean true, meaning the change time was filled in.
            QCOMPARE(texto(h.valor(0, 3)), QString("t"));
        }
        // 12 is the lowest count over both data rows, reached by "G". "E" changes all 18.
        QVERIFY(alterados >= 12);

        // The lot list now offers the undo for that day and company.
        QCOMPARE(
            texto(
                s.exigir(
                     "SELECT 1 POSSUI_REORGANIZACAO FROM KORBE_PEC.REGISTRO_ABATE R"
                     " JOIN KORBE_PEC.HISTORICO_SEQ_REGISTRO_ABATE H ON R.ID_REGISTRO_ABATE = "
                     "H.ID_REGISTRO_ABATE"
                     " JOIN KORBE_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE"
                     " WHERE L.DATA = $1 AND R.CODIGO_EMPRESA = $2 AND H.REORGANIZAR_SEQUENCIA = 1",
                     {data, "2"})
                    .valor()),
            QString("1"));

        // The undo must put every record back to the number it held before the renumbering.
        s.exigir("CALL pkg_registro_abate.desfazer_reorganizacao_seq($1, $2)", {data, "2"});
        QCOMPARE(sequencias(registrosDoDia(admin, data, "2")), seqAntes);
        // Expects two groups, ordered by operation. "D" with desfeita 0 holds the undo's own rows,
        // and "R" with desfeita 1 holds the renumbering's rows, now marked undone. Each group has
        // one row per changed record.
        Resultado hist = admin.exigir(
            "SELECT operacao, desfeita, count(*) FROM korbe_pec.historico_seq_registro_abate h"
            "  JOIN korbe_pec.registro_abate r USING (id_registro_abate)"
            " WHERE r.data_abate = $1 AND r.codigo_empresa = 2 AND h.reorganizar_sequencia = 1"
            " GROUP BY 1, 2 ORDER BY 1",
            {data});
        QCOMPARE(hist.linhas.size(), std::size_t(2));
        QCOMPARE(texto(hist.valor(0, 0) + hist.valor(0, 1) + "=" + hist.valor(0, 2)),
                 QString("D0=%1").arg(alterados));
        QCOMPARE(texto(hist.valor(1, 0) + hist.valor(1, 1) + "=" + hist.valor(1, 2)),
                 QString("R1=%1").arg(alterados));

        // Nothing left to undo for that day: the server says so.
        Resultado deNovo =
            s.exec("CALL pkg_registro_abate.desfazer_reorganizacao_seq($1, $2)", {data, "2"});
        // exec, unlike exigir, returns the failure in Resultado instead of failing the test, so
        // the message can be checked.
        QVERIFY(!deNovo.ok);
        QCOMPARE(texto(deNovo.mensagem),
                 "Não há reorganização da sequência de abate a desfazer em " + diaBr(data));
        // The refused second undo leaves the numbers as the first undo left them.
        QCOMPARE(sequencias(registrosDoDia(admin, data, "2")), seqAntes);
        admin.exigir("UPDATE korbe.config_korbe SET tipo_sequencia_abate = 'E'");
    }

    // Undo goes back run by run: a second undo takes the run before, while every record of it
    // still holds the number it was given. A record added between the runs keeps its own.
    void desfazUmaReorganizacaoPorVez() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // Lot 1 holds 4..6 and lot 2 holds 1..3.
        const std::string data = criaDiaForaDeOrdem(admin, proximoDia_++);
        const auto inicial = sequencias(registrosDoDia(admin, data, "2"));
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor", "2");
        // The first run gives lot 1 the numbers 1..3 and lot 2 the numbers 4..6.
        s.exigir("CALL pkg_registro_abate.reorganiza_sequencia($1, 2)", {data});
        // A late animal of lot 1, numbered after the day's last.
        const std::string novo =
            insereRegistro(admin, registrosDoDia(admin, data, "2")[0].lote, data, 7);
        const auto primeiro = sequencias(registrosDoDia(admin, data, "2"));
        // The second run gives lot 1's four records 1..4 and lot 2's records 5..7. The late record
        // moves from 7 to 4.
        s.exigir("CALL pkg_registro_abate.reorganiza_sequencia($1, 2)", {data});
        QCOMPARE(sequencias(registrosDoDia(admin, data, "2")).at(novo), 4);

        s.exigir("CALL pkg_registro_abate.desfazer_reorganizacao_seq($1, 2)", {data});
        // Undoing the second run restores each record's number from after the first run, including
        // 7 for the late record.
        QCOMPARE(sequencias(registrosDoDia(admin, data, "2")), primeiro);
        s.exigir("CALL pkg_registro_abate.desfazer_reorganizacao_seq($1, 2)", {data});
        // Undoing the first run gives the six original records their first numbers again. The late
        // record was not part of that run, so it keeps 7, a number no other record now holds.
        auto esperado = inicial;
        esperado[novo] = 7;
        QCOMPARE(sequencias(registrosDoDia(admin, data, "2")), esperado);
        QCOMPARE(duplicados(admin, data), 0L);
    }

    // What changed since a renumbering decides whether its undo can give the numbers back: a
    // record it renumbered that moved since (the neighbours' swap of the plant's report: lot 1's
    // last and lot 2's first put back in order, then the record before delayed), or a record
    // added since that holds a number the undo would give back. Either refuses the undo with
    // the reason and changes nothing; no two records of the day ever share a number.
    void desfazRecusadoAposMudanca_data() {
        // Each row pairs a kind of change made after the renumbering with the reason the server
        // gives when it refuses the undo.
        QTest::addColumn<QString>("mudanca");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("registro movido depois")
            << "retarda"
            << "1 registro(s) reorganizado(s) mudaram de sequência depois dela";
        QTest::newRow("registro incluído com número de antes")
            << "inclui"
            << "a sequência 7, que ela devolveria, é de um registro incluído ou "
               "movido depois";
    }
    void desfazRecusadoAposMudanca() {
        QFETCH(QString, mudanca);
        QFETCH(QString, mensagem);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const std::string data = criaDia(admin, proximoDia_++, 2, 3);
        // Read before any change, so r keeps the original 1..6 numbering in lot order.
        std::vector<Registro> r = registrosDoDia(admin, data, "2");
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor", "2");
        if (mudanca == "retarda") {
            // lot 1's last (3) and lot 2's first (4) slaughtered the other way round
            admin.exigir("UPDATE korbe_pec.registro_abate SET sequencia_abate = 7 - sequencia_abate"
                         " WHERE id_registro_abate IN ($1, $2)",
                         {r[2].id, r[3].id});
            // The renumbering swaps them back, which is why the day matches r again. Only those
            // two records are in the run.
            s.exigir("CALL pkg_registro_abate.reorganiza_sequencia($1, 2)", {data});
            QCOMPARE(sequencias(registrosDoDia(admin, data, "2")), sequencias(r));
            // Delaying r[1] (number 2) swaps it with r[2]. r[2] was renumbered from 4 to 3 and now
            // holds 2, so a record of the run has moved since the run.
            s.exigir("CALL pkg_registro_abate.retarda_sequencia($1, $2, 2, $3)",
                     {r[1].id, data, r[1].lote});
        } else {
            // numbered 1, 3, ... 11 with gaps, renumbered 1..6; a late animal takes the next, 7
            admin.exigir("UPDATE korbe_pec.registro_abate SET sequencia_abate ="
                         " 2 * sequencia_abate - 1 WHERE data_abate = $1 AND codigo_empresa = 2",
                         {data});
            // The renumbering takes the day back to 1..6, so r[3] gives up 7.
            s.exigir("CALL pkg_registro_abate.reorganiza_sequencia($1, 2)", {data});
            // The supervisor's insert takes 7, which no record holds after the renumbering. The
            // undo would have to hand 7 back to r[3].
            s.exigir("INSERT INTO korbe_pec.registro_abate (id_lote_abate, codigo_empresa,"
                     " data_abate, sequencia_abate, cracha) VALUES ($1, 2, $2, 7, '9999/7')",
                     {r[0].lote, data});
        }
        // Snapshots of the numbers and the history, used to show the refusal changes neither.
        const auto antes = sequencias(registrosDoDia(admin, data, "2"));
        const std::string historico = contaHistorico(admin, data);

        Resultado desfaz =
            s.exec("CALL pkg_registro_abate.desfazer_reorganizacao_seq($1, 2)", {data});
        QVERIFY(!desfaz.ok);
        const QString dia = diaBr(data);
        QCOMPARE(texto(desfaz.mensagem), "A reorganização da sequência de abate de " + dia +
                                             " não pode ser desfeita: " + mensagem);
        QCOMPARE(sequencias(registrosDoDia(admin, data, "2")), antes);
        QCOMPARE(contaHistorico(admin, data), historico);
        QCOMPARE(duplicados(admin, data), 0L);
    }

    // The plant's report, on the demo day: lot 1's last and lot 2's first slaughtered the other
    // way round, the day renumbered (they swap back), the record before delayed (it swaps with
    // lot 1's last); the undo would give lot 1's last its old number, which the delayed record
    // now holds, so it is refused and no number is given twice.
    void desfazAposMovimentoNoDiaDemo() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // Offset 0 is the demo day itself, with company 1's own data.
        const std::string data = korbe::test::diaDemo(admin, 0);
        const std::vector<Registro> r = registrosDoDia(admin, data, "1");
        // k ends at the first record of the second lot. The check below needs at least two records
        // in lot 1 and at least one later lot.
        std::size_t k = 1;
        while (k < r.size() && r[k].loteSequencia == r[0].loteSequencia)
            ++k;
        QVERIFY(k >= 2 && k < r.size());
        const Registro& antesDoUltimo = r[k - 2];
        const Registro& ultimo = r[k - 1];
        const Registro& primeiro = r[k];
        // Swaps the numbers of lot 1's last record and lot 2's first: the last gets the first's
        // number ($4) and the first gets the last's ($3).
        admin.exigir("UPDATE korbe_pec.registro_abate SET sequencia_abate = CASE"
                     " id_registro_abate WHEN $1 THEN $4::numeric ELSE $3::numeric END"
                     " WHERE id_registro_abate IN ($1, $2)",
                     {ultimo.id, primeiro.id, std::to_string(ultimo.sequencia),
                      std::to_string(primeiro.sequencia)});

        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor", "1");
        s.exigir("CALL pkg_registro_abate.reorganiza_sequencia($1, 1)", {data});
        auto esperado = sequencias(registrosDoDia(admin, data, "1"));
        QCOMPARE(esperado.at(ultimo.id), ultimo.sequencia);
        QCOMPARE(esperado.at(primeiro.id), primeiro.sequencia);
        // Delaying the record before lot 1's last swaps it with that last record, which is the
        // swap applied to the expected map.
        s.exigir("CALL pkg_registro_abate.retarda_sequencia($1, $2, 1, $3)",
                 {antesDoUltimo.id, data, antesDoUltimo.lote});
        std::swap(esperado[antesDoUltimo.id], esperado[ultimo.id]);
        QCOMPARE(sequencias(registrosDoDia(admin, data, "1")), esperado);

        Resultado desfaz =
            s.exec("CALL pkg_registro_abate.desfazer_reorganizacao_seq($1, 1)", {data});
        QVERIFY(!desfaz.ok);
        QCOMPARE(texto(desfaz.mensagem),
                 "A reorganização da sequência de abate de " + diaBr(data) +
                     " não pode ser desfeita: 1 registro(s) reorganizado(s) mudaram de sequência "
                     "depois dela");
        // The refused undo leaves the delayed state in place and no number duplicated.
        QCOMPARE(sequencias(registrosDoDia(admin, data, "1")), esperado);
        QCOMPARE(duplicados(admin, data), 0L);
    }

    // A renumbering that changes nothing is still the latest one: the undo says it has nothing
    // to undo instead of reverting the renumbering before it.
    void reorganizacaoVaziaNaoDesfazAAnterior() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const std::string data = criaDiaForaDeOrdem(admin, proximoDia_++);
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor", "2");
        // Renumbers all six records of the out-of-order day.
        s.exigir("CALL pkg_registro_abate.reorganiza_sequencia($1, 2)", {data});
        const auto ordenado = sequencias(registrosDoDia(admin, data, "2"));
        // Every record is already in order, so this run changes nothing but is still logged.
        s.exigir("CALL pkg_registro_abate.reorganiza_sequencia($1, 2)", {data});
        // reorganizacao_sequencia holds one row per run with its changed count, here 6 for the
        // first run and 0 for the second, in id order.
        QCOMPARE(texto(admin
                           .exigir("SELECT string_agg(registros_alterados::text, ',' ORDER BY"
                                   " id_reorganizacao) FROM korbe_pec.reorganizacao_sequencia"
                                   " WHERE data_abate = $1 AND codigo_empresa = 2",
                                   {data})
                           .valor()),
                 QString("6,0"));

        Resultado desfaz =
            s.exec("CALL pkg_registro_abate.desfazer_reorganizacao_seq($1, 2)", {data});
        QVERIFY(!desfaz.ok);
        const QString dia = diaBr(data);
        QCOMPARE(texto(desfaz.mensagem), "A última reorganização da sequência de abate de " + dia +
                                             " não alterou nenhum registro: não há o que desfazer");
        // Refusing the undo keeps the first run's numbers, which the second run did not change.
        QCOMPARE(sequencias(registrosDoDia(admin, data, "2")), ordenado);
    }

    // The database itself keeps one number per carcass of a day and company, whoever writes:
    // the cluster owner's direct update or insert, and a user's insert, are refused.
    void numeroUnicoNoDia_data() {
        QTest::addColumn<QString>("quem");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sqlstate");
        // 23505 is PostgreSQL's unique_violation. The update gives record 3 the number 1, which
        // record 1 already holds.
        QTest::newRow("alteração direta") << "admin"
                                          << "UPDATE korbe_pec.registro_abate SET sequencia_abate"
                                             " = 1 WHERE id_registro_abate = $3"
                                             " AND data_abate = $1 AND id_lote_abate = $2"
                                          << "23505";
        // The insert takes number 2, which an existing record already holds.
        QTest::newRow("inclusão direta")
            << "admin"
            << "INSERT INTO korbe_pec.registro_abate (id_lote_abate, codigo_empresa, data_abate,"
               " sequencia_abate) VALUES ($2, 2, $1, 2)"
            << "23505";
        // 23514 is check_violation. Number 3 is taken, but for a user the refusal comes from a
        // check instead of the unique index.
        QTest::newRow("inclusão por usuário")
            << "supervisor"
            << "INSERT INTO korbe_pec.registro_abate (id_lote_abate, codigo_empresa, data_abate,"
               " sequencia_abate, cracha) VALUES ($2, 2, $1, 3, 'X')"
            << "23514";
    }
    void numeroUnicoNoDia() {
        QFETCH(QString, quem);
        QFETCH(QString, sql);
        QFETCH(QString, sqlstate);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // One lot of three records, numbered 1 to 3.
        const std::string data = criaDia(admin, proximoDia_++, 1, 3);
        const std::vector<Registro> r = registrosDoDia(admin, data, "2");
        ConexaoTeste s = quem == "admin" ? ConexaoTeste::administrador(*db_)
                                         : korbe::test::sessaoHabilitada(*db_, "supervisor", "2");
        // $1 is the date and $2 the lot. $3 is the third record's id, added only when the
        // statement uses it.
        std::vector<std::optional<std::string>> valores = {data, r[0].lote};
        if (sql.contains("$3"))
            valores.push_back(r[2].id);
        Resultado e = s.exec(sql.toStdString(), valores);
        QVERIFY(!e.ok);
        QCOMPARE(texto(e.sqlstate), sqlstate);
        // The failed statement must leave every number and every record as it was.
        QCOMPARE(sequencias(registrosDoDia(admin, data, "2")), sequencias(r));
        QCOMPARE(duplicados(admin, data), 0L);
    }

    void moveUmRegistro_data() {
        QTest::addColumn<QString>("procedimento");
        QTest::addColumn<int>("lote");    // 0 or 1
        QTest::addColumn<int>("posicao"); // place in the lot, 0-based
        QTest::addColumn<int>("vizinho"); // place of the record it swaps with, -1 none
        // Two lots of four records numbered 1..8. Advancing swaps a record with the one before it
        // in the same lot, and the first of a lot stays put.
        QTest::newRow("adianta do meio") << "adianta_sequencia" << 0 << 2 << 1;
        QTest::newRow("adianta o último") << "adianta_sequencia" << 1 << 3 << 2;
        QTest::newRow("adianta o primeiro do lote") << "adianta_sequencia" << 1 << 0 << -1;
        // Delaying swaps a record with the next one in its lot, and the last of a lot stays put.
        QTest::newRow("retarda do meio") << "retarda_sequencia" << 1 << 1 << 2;
        QTest::newRow("retarda o primeiro") << "retarda_sequencia" << 0 << 0 << 1;
        QTest::newRow("retarda o último do lote") << "retarda_sequencia" << 0 << 3 << -1;
    }
    void moveUmRegistro() {
        QFETCH(QString, procedimento);
        QFETCH(int, lote);
        QFETCH(int, posicao);
        QFETCH(int, vizinho);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const std::string data = criaDia(admin, proximoDia_++, 2, 4);
        const std::vector<Registro> antes = registrosDoDia(admin, data, "2");
        // Index lot*4+position follows lot order. For example, lot 1, position 3 is index 7,
        // number 8.
        const Registro& alvo = antes[static_cast<std::size_t>(lote * 4 + posicao)];

        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor", "2");
        // Arguments are the record id, the date, the company and the lot id.
        s.exigir("CALL pkg_registro_abate." + procedimento.toStdString() + "($1, $2, $3, $4)",
                 {alvo.id, data, "2", alvo.lote});

        std::map<std::string, int> esperado = sequencias(antes);
        if (vizinho >= 0) {
            const Registro& outro = antes[static_cast<std::size_t>(lote * 4 + vizinho)];
            std::swap(esperado[alvo.id], esperado[outro.id]);
        }
        QCOMPARE(sequencias(registrosDoDia(admin, data, "2")), esperado);

        // The first count covers all history rows on the date, and the second only the single-move
        // rows with the expected operation. Equal counts mean no other row was written.
        Resultado h = admin.exigir(
            "SELECT count(*), count(*) FILTER (WHERE reorganizar_sequencia = 0 AND operacao = $2)"
            "  FROM korbe_pec.historico_seq_registro_abate h JOIN korbe_pec.registro_abate r"
            " USING (id_registro_abate) WHERE r.data_abate = $1",
            {data, procedimento.startsWith("adianta") ? "A" : "T"});
        // A swap writes one row for each of the two records. A move with no neighbour writes none.
        const QString linhas = vizinho >= 0 ? "2" : "0";
        QCOMPARE(texto(h.valor(0, 0)), linhas);
        QCOMPARE(texto(h.valor(0, 1)), linhas);
    }

    void registroDeOutroLote() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // Two lots of three: antes[1] is in lot 1 and antes[4] in lot 2.
        const std::string data = criaDia(admin, proximoDia_++, 2, 3);
        const std::vector<Registro> antes = registrosDoDia(admin, data, "2");
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor", "2");
        // Names lot 2 for a record of lot 1, so the server refuses the move.
        Resultado r = s.exec("CALL pkg_registro_abate.adianta_sequencia($1, $2, $3, $4)",
                             {antes[1].id, data, "2", antes[4].lote});
        QVERIFY(!r.ok);
        QCOMPARE(texto(r.mensagem), texto("O registro de abate " + antes[1].id +
                                          " não pertence ao lote " + antes[4].lote));
        // The refusal moves no record.
        QCOMPARE(sequencias(registrosDoDia(admin, data, "2")), sequencias(antes));
    }

    void permissaoParaAlterarSequencia_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("permitido");
        QTest::newRow("operador sem permissão") << "operador" << false;
        QTest::newRow("consulta") << "consulta" << false;
        QTest::newRow("sem cadastro") << "semcadastro" << false;
        // Of the four logins, only "restrito" is allowed to change the sequence.
        QTest::newRow("restrito com permissão") << "restrito" << true;
    }
    void permissaoParaAlterarSequencia() {
        QFETCH(QString, login);
        QFETCH(bool, permitido);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const std::string data = criaDia(admin, proximoDia_++, 2, 3);
        // 1..6 become 9..4, reversed, so a permitted renumbering and delay would both change
        // numbers.
        admin.exigir("UPDATE korbe_pec.registro_abate SET sequencia_abate = 10 - sequencia_abate"
                     " WHERE data_abate = $1",
                     {data});
        const std::vector<Registro> antes = registrosDoDia(admin, data, "2");
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, login.toStdString(), "2");
        // The delay's record id and lot are written into the SQL text, so both calls take the
        // single date parameter $1.
        const std::vector<std::string> chamadas = {
            "CALL pkg_registro_abate.reorganiza_sequencia($1, 2)",
            "CALL pkg_registro_abate.retarda_sequencia(" + antes[0].id + ", $1, 2, " +
                antes[0].lote + ")"};
        for (const std::string& chamada : chamadas) {
            Resultado r = s.exec(chamada, {data});
            // 42501 is PostgreSQL's insufficient_privilege. Both calls are checked, the
            // renumbering and the delay.
            QCOMPARE(r.ok, permitido);
            if (!permitido) {
                QCOMPARE(texto(r.sqlstate), QString("42501"));
                QCOMPARE(texto(r.mensagem),
                         QString("Usuário sem permissão para alterar a sequência de abate"));
            }
        }
        // A refused login must leave the numbers as they were, and a permitted one must change
        // them.
        QCOMPARE(sequencias(registrosDoDia(admin, data, "2")) == sequencias(antes), !permitido);
    }
};

// Runs the tests without a GUI application object. The moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstDbSequencia)
#include "tst_db_sequencia.moc"
