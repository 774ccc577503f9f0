// Classification on the server: destinations derived from a carcass's anomalies, the next
// destination of an anomaly row, traceability codes, pH and chronology, the lot list's display
// texts, print marks and animal-level anomalies, Oracle-compatible helpers, and the demo data and
// its generator as the windows read them.
#include "ConexaoTeste.h"

#include <QtTest>

#include <memory>
#include <thread>

using korbe::test::ConexaoTeste;
using korbe::test::Resultado;
using korbe::test::TestDatabase;
using korbe::test::texto;

namespace {

// What criaLote hands back: the day it used, the id of the lot generated on that day and the
// lowest id among the lot's records. Each is kept as text just as the server returned it, so it
// can be bound again as a statement parameter.
struct Lote {
    // Day string from diaDemo for the caller's offset; marcaImpressao passes it back unchanged as
    // the date argument of marca_impressao.
    std::string data;
    // id_lote_abate found by grouping the day's records of the company; the lookup reads only its
    // first group, so the day should hold just this lot for that company.
    std::string id;
    // It is min(id_registro_abate), the lowest id and not the lowest slaughter sequence;
    // marcaImpressao relies on the lot's other records having the next ids after it.
    std::string registro; // first record of the lot
};

// One closed lot of `registros` records for a company, with the given destination sigla.
Lote criaLote(const ConexaoTeste& admin, int deslocamento, const std::string& empresa,
              const std::string& destino, int registros = 1) {
    Lote lote;
    // Callers pass proximoDia_++ so each lot they build gets an offset no earlier call used.
    lote.data = korbe::test::diaDemo(admin, deslocamento);
    // In gera_dia the third argument is the number of lots and the fourth the records per lot:
    // geradorDeDias asks for 3 lots of 50 and gets 150. Here that means one lot of `registros`
    // records, with the destination sigla given as a one-element varchar array.
    admin.exigir("SELECT korbe_demo.gera_dia($1::date, $2::numeric, 1, $3::integer, 0, "
                 "ARRAY[$4]::varchar[])",
                 {lote.data, empresa, std::to_string(registros), destino});
    // Date and company pick out the lot just generated. GROUP BY gives one row per lot, and min()
    // picks that lot's lowest record id. The groups come back unordered and only row 0 is read.
    Resultado r = admin.exigir(
        "SELECT r.id_lote_abate, min(r.id_registro_abate) FROM korbe_pec.registro_abate r"
        " WHERE r.data_abate = $1 AND r.codigo_empresa = $2 GROUP BY 1",
        {lote.data, empresa});
    // Ids stay as the text the server sent, so later statements bind them without conversion.
    lote.id = r.valor(0, 0);
    lote.registro = r.valor(0, 1);
    // animals within every market's age limit, so chronology leaves them alone
    admin.exigir("UPDATE korbe_pec.dia SET idade_meses = 20 WHERE id_dia IN"
                 " (SELECT id_dia FROM korbe_pec.registro_abate WHERE id_lote_abate = $1)",
                 {lote.id});
    // The caller receives the lot after the age update, so chronology never adds its own anomaly
    // to a record unless a test sets the age again.
    return lote;
}

// A closed lot of company 1 with one record for a destination sigla; null: a lot without
// destination.
Lote criaLoteDoDestino(const ConexaoTeste& admin, int deslocamento, const QString& destino) {
    // A null sigla cannot go into the generator's array. The lot is therefore generated for MI,
    // and the destination is then cleared.
    const Lote lote =
        criaLote(admin, deslocamento, "1", destino.isNull() ? "MI" : destino.toStdString());
    // The destination is cleared by an UPDATE of the lot. destinoDoLoteMudaOsRegistros shows the
    // records' thirteen destination columns turning null when this happens.
    if (destino.isNull())
        admin.exigir(
            "UPDATE korbe_pec.lote_abate SET id_destino_abate = NULL WHERE id_lote_abate = $1",
            {lote.id});
    // Callers such as siglaRastreabilidade and resultadoPeloBrinco pass QString() for the
    // lot-without-destination rows and a sigla for all others.
    return lote;
}

// "MOTIVO@PONTO/BANDA;..." (PONTO "-" for none) as anomalies of a record, each with the result
// the anomaly grid would give it.
void insereAnomalias(const ConexaoTeste& c, const std::string& registro, const QString& lista) {
    // SkipEmptyParts makes an empty list insert nothing, which the data rows use for "no
    // anomalies", and it also ignores a trailing ';'. Each item becomes its own INSERT statement.
    // In duasSessoesNoMesmoRegistro these run inside the connection's open transaction.
    for (const QString& item : lista.split(';', Qt::SkipEmptyParts)) {
        // Everything before the first '@' is the reason. For "HEMATOMA@DIF/A" that is HEMATOMA,
        // and "B#D.I.A." comes through whole because it contains neither '@' nor '/'.
        const QString motivo = item.section('@', 0, 0);
        // Everything after the first '@' is cut at the first '/'. "HEMATOMA@DIF/A" gives DIF, and
        // "HEMATOMA@-/AB" gives "-", which is then bound as NULL.
        const QString ponto = item.section('@', 1).section('/', 0, 0);
        // The band is everything after the first '/' of the whole item. A reason containing '/'
        // would therefore spill into the band, so reasons in these lists must not contain '/' or
        // '@'.
        const QString banda = item.section('/', 1);
        // resultado_classificacao is computed on the server by resultado_motivo for the same
        // record and reason. manual = 1 marks these rows as entered by hand. The server's own PH
        // and CRONOLOGIA rows are the ones the tests count with manual = 0.
        c.exigir("INSERT INTO korbe_pec.historico_anomalia (id_registro_abate,"
                 " motivo_desclassificacao, resultado_classificacao, ponto_controle, banda, manual)"
                 " VALUES ($1, $2, korbe_pec.resultado_motivo($1, $2), $3, $4, 1)",
                 {registro, motivo.toStdString(),
                  ponto == "-" ? std::nullopt : std::optional<std::string>(ponto.toStdString()),
                  banda.toStdString()});
    }
}

// The record's thirteen destination columns as destination siglas, and its result.
QString procedencias(const ConexaoTeste& c, const std::string& registro) {
    // unnest WITH ORDINALITY numbers the thirteen ids so string_agg keeps the column order shown
    // in the data rows. The LEFT JOIN turns a null id into a null sigla, and coalesce prints that
    // as '-'. A HIL lot without anomalies gives thirteen "HIL" followed by "| -".
    Resultado r = c.exigir(
        "SELECT (SELECT string_agg(coalesce(d.sigla, '-'), ' ' ORDER BY x.ordem)"
        "          FROM unnest(ARRAY[r.procedencia_curral, r.procedencia_calha, "
        "r.procedencia_cronologia,"
        "                            r.procedencia_dif, r.procedencia_dif_b, "
        "r.procedencia_classfinal,"
        "                            r.procedencia_classfinal_b, r.procedencia_ph, "
        "r.procedencia_ph_b,"
        "                            r.procedencia_camara, r.procedencia_camara_b, "
        "r.procedencia_final,"
        "                            r.procedencia_final_b]) WITH ORDINALITY AS x (id, ordem)"
        "          LEFT JOIN korbe_pec.destino_abate d ON d.id_destino_abate = x.id)"
        "       || ' | ' || coalesce(r.resultado_classificacao, '-')"
        "  FROM korbe_pec.registro_abate r WHERE r.id_registro_abate = $1",
        {registro});
    // Split on spaces, fields 0 to 12 are the columns, 13 is "|" and 14 is the result. section('
    // ', 11) therefore gives "FINAL FINAL_B | result".
    return texto(r.valor());
}

// Layout statements use :NAME parameters; the client turns them into $n.
std::string comParametrosPosicionais(std::string sql) {
    // The names have no common prefix. A longer name starting with one of them, such as
    // :EMPRESA_X, would lose its prefix and become $2_X.
    const std::pair<const char*, const char*> nomes[] = {
        {":DATA_ABATE", "$1"}, {":EMPRESA", "$2"}, {":CRACHA", "$3"}};
    for (const auto& [nome, posicao] : nomes) {
        // Searching again from the start after each replacement ends, because a replacement like
        // "$1" never contains the name it replaced. Every occurrence gets the same position, so a
        // repeated :EMPRESA binds the one value.
        for (auto p = sql.find(nome); p != std::string::npos; p = sql.find(nome))
            sql.replace(p, std::string(nome).size(), posicao);
    }
    // The result is run with parameters in the order day, company, badge, the order
    // consultasDosLayouts and consultaDoLayoutPorCracha bind them.
    return sql;
}

} // namespace

// Each test builds its own lots on a fresh demo day through proximoDia_, sets up and reads as
// administrator, and exercises the routines through an enabled session of a plant role. One
// database serves every function and data row, so tests stay apart only by day and ids.
class TstDbClassificacao : public QObject {
    Q_OBJECT

private:
    // Created once in initTestCase and released in cleanupTestCase; every connection is opened
    // from it.
    std::unique_ptr<TestDatabase> db_;
    // Offset for diaDemo. A data-driven function runs once per row, so each row takes a new value
    // too. geradorDeDias does not use it and builds its day 500 days after the demo day instead.
    int proximoDia_ = 100;

private Q_SLOTS:
    // Nothing is reset between tests, so no test may expect a table to hold only its own rows
    // unless it filters by its own day, lot or record.
    void initTestCase() { db_ = std::make_unique<TestDatabase>("db_classificacao"); }
    void cleanupTestCase() { db_.reset(); }

    // Each row gives the same anomaly list to a company-1 lot and a company-2 lot, both at HIL.
    // The rows then give the thirteen columns expected for company 1 and the last two for company
    // 2.
    void procedenciasDasAnomalias_data() {
        QTest::addColumn<QString>("anomalias");
        // CUR CAL CRO DIF DIF_B FIN FIN_B PH PH_B CAM CAM_B FINAL FINAL_B | result, lot at HIL
        QTest::addColumn<QString>("porPonto");      // company 1: downgrade per control point
        QTest::addColumn<QString>("finalSemPonto"); // company 2: FINAL FINAL_B | result
        // With no rows every column stays at the lot's destination and the result stays null
        // ('-').
        QTest::newRow("sem anomalias") << ""
                                       << "HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL | -"
                                       << "HIL HIL | -";
        // A-side DIF downgrade: the A columns from DIF onward (DIF, FIN, PH, CAM, FINAL) fall from
        // HIL to UE, while every _B column keeps HIL. Company 2 only shows FINAL A.
        QTest::newRow("hematoma na DIF lado A")
            << "HEMATOMA@DIF/A"
            << "HIL HIL HIL UE HIL UE HIL UE HIL UE HIL UE HIL | -"
            << "UE HIL | -";
        // Band AB at the chute downgrades both sides of every column after CUR.
        QTest::newRow("abscesso na calha vale para os dois lados")
            << "ABSCESSO@CAL/AB"
            << "HIL UE UE UE UE UE UE UE UE UE UE UE UE | -"
            << "UE UE | -";
        // Two reasons at one point and side give one step down (UE), not two (which would be EXP).
        QTest::newRow("dois motivos no mesmo ponto rebaixam uma vez")
            << "HEMATOMA@DIF/A;ABSCESSO@DIF/A"
            << "HIL HIL HIL UE HIL UE HIL UE HIL UE HIL UE HIL | -"
            << "UE HIL | -";
        // The CAL downgrade to UE comes first. The B-side FIN downgrade then takes the B columns
        // from FIN_B onward a further step to EXP. Company 2's final pair still reads "UE UE".
        QTest::newRow("rebaixamentos em cascata")
            << "ABSCESSO@CAL/AB;HEMATOMA@FIN/B"
            << "HIL UE UE UE UE UE EXP UE EXP UE EXP UE EXP | -"
            << "UE UE | -";
        // A condemning reason sends FIN onward, both sides, to GRX and sets the record's result to
        // NE.
        QTest::newRow("condenação vai ao destino dela")
            << "TUBERCULOSE@FIN/AB"
            << "HIL HIL HIL HIL HIL GRX GRX GRX GRX GRX GRX GRX GRX | NE"
            << "GRX GRX | NE";
        // With two reasons at one point, the columns take CON, the destination the test names the
        // worst.
        QTest::newRow("o pior destino do ponto prevalece")
            << "CONTUSAO@FIN/AB;CISTICERCOSE@FIN/AB"
            << "HIL HIL HIL HIL HIL CON CON CON CON CON CON CON CON | NE"
            << "CON CON | NE";
        // FRATURA changes neither columns nor result; resultadoPeloBrinco relies on this too.
        QTest::newRow("motivo sem efeito no destino")
            << "FRATURA@FIN/A"
            << "HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL | -"
            << "HIL HIL | -";
        // A null control point counts as the chute, so the row matches "ABSCESSO@CAL/AB" column
        // for column.
        QTest::newRow("sem ponto de controle conta na calha")
            << "HEMATOMA@-/AB"
            << "HIL UE UE UE UE UE UE UE UE UE UE UE UE | -"
            << "UE UE | -";
        // CRONOLOGIA at CRO leaves CUR and CAL alone and sends everything from CRO onward to EXP.
        QTest::newRow("cronologia vai à exportação geral")
            << "CRONOLOGIA@CRO/AB"
            << "HIL HIL EXP EXP EXP EXP EXP EXP EXP EXP EXP EXP EXP | -"
            << "EXP EXP | -";
    }
    // Checks the columns the triggers keep after rows are inserted, then after the cronology
    // routine is called, then after the rows are deleted. The lot is back at its initial strings
    // at the end.
    void procedenciasDasAnomalias() {
        QFETCH(QString, anomalias);
        QFETCH(QString, porPonto);
        QFETCH(QString, finalSemPonto);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const Lote lote1 = criaLote(admin, proximoDia_++, "1", "HIL");
        const Lote lote2 = criaLote(admin, proximoDia_++, "2", "HIL");
        // Thirteen HIL, then the null result, as procedencias prints a fresh HIL record.
        const QString inicial = "HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL | -";
        // Shows the starting point is clean before any anomaly exists, so a later mismatch comes
        // from the rows inserted here.
        QCOMPARE(procedencias(admin, lote1.registro), inicial);

        // written by the windows' role, kept up by the server
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor");
        // The rows are written through the supervisor session, the role the windows use. The
        // columns must therefore be kept by the server, not by the test.
        insereAnomalias(s, lote1.registro, anomalias);
        insereAnomalias(s, lote2.registro, anomalias);
        QCOMPARE(procedencias(admin, lote1.registro), porPonto);
        // For company 2 the first eleven columns never move; only FINAL and FINAL_B with the
        // result are compared against the row.
        const QString semPonto = procedencias(admin, lote2.registro);
        QCOMPARE(semPonto.section(' ', 0, 10),
                 QString("HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL HIL"));
        QCOMPARE(semPonto.section(' ', 11), finalSemPonto);

        // the classification routines agree with what the triggers kept
        s.exigir("CALL pkg_registro_abate.classifica_cronologia($1)", {lote1.registro});
        // classifica_cronologia must leave the trigger-kept columns exactly as they were.
        QCOMPARE(procedencias(admin, lote1.registro), porPonto);

        // One DELETE removes both records' rows. The comparisons below show the server rolling
        // every column back.
        s.exigir("DELETE FROM korbe_pec.historico_anomalia WHERE id_registro_abate IN ($1, $2)",
                 {lote1.registro, lote2.registro});
        QCOMPARE(procedencias(admin, lote1.registro), inicial);
        // Fields 11 onward: FINAL, FINAL_B, the separator and the result.
        QCOMPARE(procedencias(admin, lote2.registro).section(' ', 11), QString("HIL HIL | -"));
    }

    // Two records, so the lot's destination change touches more than the one record checked.
    // HEMATOMA on side B only shows how the change carries the B-side downgrade.
    void destinoDoLoteMudaOsRegistros() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const Lote lote = criaLote(admin, proximoDia_++, "1", "UE", 2);
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor");
        insereAnomalias(s, lote.registro, "HEMATOMA@DIF/B");
        // After the move the B columns from DIF_B onward sit one step below the A side (UE against
        // HIL), as the expected string shows.
        admin.exigir(
            "UPDATE korbe_pec.lote_abate SET id_destino_abate = 1 WHERE id_lote_abate = $1",
            {lote.id});
        QCOMPARE(procedencias(admin, lote.registro),
                 QString("HIL HIL HIL HIL UE HIL UE HIL UE HIL UE HIL UE | -"));
        // With no destination, each column has nothing to derive from and becomes null; the result
        // stays '-'.
        admin.exigir(
            "UPDATE korbe_pec.lote_abate SET id_destino_abate = NULL WHERE id_lote_abate = $1",
            {lote.id});
        QCOMPARE(procedencias(admin, lote.registro), QString("- - - - - - - - - - - - - | -"));
    }

    // The record's main reason follows its anomalies, whichever statement changes them: the
    // typifications' reasons first, then "B#D.I.A.", then the others, each group by code; the
    // last one removed clears it.
    void motivoPrincipal_data() {
        // Each row inserts a list, reads the main reason, deletes one reason and reads the main
        // reason again.
        QTest::addColumn<QString>("anomalias");
        QTest::addColumn<QString>("principal");
        QTest::addColumn<QString>("removido"); // the reason removed afterwards
        QTest::addColumn<QString>("restante"); // the main reason then
        // Deleting the only reason clears the main reason; coalesce in the query prints that as
        // '-'.
        QTest::newRow("uma só") << "HEMATOMA@DIF/A"
                                << "HEMATOMA"
                                << "HEMATOMA"
                                << "-";
        // Between two ordinary reasons the lower code wins, ABSCESSO before TUBERCULOSE.
        QTest::newRow("por código") << "TUBERCULOSE@FIN/AB;ABSCESSO@CAL/AB"
                                    << "ABSCESSO"
                                    << "ABSCESSO"
                                    << "TUBERCULOSE";
        // CONDENACAO wins over ABSCESSO because typification reasons come first; once it is
        // removed ABSCESSO takes over.
        QTest::newRow("tipificação primeiro") << "ABSCESSO@CAL/AB;CONDENACAO@FIN/A"
                                              << "CONDENACAO"
                                              << "CONDENACAO"
                                              << "ABSCESSO";
        // "B#D.I.A." ranks above the ordinary reasons, so ABSCESSO becomes main only after it is
        // removed.
        QTest::newRow("B#D.I.A. antes dos outros") << "ABSCESSO@CAL/AB;B#D.I.A.@CAL/AB"
                                                   << "B#D.I.A."
                                                   << "B#D.I.A."
                                                   << "ABSCESSO";
        // Removing a reason that is not main leaves the main reason unchanged.
        QTest::newRow("outro motivo sai") << "ABSCESSO@CAL/AB;HEMATOMA@DIF/A"
                                          << "ABSCESSO"
                                          << "HEMATOMA"
                                          << "ABSCESSO";
    }
    void motivoPrincipal() {
        QFETCH(QString, anomalias);
        QFETCH(QString, principal);
        QFETCH(QString, removido);
        QFETCH(QString, restante);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const Lote lote = criaLote(admin, proximoDia_++, "1", "HIL");
        // Read as administrator after each change; coalesce makes a cleared reason '-' so it
        // compares against the row text.
        const std::string motivo = "SELECT coalesce(motivo_desclassificacao, '-') FROM "
                                   "korbe_pec.registro_abate WHERE id_registro_abate = $1";
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor");
        insereAnomalias(s, lote.registro, anomalias);
        QCOMPARE(texto(admin.exigir(motivo, {lote.registro}).valor()), principal);
        // The delete keys on record and reason, so "outro motivo sai" removes HEMATOMA and keeps
        // ABSCESSO.
        s.exigir("DELETE FROM korbe_pec.historico_anomalia WHERE id_registro_abate = $1 AND "
                 "motivo_desclassificacao = $2",
                 {lote.registro, removido.toStdString()});
        QCOMPARE(texto(admin.exigir(motivo, {lote.registro}).valor()), restante);
    }

    // Two workstations changing one carcass's anomalies at once: the second waits until the
    // first has ended and derives the destinations and the main reason from both sessions' rows.
    void duasSessoesNoMesmoRegistro() {
        // Session a opens a transaction and inserts, session b inserts on the same record from a
        // thread, and the test checks b is waiting on a lock before committing a.
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const Lote lote = criaLote(admin, proximoDia_++, "1", "HIL");
        ConexaoTeste a = korbe::test::sessaoHabilitada(*db_, "supervisor");
        ConexaoTeste b = korbe::test::sessaoHabilitada(*db_, "operador");
        // Session a's insert stays uncommitted, so whatever the server locks for the record is
        // held until a commits.
        a.exigir("BEGIN");
        insereAnomalias(a, lote.registro, "HEMATOMA@DIF/A");
        b.exigir("BEGIN");
        // Written only by the thread and read only after join, so the two never touch it at once.
        std::string erro;
        // b's insert blocks until a ends, so it runs on its own thread. The catch keeps any
        // exception from leaving the thread, because an exception escaping a std::thread ends the
        // process.
        std::thread segunda([&] {
            try {
                insereAnomalias(b, lote.registro, "TUBERCULOSE@FIN/AB");
                b.exigir("COMMIT");
            } catch (const std::exception& e) {
                erro = e.what();
            }
        });
        // If the QTRY_COMPARE below fails, the test function returns early. The guard then commits
        // a, so b can finish, and joins the thread; a joinable std::thread being destroyed would
        // call std::terminate.
        auto termina = qScopeGuard([&] {
            a.exec("COMMIT");
            segunda.join();
        });
        // The second session waits for the carcass the first one holds.
        QTRY_COMPARE(texto(admin
                               .exigir("SELECT count(*) FROM pg_stat_activity WHERE pid = $1 AND "
                                       "wait_event_type = 'Lock'",
                                       {std::to_string(b.pid())})
                               .valor()),
                     QString("1"));
        // Committing a releases b. b's insert then sees a's row as well.
        a.exigir("COMMIT");
        // Dismissed before the manual join, so the guard neither commits a twice nor joins an
        // already joined thread, which std::thread rejects with an exception.
        termina.dismiss();
        segunda.join();
        QVERIFY2(erro.empty(), erro.c_str());
        // HEMATOMA at DIF side A and TUBERCULOSE at FIN on both sides together: the DIF column is
        // UE, FIN onward is GRX and the result is NE. That reflects both sessions' rows.
        QCOMPARE(procedencias(admin, lote.registro),
                 QString("HIL HIL HIL UE HIL GRX GRX GRX GRX GRX GRX GRX GRX | NE"));
        // HEMATOMA wins over TUBERCULOSE by code, the same order motivoPrincipal's "por código"
        // row shows.
        QCOMPARE(texto(admin
                           .exigir("SELECT motivo_desclassificacao FROM korbe_pec.registro_abate "
                                   "WHERE id_registro_abate = $1",
                                   {lote.registro})
                           .valor()),
                 QString("HEMATOMA"));
    }

    // Each row inserts existing anomalies, then asks retorna_proxima_procedencia where a new
    // reason at a point and band would send the carcass. opcao chooses whether the existing rows
    // count.
    void proximaProcedencia_data() {
        QTest::addColumn<QString>("existentes");
        QTest::addColumn<QString>("ponto");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("banda");
        QTest::addColumn<int>("opcao");
        QTest::addColumn<QString>("esperado");
        // At the corral HEMATOMA moves the HIL lot one step down to UE.
        QTest::newRow("curral") << ""
                                << "CUR"
                                << "HEMATOMA"
                                << "AB" << 0 << "UE";
        QTest::newRow("motivo sem efeito fica") << ""
                                                << "FIN"
                                                << "FRATURA"
                                                << "A" << 0 << "HIL";
        // ABSCESSO at CAL already put the carcass at UE, so a new B-side HEMATOMA at FIN goes one
        // more step, to EXP.
        QTest::newRow("parte do destino do ponto anterior") << "ABSCESSO@CAL/AB"
                                                            << "FIN"
                                                            << "HEMATOMA"
                                                            << "B" << 0 << "EXP";
        // With opcao 0 the point's existing TUBERCULOSE counts, so even an ineffective FRATURA
        // answers GRX.
        QTest::newRow("conta as anomalias do ponto") << "TUBERCULOSE@FIN/AB"
                                                     << "FIN"
                                                     << "FRATURA"
                                                     << "A" << 0 << "GRX";
        // opcao 1 looks only at the new reason, so FRATURA answers the lot's own HIL.
        QTest::newRow("opção 1 conta só o motivo") << "TUBERCULOSE@FIN/AB"
                                                   << "FIN"
                                                   << "FRATURA"
                                                   << "A" << 1 << "HIL";
        // The B-side DIF row is ignored for a side-A question at DIF.
        QTest::newRow("anomalia do outro lado não conta") << "HEMATOMA@DIF/B"
                                                          << "DIF"
                                                          << "FRATURA"
                                                          << "A" << 0 << "HIL";
        // A null point is handled like the chute: HEMATOMA on AB gives UE, as at the corral.
        QTest::newRow("sem ponto de controle como calha") << "" << QString() << "HEMATOMA"
                                                          << "AB" << 0 << "UE";
    }
    void proximaProcedencia() {
        QFETCH(QString, existentes);
        QFETCH(QString, ponto);
        QFETCH(QString, motivo);
        QFETCH(QString, banda);
        QFETCH(int, opcao);
        QFETCH(QString, esperado);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const Lote lote = criaLote(admin, proximoDia_++, "1", "HIL");
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor");
        insereAnomalias(s, lote.registro, existentes);
        // The function's id is turned into a sigla inside the same statement. A null point is
        // bound as SQL NULL, not as the text "".
        Resultado r = s.exigir(
            "SELECT D.SIGLA FROM KORBE_PEC.DESTINO_ABATE D WHERE D.ID_DESTINO_ABATE ="
            " PKG_HISTORICO_ANOMALIA.RETORNA_PROXIMA_PROCEDENCIA($1, $2, $3, $4, $5)",
            {lote.registro,
             ponto.isNull() ? std::nullopt : std::optional<std::string>(ponto.toStdString()),
             motivo.toStdString(), std::to_string(opcao), banda.toStdString()});
        QCOMPARE(texto(r.valor()), esperado);
    }

    // Both a lot without destination and a record id that matches nothing must answer null, not an
    // error.
    void proximaProcedenciaSemDestino() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const Lote lote = criaLote(admin, proximoDia_++, "1", "MI");
        admin.exigir(
            "UPDATE korbe_pec.lote_abate SET id_destino_abate = NULL WHERE id_lote_abate = $1",
            {lote.id});
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor");
        const std::string sql = "SELECT pkg_historico_anomalia.retorna_proxima_procedencia($1, "
                                "'FIN', 'HEMATOMA', 0, 'A')";
        // The record exists but its lot has no destination to step from.
        QVERIFY(s.exigir(sql, {lote.registro}).nulo());
        // No record has id 0, so there is nothing to look up.
        QVERIFY(s.exigir(sql, {"0"}).nulo());
    }

    // A destination with code rows has exactly the codes they name (null for any other); one
    // without rows, and a lot without destination, the three generic codes.
    void siglaRastreabilidade_data() {
        // Each row builds a lot for a destination, or without one, and asks for one traceability
        // code.
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("esperado"); // null: the destination has no such code
        // UE has rows for NR, SB and SB-EX, so each comes back as that destination's own code.
        QTest::newRow("UE NR") << "UE"
                               << "NR"
                               << "NR-UE";
        QTest::newRow("UE SB") << "UE"
                               << "SB"
                               << "SB-UE";
        QTest::newRow("UE SB-EX") << "UE"
                                  << "SB-EX"
                                  << "SBEX-UE";
        // HIL has only an SB row, so it answers for SB and null for the others.
        QTest::newRow("Hilton define só SB") << "HIL"
                                             << "SB"
                                             << "SB-HIL";
        QTest::newRow("Hilton não tem NR") << "HIL"
                                           << "NR" << QString();
        QTest::newRow("Hilton não tem SB-EX") << "HIL"
                                              << "SB-EX" << QString();
        // MI has no code rows, so it answers the generic codes as they are.
        QTest::newRow("mercado interno") << "MI"
                                         << "NR"
                                         << "NR";
        QTest::newRow("mercado interno SB-EX") << "MI"
                                               << "SB-EX"
                                               << "SB-EX";
        // A lot without destination also answers the generic code.
        QTest::newRow("lote sem destino") << QString() << "SB"
                                          << "SB";
    }
    // The single lookup and the set-returning lookup must agree on every row.
    void siglaRastreabilidade() {
        QFETCH(QString, destino);
        QFETCH(QString, codigo);
        QFETCH(QString, esperado);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const Lote lote = criaLoteDoDestino(admin, proximoDia_++, destino);
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "operador");
        Resultado r = s.exigir("SELECT PKG_REGISTRO_ABATE.SIGLA_RASTREABILIDADE($1, $2)",
                               {lote.id, codigo.toStdString()});
        // Compared apart from the text because QString treats a null and an empty string as equal.
        // The text comparison alone could not tell a null answer from an empty one.
        QCOMPARE(r.nulo(), esperado.isNull());
        QCOMPARE(texto(r.valor()), esperado);
        // The set of the lot's codes says the same.
        Resultado todas =
            s.exigir("SELECT IDENTIFICACAO_SIGLA FROM PKG_REGISTRO_ABATE.SIGLAS_RASTREABILIDADE($1)"
                     " WHERE SIGLA = $2",
                     {lote.id, codigo.toStdString()});
        // The set holds one row for a code the destination has and none for one it lacks.
        QCOMPARE(todas.linhas.size(), std::size_t(esperado.isNull() ? 0 : 1));
    }

    // The result the server gives its own anomalies (pH, chronology) for a reason that does not
    // declassify at the destination: "NR" for an ear tag that is the destination's NR or SB
    // code, "EX" for any other, a code the destination does not have included.
    void resultadoPeloBrinco_data() {
        // Each row sets the record's ear tag, then asks resultado_motivo for FRATURA.
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QString>("brinco");
        QTest::addColumn<QString>("resultado");
        // An ear tag equal to the destination's NR or SB code gives NR.
        QTest::newRow("UE, NR do destino") << "UE"
                                           << "NR-UE"
                                           << "NR";
        QTest::newRow("UE, SB do destino") << "UE"
                                           << "SB-UE"
                                           << "NR";
        // The generic NR is not UE's own code, so it counts as any other tag and gives EX.
        QTest::newRow("UE, NR genérico") << "UE"
                                         << "NR"
                                         << "EX";
        QTest::newRow("UE, SB-EX do destino") << "UE"
                                              << "SBEX-UE"
                                              << "EX";
        QTest::newRow("Hilton, SB do destino") << "HIL"
                                               << "SB-HIL"
                                               << "NR";
        QTest::newRow("Hilton, NR que não tem") << "HIL"
                                                << "NR"
                                                << "EX";
        // A null ear tag matches no code and gives EX.
        QTest::newRow("Hilton, sem brinco") << "HIL" << QString() << "EX";
        // MI has no code rows, so its generic NR and SB codes give NR and SB-EX still gives EX.
        QTest::newRow("mercado interno, NR") << "MI"
                                             << "NR"
                                             << "NR";
        QTest::newRow("mercado interno, SB") << "MI"
                                             << "SB"
                                             << "NR";
        QTest::newRow("mercado interno, SB-EX") << "MI"
                                                << "SB-EX"
                                                << "EX";
        QTest::newRow("lote sem destino, NR") << QString() << "NR"
                                              << "NR";
    }
    void resultadoPeloBrinco() {
        QFETCH(QString, destino);
        QFETCH(QString, brinco);
        QFETCH(QString, resultado);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const Lote lote = criaLoteDoDestino(admin, proximoDia_++, destino);
        // A null brinco is bound as SQL NULL, not as an empty text.
        admin.exigir("UPDATE korbe_pec.registro_abate SET numero_brinco = $2"
                     " WHERE id_registro_abate = $1",
                     {lote.registro, brinco.isNull()
                                         ? std::nullopt
                                         : std::optional<std::string>(brinco.toStdString())});
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "operador");
        // FRATURA has no effect at any destination.
        QCOMPARE(texto(s.exigir("SELECT korbe_pec.resultado_motivo($1, 'FRATURA')", {lote.registro})
                           .valor()),
                 resultado);
    }

    // Each row stores both sides' pH, adds earlier PH rows and calls classifica_ph for one side.
    // It then reads the PH rows that remain.
    void classificaPh_data() {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("phA");
        QTest::addColumn<QString>("phB");
        QTest::addColumn<int>("lado");
        QTest::addColumn<QString>("existentes"); // PH rows before: band, "*" = entered by hand
        QTest::addColumn<QString>("esperado");
        // 5.95 on side A is above the limit and 5.50 on side B is not, so only an A row appears.
        QTest::newRow("lado A acima do limite") << "1"
                                                << "5.95"
                                                << "5.50" << 0 << ""
                                                << "A";
        QTest::newRow("os dois acima") << "1"
                                       << "5.95"
                                       << "5.90" << 0 << ""
                                       << "A B";
        // Side 2 limits the call to band B, even though both measurements are above.
        QTest::newRow("só o lado pedido") << "1"
                                          << "5.95"
                                          << "5.90" << 2 << ""
                                          << "B";
        // 5.80 on both sides gives no row, so a value equal to the limit does not count as above
        // it.
        QTest::newRow("no limite não desclassifica") << "1"
                                                     << "5.80"
                                                     << "5.80" << 0 << ""
                                                     << "";
        // Good measurements remove the server's A row but keep the hand-entered B row, marked '*'.
        QTest::newRow("medição boa remove a do servidor, não a manual") << "1"
                                                                        << "5.60"
                                                                        << "5.60" << 0 << "A B*"
                                                                        << "B*";
        // Null measurements leave the existing A row alone rather than clearing it.
        QTest::newRow("sem medição nada muda") << "1" << QString() << QString() << 0 << "A"
                                               << "A";
        // For company 2 one value above the limit gives a single AB row for the whole carcass.
        QTest::newRow("empresa sem banda classifica a carcaça") << "2"
                                                                << "5.50"
                                                                << "5.95" << 0 << ""
                                                                << "AB";
    }
    void classificaPh() {
        QFETCH(QString, empresa);
        QFETCH(QString, phA);
        QFETCH(QString, phB);
        QFETCH(int, lado);
        QFETCH(QString, existentes);
        QFETCH(QString, esperado);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const Lote lote = criaLote(admin, proximoDia_++, empresa.toStdString(), "HIL");
        // Turns a null QString into a bound NULL, and any other value, empty included, into its
        // text.
        auto opcional = [](const QString& v) {
            return v.isNull() ? std::nullopt : std::optional<std::string>(v.toStdString());
        };
        // pH is written as administrator, as the weighing data would already be there.
        admin.exigir("UPDATE korbe_pec.registro_abate SET ph_banda_a = $2, ph_banda_b = $3"
                     " WHERE id_registro_abate = $1",
                     {lote.registro, opcional(phA), opcional(phB)});
        // Every earlier row is a PH row at point PH. A trailing '*' is stripped from the band and
        // sets manual = 1.
        for (const QString& e : existentes.split(' ', Qt::SkipEmptyParts))
            admin.exigir(
                "INSERT INTO korbe_pec.historico_anomalia (id_registro_abate, "
                "motivo_desclassificacao,"
                " ponto_controle, banda, manual) VALUES ($1, 'PH', 'PH', $2, $3)",
                {lote.registro, QString(e).remove('*').toStdString(), e.endsWith('*') ? "1" : "0"});

        // The session is opened for the row's company, so the company-2 row runs under company 2's
        // settings.
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor", empresa.toStdString());
        s.exigir("CALL pkg_registro_abate.classifica_ph($1, $2)",
                 {lote.registro, std::to_string(lado)});
        // Bands are ordered with '*' added for manual rows. Rows B (manual) and A (server) read "A
        // B*", and no rows at all read '' through coalesce.
        Resultado r = admin.exigir("SELECT coalesce(string_agg(banda || CASE WHEN manual = 1 THEN "
                                   "'*' ELSE '' END, ' ' ORDER BY banda), '')"
                                   "  FROM korbe_pec.historico_anomalia WHERE id_registro_abate = "
                                   "$1 AND motivo_desclassificacao = 'PH'",
                                   {lote.registro});
        QCOMPARE(texto(r.valor()), esperado);
        // the one-argument form is the same as side 0
        s.exigir("CALL pkg_registro_abate.classifica_ph($1)", {lote.registro});
    }

    // Each row gives the age by document, by birth date or, without a document, by an age band. It
    // then says whether the server should add a CRONOLOGIA anomaly.
    void cronologia_data() {
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QString>("idadeMeses"); // document's age, empty = none
        QTest::addColumn<QString>("nascimento"); // months before slaughter, empty = none
        QTest::addColumn<QString>("faixa");      // record's age band when it has no document
        QTest::addColumn<bool>("anomalia");
        // 34 months by document at UE gives the anomaly; 30 months does not.
        QTest::newRow("documento com 34 meses") << "UE"
                                                << "34"
                                                << ""
                                                << "" << true;
        QTest::newRow("documento com 30 meses") << "UE"
                                                << "30"
                                                << ""
                                                << "" << false;
        QTest::newRow("nascido há 40 meses") << "HIL"
                                             << ""
                                             << "40"
                                             << "" << true;
        // Without a document, band 4 (31 to 36 months) gives the anomaly and band 3 (25 to 30)
        // does not.
        QTest::newRow("sem documento, faixa 31 a 36") << "UE"
                                                      << ""
                                                      << ""
                                                      << "4" << true;
        QTest::newRow("sem documento, faixa 25 a 30") << "UE"
                                                      << ""
                                                      << ""
                                                      << "3" << false;
        // MI does not check chronology at all, even at 40 months.
        QTest::newRow("destino sem cronologia") << "MI"
                                                << "40"
                                                << ""
                                                << "" << false;
    }
    // Checks VERIFICA_CRONOLOGIA, then classifica_cronologia agreeing with it, then a corrected
    // age removing the anomaly and restoring the lot's destination.
    void cronologia() {
        QFETCH(QString, destino);
        QFETCH(QString, idadeMeses);
        QFETCH(QString, nascimento);
        QFETCH(QString, faixa);
        QFETCH(bool, anomalia);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const Lote lote = criaLote(admin, proximoDia_++, "1", destino.toStdString());
        // The record's document and ear tag, which are reused for the document-based rows.
        Resultado reg = admin.exigir("SELECT id_dia, numero_brinco FROM korbe_pec.registro_abate"
                                     " WHERE id_registro_abate = $1",
                                     {lote.registro});
        std::string idDia = reg.valor(0, 0);
        // Without a document the ear tag becomes "SBEX-UE" and is passed to the routine.
        const std::string brinco = faixa.isEmpty() ? reg.valor(0, 1) : "SBEX-UE";
        // data_nascimento is the slaughter date minus the given months, so "40" places birth 40
        // months earlier. An empty value uses 1 month. The subquery must find exactly one record
        // of this document.
        if (faixa.isEmpty()) {
            admin.exigir("UPDATE korbe_pec.dia SET idade_meses = $2::numeric,"
                         " data_nascimento = (SELECT data_abate FROM korbe_pec.registro_abate"
                         "   WHERE id_dia = $1) - CAST($3 AS integer) * interval '1 month'"
                         " WHERE id_dia = $1",
                         {idDia,
                          idadeMeses.isEmpty()
                              ? std::nullopt
                              : std::optional<std::string>(idadeMeses.toStdString()),
                          nascimento.isEmpty() ? "1" : nascimento.toStdString()});
        } else {
            // Removing the document leaves only the record's age band, id_idade, as a source of
            // age.
            admin.exigir("UPDATE korbe_pec.registro_abate SET id_dia = NULL, numero_brinco = $2,"
                         " id_idade = $3 WHERE id_registro_abate = $1",
                         {lote.registro, brinco, faixa.toStdString()});
            // The routine's day argument; no dia row has this id, so the later age UPDATE of dia
            // changes no row for these rows.
            idDia = "0";
        }

        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor");
        // Arguments are the document, the ear tag and the lot, as the windows pass them.
        s.exigir("CALL PKG_REGISTRO_ABATE.VERIFICA_CRONOLOGIA($1, $2, $3)",
                 {idDia, brinco, lote.id});
        // Only the server's own row counts: reason CRONOLOGIA, point CRO, band AB and manual = 0.
        const std::string conta =
            "SELECT count(*) FROM korbe_pec.historico_anomalia WHERE id_registro_abate = $1"
            " AND motivo_desclassificacao = 'CRONOLOGIA' AND ponto_controle = 'CRO'"
            " AND banda = 'AB' AND manual = 0";
        QCOMPARE(admin.exigir(conta, {lote.registro}).valor(), std::string(anomalia ? "1" : "0"));
        // Field 2 is procedencia_cronologia; CRONOLOGIA sends it to EXP, as in
        // procedenciasDasAnomalias.
        if (anomalia)
            QCOMPARE(procedencias(admin, lote.registro).section(' ', 2, 2), QString("EXP"));

        // the classification of the record keeps the same answer, and follows a corrected age
        s.exigir("CALL pkg_registro_abate.classifica_cronologia($1)", {lote.registro});
        QCOMPARE(admin.exigir(conta, {lote.registro}).valor(), std::string(anomalia ? "1" : "0"));
        if (anomalia) {
            // Both age sources are corrected, id_idade to band 2 and the document to 20 months, so
            // whichever applies now gives a young animal.
            admin.exigir(
                "UPDATE korbe_pec.registro_abate SET id_idade = 2 WHERE id_registro_abate = $1",
                {lote.registro});
            admin.exigir("UPDATE korbe_pec.dia SET idade_meses = 20 WHERE id_dia = $1", {idDia});
            s.exigir("CALL pkg_registro_abate.classifica_cronologia($1)", {lote.registro});
            QCOMPARE(admin.exigir(conta, {lote.registro}).valor(), std::string("0"));
            // With the anomaly gone the chronology column returns to the lot's own destination
            // sigla.
            QCOMPARE(procedencias(admin, lote.registro).section(' ', 2, 2),
                     texto(destino.toStdString()));
        }
    }

    // Checks the rancher's name and the property text of a purchase order, including a property
    // without municipality and an order id that does not exist.
    void pecuaristaEPropriedade() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // Owner 2 and property 2 come from the demo data; their texts are the ones compared below.
        const std::string oc =
            admin
                .exigir("INSERT INTO korbe_pec.ordem_compra_gado (codigo_empresa, "
                        "id_entidade_proprietario, id_propriedade_rural)"
                        " VALUES (1, 2, 2) RETURNING id_ordem_compra_gado")
                .valor();
        // One statement creates a property with only a description and an order that points to it.
        const std::string semMunicipio =
            admin
                .exigir("WITH p AS (INSERT INTO korbe_pec.propriedade_rural (descricao, "
                        "id_entidade) VALUES ('Retiro do Capim', 3)"
                        " RETURNING id_propriedade_rural) INSERT INTO korbe_pec.ordem_compra_gado"
                        " (codigo_empresa, id_entidade_proprietario, id_propriedade_rural)"
                        " SELECT 1, 3, id_propriedade_rural FROM p RETURNING id_ordem_compra_gado")
                .valor();
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "consulta");
        // SUBSTR bounds both texts to 200 characters, as a window column would read them.
        const std::string sql = "SELECT SUBSTR(PKG_LOTE_ABATE.NOME_PECUARISTA($1), 1, 200), "
                                "SUBSTR(PKG_LOTE_ABATE.PROPRIEDADE_RURAL($1), 1, 200)";
        Resultado r = s.exigir(sql, {oc});
        QCOMPARE(texto(r.valor(0, 0)), QString("José Antônio Ribeiro"));
        // With a municipality the property reads description, " - ", municipality and state.
        QCOMPARE(texto(r.valor(0, 1)), QString("Fazenda Boa Esperança - Aquidauana/MS"));
        QCOMPARE(texto(s.exigir(sql, {semMunicipio}).valor(0, 1)), QString("Retiro do Capim"));
        // Id 0 matches no order, so both functions answer null.
        r = s.exigir(sql, {"0"});
        QVERIFY(r.nulo(0, 0) && r.nulo(0, 1));
    }

    // Each row sets whether the lot was already printed and whether a reprint is asked for. It
    // then reads both badge-sharing records.
    void marcaImpressao_data() {
        QTest::addColumn<bool>("jaImpresso");
        QTest::addColumn<int>("reimpressao");
        QTest::addColumn<QString>(
            "esperado"); // IMPRIMIU SEGUNDA_VIA USUARIO_SEGUNDA_VIA, both records
        QTest::newRow("primeira impressão") << false << 0 << "1 - -|1 - -";
        // A reprint of a printed badge sets segunda_via to 1 and records the session's user in
        // upper case.
        QTest::newRow("segunda via") << true << 1 << "1 1 OPERADOR|1 1 OPERADOR";
        // A reprint asked for a badge never printed is treated as its first print.
        QTest::newRow("segunda via de crachá nunca impresso") << false << 1 << "1 - -|1 - -";
        // Without the reprint flag a printed badge only keeps its marks; no second copy is
        // recorded.
        QTest::newRow("reimpressão não pedida") << true << 0 << "1 - -|1 - -";
    }
    void marcaImpressao() {
        QFETCH(bool, jaImpresso);
        QFETCH(int, reimpressao);
        QFETCH(QString, esperado);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // Three records: two get badges starting "0007" below, and the third checks that marking
        // does not spread to another carcass.
        const Lote lote = criaLote(admin, proximoDia_++, "1", "UE", 3);
        // two records share the badge's first four characters; the third is another carcass
        admin.exigir("UPDATE korbe_pec.registro_abate SET imprimiu = $2,"
                     " cracha = CASE WHEN id_registro_abate < $1::numeric + 2 THEN '0007/' || "
                     "sequencia_abate ELSE cracha END"
                     " WHERE id_lote_abate = $3",
                     {lote.registro, jaImpresso ? "1" : "0", lote.id});
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "operador");
        // The badge is given as "0007/1 " with a trailing space. Both records sharing the first
        // four characters are marked, as the reading below shows.
        s.exigir("CALL pkg_registro_abate.marca_impressao($1, $2, $3, $4)",
                 {"0007/1 ", std::to_string(reimpressao), "1", lote.data});
        // Columns: the marks of the "0007" records by id; whether each printed destination equals
        // its final destination unless it is a second copy; and the other record's imprimiu.
        Resultado r = admin.exigir(
            "SELECT string_agg(concat_ws(' ', imprimiu, coalesce(CAST(segunda_via AS text), '-'),"
            " coalesce(usuario_segunda_via, '-')), '|' ORDER BY id_registro_abate),"
            " bool_and(procedencia_impressao IS NOT DISTINCT FROM procedencia_final OR segunda_via "
            "= 1),"
            " (SELECT imprimiu FROM korbe_pec.registro_abate WHERE id_lote_abate = $1"
            "   AND cracha NOT LIKE '0007/%')"
            "  FROM korbe_pec.registro_abate WHERE id_lote_abate = $1 AND cracha LIKE '0007/%'",
            {lote.id});
        QCOMPARE(texto(r.valor(0, 0)), esperado);
        QCOMPARE(texto(r.valor(0, 1)), QString("t"));
        // The third carcass keeps the flag set before the call, so marking stays within the badge.
        QCOMPARE(texto(r.valor(0, 2)), QString(jaImpresso ? "1" : "0"));
    }

    // Inserts and removes document-level anomalies and reads the document's flag, main reason and
    // row count after each step.
    void anomaliaDoDocumento() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const Lote lote = criaLote(admin, proximoDia_++, "1", "UE");
        const std::string dia =
            admin
                .exigir("SELECT id_dia FROM korbe_pec.registro_abate WHERE id_registro_abate = $1",
                        {lote.registro})
                .valor();
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor");
        // Prints "desclassificado reason count" for the document, such as "1 CONTUSAO 1".
        auto resumo = [&] {
            Resultado r = admin.exigir("SELECT d.desclassificado || ' ' || "
                                       "coalesce(d.motivo_desclassificacao, '-') || ' ' ||"
                                       " (SELECT count(*) FROM korbe_pec.historico_anomalia_dia h "
                                       "WHERE h.id_dia = d.id_dia)"
                                       "  FROM korbe_pec.dia d WHERE d.id_dia = $1",
                                       {dia});
            return texto(r.valor());
        };
        const std::string insere = "CALL pkg_historico_anomalia.insere_anomalia_dia($1, $2, $3)";
        const std::string exclui = "CALL pkg_historico_anomalia.exclui_anomalia_dia($1, $2)";
        s.exigir(insere, {dia, "CONTUSAO", "DC"});
        // The same reason inserted twice still gives one row.
        s.exigir(insere, {dia, "CONTUSAO", "DC"});
        QCOMPARE(resumo(), QString("1 CONTUSAO 1"));
        s.exigir(insere, {dia, "LESAO VACINAL", "DC"});
        // LESAO VACINAL becomes the main reason over CONTUSAO, with two rows.
        QCOMPARE(resumo(), QString("1 LESAO VACINAL 2"));
        s.exigir(exclui, {dia, "LESAO VACINAL"});
        QCOMPARE(resumo(), QString("1 CONTUSAO 1"));
        s.exigir(exclui, {dia, "CONTUSAO"});
        // Removing the last reason clears the flag and the reason: "0 - 0".
        QCOMPARE(resumo(), QString("0 - 0"));
    }

    // Expressions use the Oracle-style TO_CHAR and MONTHS_BETWEEN forms the server provides, and
    // expected values are compared as text.
    void funcoesDeFormato_data() {
        QTest::addColumn<QString>("expressao");
        QTest::addColumn<QString>("esperado");
        // Inside the SQL literal the doubled quotes give NLS_NUMERIC_CHARACTERS=',.', that is ','
        // as the decimal sign and '.' as the group separator.
        const QString nls = "'NLS_NUMERIC_CHARACTERS='',.'''";
        // Without FM a leading blank is kept for the sign: 7 with '09' gives " 07".
        QTest::newRow("código com 09") << "TO_CHAR(7, '09')"
                                       << " 07";
        QTest::newRow("milhar e decimal brasileiros")
            << "TO_CHAR(1234.5, 'FM999G990D00', " + nls + ")"
            << "1.234,50";
        // '999G990D00' has ten positions; with the sign position the result is eleven characters,
        // padded on the left.
        QTest::newRow("sem FM guarda o sinal e as posições")
            << "TO_CHAR(1234.5, '999G990D00', " + nls + ")"
            << "   1.234,50";
        QTest::newRow("vírgula e ponto do formato são literais")
            << "TO_CHAR(1234.5, '999,990.00', " + nls + ")"
            << "   1,234.50";
        QTest::newRow("outro NLS") << "TO_CHAR(0.5, 'FM990D00', 'NLS_NUMERIC_CHARACTERS=''.,''')"
                                   << "0.50";
        QTest::newRow("negativo") << "TO_CHAR(-12, 'FM990D0', " + nls + ")"
                                  << "-12,0";
        QTest::newRow("coluna double") << "TO_CHAR(CAST(131.5 AS float8), 'FM9990D00', " + nls + ")"
                                       << "131,50";
        // 2.345 rounds to 2,35 with two decimals, away from zero on the half.
        QTest::newRow("arredonda metade para longe do zero")
            << "TO_CHAR(2.345, 'FM990D00', " + nls + ")"
            << "2,35";
        QTest::newRow("double arredondado") << "TO_CHAR(CAST(2.5 AS float8), 'FM9', " + nls + ")"
                                            << "3";
        QTest::newRow("inteiro com zeros")
            << "TO_CHAR(CAST(42 AS integer), 'FM000000', " + nls + ")"
            << "000042";
        QTest::newRow("só decimais") << "TO_CHAR(0.05, 'FM999D99', " + nls + ")"
                                     << ",05";
        // Overflow fills the format's width plus the sign with '#': '999' gives four.
        QTest::newRow("estouro: só #, formato + sinal") << "TO_CHAR(12345, '999', " + nls + ")"
                                                        << "####";
        // '99D9' has four positions; with the sign that makes five '#', and FM does not trim them.
        QTest::newRow("estouro com FM e decimal") << "TO_CHAR(12345.6, 'FM99D9', " + nls + ")"
                                                  << "#####";
        QTest::newRow("formato vazio é nulo")
            << "COALESCE(TO_CHAR(1234.5, '', " + nls + "), 'nulo')"
            << "nulo";
        QTest::newRow("data e hora")
            << "TO_CHAR(TIMESTAMP '2026-12-14 07:05:09', 'DD/MM/YYYY HH24:MI')"
            << "14/12/2026 07:05";
        QTest::newRow("data com formato vazio")
            << "COALESCE(TO_CHAR(DATE '2026-12-14', '', 'x'), 'nulo')"
            << "nulo";
        QTest::newRow("data com NLS")
            << "TO_CHAR(DATE '2026-12-14', 'DD/MM/YYYY', 'NLS_DATE_LANGUAGE=PORTUGUESE')"
            << "14/12/2026";
        QTest::newRow("meses: últimos dias")
            << "MONTHS_BETWEEN(DATE '2024-03-31', DATE '2024-02-29')"
            << "1";
        QTest::newRow("meses: mesmo dia, negativo")
            << "MONTHS_BETWEEN(DATE '2024-01-15', DATE '2024-03-15')"
            << "-2";
        // Different day numbers give a fraction over 31 days: 1 + 1/31 = 1.03225806.
        QTest::newRow("meses: fração de 31 dias")
            << "ROUND(MONTHS_BETWEEN(DATE '1995-02-02', DATE '1995-01-01'), 8)"
            << "1.03225806";
        // Twelve hours after midnight of the next day is 1.5 days, and 1.5/31 = 0.048387.
        QTest::newRow("meses: com horas")
            << "ROUND(MONTHS_BETWEEN(TIMESTAMP '2024-03-15 12:00:00', DATE '2024-03-14'), 6)"
            << "0.048387";
        // From 2024-06-20 to 2026-12-14 is 29 whole months plus some days, and TRUNC drops the
        // days.
        QTest::newRow("idade pelo nascimento")
            << "TRUNC(MONTHS_BETWEEN(DATE '2026-12-14', DATE '2024-06-20'))"
            << "29";
        QTest::newRow("hex UTF-16LE") << "KORBE.TEXTO_HEX_UTF16LE('AB')"
                                      << "41004200";
        QTest::newRow("hex acentuado") << "KORBE.TEXTO_HEX_UTF16LE('José')"
                                       << "4A006F007300E900";
        // A code point outside the basic plane becomes a surrogate pair, each unit written low
        // byte first.
        QTest::newRow("hex fora do plano básico") << "KORBE.TEXTO_HEX_UTF16LE(chr(128004))"
                                                  << "3DD804DC";
    }
    void funcoesDeFormato() {
        QFETCH(QString, expressao);
        QFETCH(QString, esperado);
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "operador");
        // The expression is pasted into a SELECT as is and run by an operator session.
        QCOMPARE(texto(s.exigir("SELECT " + expressao.toStdString()).valor()), esperado);
    }

    // The demo data as the windows read it.
    void dadosDeDemonstracao() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // The demo day comes from korbe_demo.dia_demo, not from proximoDia_.
        const std::string dia =
            admin.exigir("SELECT CAST(data AS text) FROM korbe_demo.dia_demo").valor();
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "supervisor");

        // the lot list of company 1 on the demo day
        Resultado lotes = s.exigir(
            "SELECT L.SEQUENCIA, DA.SIGLA SIGLA_PROCEDENCIA,"
            "  (SELECT SUM(I.QUANTIDADE) FROM KORBE_PEC.LOTE_ABATE_CURRAL LC"
            "     JOIN KORBE_PEC.ITEM_RECEBIMENTO_GADO I ON I.ID_ITEM_RECEBIMENTO_GADO = "
            "LC.ID_ITEM_RECEBIMENTO_GADO"
            "    WHERE LC.ID_LOTE_ABATE = L.ID_LOTE_ABATE AND LC.RASTREADO = 1) TOTAL_RECEBIDO,"
            "  CASE WHEN L.DATA_ENCERRAMENTO IS NOT NULL AND L.USUARIO_ENCERRAMENTO IS NOT NULL "
            "THEN 1 ELSE 0 END ABATE_ENCERRADO,"
            "  (SELECT COUNT(*) FROM KORBE_PEC.REGISTRO_ABATE R WHERE R.ID_LOTE_ABATE = "
            "L.ID_LOTE_ABATE) ABATIDOS"
            "  FROM KORBE_PEC.LOTE_ABATE L"
            "  JOIN KORBE_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = "
            "L.ID_ORDEM_COMPRA_GADO"
            "  LEFT JOIN KORBE_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE"
            " WHERE OC.CODIGO_EMPRESA = $1 AND L.DATA = $2 ORDER BY L.SEQUENCIA",
            {"1", dia});
        // Columns are sequence, destination sigla, traced animals received, closed flag and
        // records slaughtered.
        QCOMPARE(lotes.linhas.size(), std::size_t(12));
        int registros = 0;
        int encerrados = 0;
        for (const auto& l : lotes.linhas) {
            // Fields 4 and 3 are the slaughtered count and the closed flag, summed over the twelve
            // lots.
            registros += std::stoi(*l[4]);
            encerrados += std::stoi(*l[3]);
            QVERIFY(std::stoi(*l[2]) >= std::stoi(*l[4])); // received traced >= slaughtered
        }
        QVERIFY(registros >= 500);
        QCOMPARE(encerrados, 10);
        // Row 8 in sequence order is lot 9, whose destination sigla is null.
        QVERIFY(lotes.nulo(8, 1)); // lot 9 has no destination

        // every document of a record belongs to its lot's animals, and each lot's GTAs declare at
        // least as many animals of each sex as it slaughtered, but for lot 12 of the demo day,
        // whose GTA declares fewer males
        QCOMPARE(
            admin
                .exigir("SELECT count(*) FROM korbe_pec.registro_abate r WHERE r.id_dia IS NOT "
                        "NULL AND NOT EXISTS ("
                        " SELECT FROM korbe_pec.dia d JOIN korbe_pec.gta g ON g.id_gta = d.id_gta"
                        "   JOIN korbe_pec.item_recebimento_gado i ON i.id_recebimento_gado = "
                        "g.id_recebimento_gado"
                        "   JOIN korbe_pec.lote_abate_curral lc ON lc.id_item_recebimento_gado = "
                        "i.id_item_recebimento_gado"
                        "  WHERE d.id_dia = r.id_dia AND lc.id_lote_abate = r.id_lote_abate)")
                .valor(),
            std::string("0"));
        // Only one lot slaughtered more of a sex than its GTAs declare, the lot the comment above
        // names.
        QCOMPARE(
            admin
                .exigir("SELECT count(*) FROM (SELECT r.id_lote_abate,"
                        "  count(*) FILTER (WHERE r.sexo = 'M') m, count(*) FILTER (WHERE r.sexo = "
                        "'F') f"
                        "  FROM korbe_pec.registro_abate r GROUP BY 1) a"
                        " JOIN LATERAL (SELECT sum(g.faixa1_m + g.faixa2_m + g.faixa3_m + "
                        "g.faixa4_m + g.faixa5_m) m,"
                        "   sum(g.faixa1_f + g.faixa2_f + g.faixa3_f + g.faixa4_f + g.faixa5_f) f"
                        "   FROM (SELECT DISTINCT g.* FROM korbe_pec.lote_abate_curral lc"
                        "     JOIN korbe_pec.item_recebimento_gado i ON i.id_item_recebimento_gado "
                        "= lc.id_item_recebimento_gado"
                        "     JOIN korbe_pec.gta g ON g.id_recebimento_gado = i.id_recebimento_gado"
                        "    WHERE lc.id_lote_abate = a.id_lote_abate) g) d ON true"
                        " WHERE a.m > d.m OR a.f > d.f")
                .valor(),
            std::string("1"));

        // destinations stored by the server match the rule for every record
        QCOMPARE(
            admin
                .exigir(
                    "SELECT count(*) FROM korbe_pec.registro_abate r"
                    " CROSS JOIN LATERAL korbe_pec.calcula_procedencias(r.id_lote_abate, "
                    "r.codigo_empresa,"
                    "                                                   r.id_registro_abate) c"
                    " WHERE (r.procedencia_curral, r.procedencia_calha, r.procedencia_cronologia,"
                    "        r.procedencia_dif, r.procedencia_dif_b, r.procedencia_classfinal,"
                    "        r.procedencia_classfinal_b, r.procedencia_ph, r.procedencia_ph_b, "
                    "r.procedencia_camara,"
                    "        r.procedencia_camara_b, r.procedencia_final, r.procedencia_final_b)"
                    "   IS DISTINCT FROM (c.curral, c.calha, c.cronologia, c.dif, c.dif_b, "
                    "c.classfinal,"
                    "        c.classfinal_b, c.ph, c.ph_b, c.camara, c.camara_b, c.final, "
                    "c.final_b)")
                .valor(),
            std::string("0"));

        // anomalies and occurrences are there; the day before was reorganized
        QVERIFY(std::stoi(admin
                              .exigir("SELECT count(DISTINCT motivo_desclassificacao) FROM "
                                      "korbe_pec.historico_anomalia")
                              .valor()) >= 8);
        // At least one occurrence per record type shown in the windows is expected, taken here as
        // more than twenty rows.
        QVERIFY(std::stoi(admin.exigir("SELECT count(*) FROM korbe_pec.registro_abate_ocorrencia")
                              .valor()) > 20);
        // Exactly one reorganization id among the previous day's history rows with
        // reorganizar_sequencia = 1.
        QCOMPARE(admin
                     .exigir("SELECT count(DISTINCT id_reorganizacao) FROM "
                             "korbe_pec.historico_seq_registro_abate h"
                             " JOIN korbe_pec.registro_abate r USING (id_registro_abate)"
                             " WHERE h.reorganizar_sequencia = 1 AND r.data_abate = $1::date - 1",
                             {dia})
                     .valor(),
                 std::string("1"));

        // single-row configuration and the sequences ahead of the data
        Resultado cfg =
            s.exigir("SELECT Versao_Rastreabilidade, TIPO_SEQUENCIA_ABATE FROM KORBE.CONFIG_KORBE");
        // One row only, so a window reading it without a key gets a single answer.
        QCOMPARE(cfg.linhas.size(), std::size_t(1));
        // The two values are concatenated: version "2" and sequence type "E".
        QCOMPARE(texto(cfg.valor(0, 0) + cfg.valor(0, 1)), QString("2E"));
        // Each entry is "sequence:table:id column", split on ':'.
        for (const char* seq :
             {"korbe_pec.sq_registro_abate:korbe_pec.registro_abate:id_registro_abate",
              "korbe_pec.sq_historico_anomalia:korbe_pec.historico_anomalia:id_historico_anomalia",
              "korbe_pec.sq_historico_anomalia_dia:korbe_pec.historico_anomalia_dia:id_historico_"
              "anomalia_dia",
              "korbe_pec.sq_registro_abate_ocorrencia:korbe_pec.registro_abate_ocorrencia:id_"
              "registro_abate_ocorrencia"}) {
            const QStringList p = QString(seq).split(':');
            const std::string sql = "SELECT korbe.proximo_valor('" + p[0].toStdString() +
                                    "') SEQUENCIAL, (SELECT max(" + p[2].toStdString() + ") FROM " +
                                    p[1].toStdString() + ")";
            Resultado r = s.exigir(sql);
            // The sequence's next value must exceed the table's highest id. Otherwise new rows
            // made from it could reuse a demo id.
            QVERIFY2(std::stod(r.valor(0, 0)) > std::stod(r.valor(0, 1)), seq);
        }
    }

    // Each label layout's query runs with the parameters of a label run, by a user of the company.
    void consultasDosLayouts_data() {
        // Each row is a company, a login of that company and the number of rows its label query
        // should return.
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("linhas");
        QTest::newRow("clássico da empresa 2") << "2"
                                               << "restrito" << 6;
        QTest::newRow("modelo ZPL da empresa 1") << "1"
                                                 << "operador" << 6;
    }
    void consultasDosLayouts() {
        QFETCH(QString, empresa);
        QFETCH(QString, login);
        QFETCH(int, linhas);
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const std::string dia =
            admin.exigir("SELECT CAST(data AS text) FROM korbe_demo.dia_demo").valor();
        ConexaoTeste s =
            korbe::test::sessaoHabilitada(*db_, login.toStdString(), empresa.toStdString());
        // The company's label layout, with its SQL, whether it is a new layout, and whether it is
        // active.
        Resultado p = s.exigir(
            "SELECT P.LAYOUT_ETIQUETA_CLASSIFICACAO, L.SQL, L.NOVO_LAYOUT, L.ATIVO LAYOUT_ATIVO"
            "  FROM KORBE_PEC.PARAMETROS P JOIN KORBE_VEN.LAYOUT_EXP L ON "
            "P.LAYOUT_ETIQUETA_CLASSIFICACAO = L.ID_LAYOUT_EXP"
            " WHERE P.CODIGO_EMPRESA = $1",
            {empresa.toStdString()});
        QCOMPARE(p.linhas.size(), std::size_t(1));
        QCOMPARE(texto(p.valor(0, 3)), QString("1"));
        // The day's first weighed carcass in slaughter order, so the label query has a carcass to
        // read.
        const std::string cracha =
            admin
                .exigir("SELECT cracha FROM korbe_pec.registro_abate WHERE data_abate = $1 AND "
                        "codigo_empresa = $2"
                        "   AND id_carcaca_pesagem IS NOT NULL ORDER BY sequencia_abate LIMIT 1",
                        {dia, empresa.toStdString()})
                .valor();
        // The layout's :NAME parameters become $1 to $3, bound as day, company and badge.
        Resultado r =
            s.exigir(comParametrosPosicionais(p.valor(0, 1)), {dia, empresa.toStdString(), cracha});
        QCOMPARE(static_cast<int>(r.linhas.size()), linhas);
        // New layouts keep three templates, one per printer resolution, and each must carry the
        // <<CRACHA>> placeholder.
        if (p.valor(0, 2) == "1") {
            Resultado t =
                s.exigir("SELECT LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300dpi, LAYOUT_ETIQUETA_600dpi"
                         "  FROM KORBE_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = $1 AND NOVO_LAYOUT = 1",
                         {p.valor(0, 0)});
            for (std::size_t c = 0; c < 3; ++c)
                QVERIFY(texto(t.valor(0, c)).contains("<<CRACHA>>"));
        }
    }

    // A label layout reads a carcass by its whole badge on the day: an index lookup of the badge,
    // not a walk over the day's records (on a full day, a tenth of a second per label).
    void consultaDoLayoutPorCracha() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        const std::string dia = korbe::test::diaDemo(admin, proximoDia_++);
        // Four lots of 1500 give a full day of 6000 records for company 1.
        admin.exigir("SELECT korbe_demo.gera_dia($1::date, 1, 4, 1500)", {dia});
        // Statistics on the freshly generated rows, so the plan reflects a full day and not an
        // empty table.
        admin.exigir("ANALYZE korbe_pec.registro_abate");
        // A badge from the middle of the day, so the plan is not helped by the first rows.
        const std::string cracha =
            admin
                .exigir("SELECT cracha FROM korbe_pec.registro_abate WHERE data_abate = $1 "
                        "ORDER BY sequencia_abate OFFSET 3000 LIMIT 1",
                        {dia})
                .valor();
        const std::string sql =
            admin
                .exigir("SELECT L.SQL FROM KORBE_PEC.PARAMETROS P JOIN KORBE_VEN.LAYOUT_EXP L ON "
                        "P.LAYOUT_ETIQUETA_CLASSIFICACAO = L.ID_LAYOUT_EXP WHERE "
                        "P.CODIGO_EMPRESA = 1")
                .valor();
        ConexaoTeste s = korbe::test::sessaoHabilitada(*db_, "operador");
        Resultado plano = s.exigir("EXPLAIN " + comParametrosPosicionais(sql), {dia, "1", cracha});
        QString explicado;
        // EXPLAIN returns one text line per row; a null line is read as empty.
        for (const auto& linha : plano.linhas)
            explicado += QString::fromStdString(linha.at(0).value_or("")) + '\n';
        // The badge is in the index condition (not a filter over the day's or the table's rows).
        QVERIFY2(explicado.contains(QRegularExpression("Index Cond: .*\\(cracha\\)::text = ")),
                 qPrintable(explicado));
        // The same query still returns the six label rows for that badge.
        QCOMPARE(s.exigir(comParametrosPosicionais(sql), {dia, "1", cracha}).linhas.size(),
                 std::size_t(6));
    }

    void geradorDeDias() {
        ConexaoTeste admin = ConexaoTeste::administrador(*db_);
        // 500 days after the demo day, so no other test's lots share this day.
        const std::string data =
            admin.exigir("SELECT CAST(data + 500 AS text) FROM korbe_demo.dia_demo").valor();
        // Three lots of fifty records for company 2, returning the record count 150.
        QCOMPARE(admin.exigir("SELECT korbe_demo.gera_dia($1::date, 2, 3, 50, 1)", {data}).valor(),
                 std::string("150"));
        // A second call on the same day adds a lot of ten records and returns 10.
        QCOMPARE(admin.exigir("SELECT korbe_demo.gera_dia($1::date, 2, 1, 10)", {data}).valor(),
                 std::string("10"));
        // Per lot in sequence order: records, documents linked through its corrals, records
        // weighed with a matching weighing row, and the first and last slaughter sequence.
        Resultado r = admin.exigir(
            "SELECT string_agg(l.sequencia || ':' || n.registros || ':' || n.documentos || ':' || "
            "n.pesados ||"
            "                  ':' || n.primeira || '-' || n.ultima, ' ' ORDER BY l.sequencia)"
            "  FROM korbe_pec.lote_abate l"
            "  JOIN korbe_pec.ordem_compra_gado oc USING (id_ordem_compra_gado)"
            " CROSS JOIN LATERAL (SELECT count(*) registros, min(r.sequencia_abate) primeira,"
            "          max(r.sequencia_abate) ultima,"
            "          count(*) FILTER (WHERE EXISTS (SELECT FROM korbe_pec.carcaca_pesagem c"
            "             WHERE c.id_carcaca_pesagem = r.id_carcaca_pesagem"
            "               AND c.id_registro_abate = r.id_registro_abate)) pesados,"
            "          (SELECT count(*) FROM korbe_pec.lote_abate_curral lc"
            "             JOIN korbe_pec.item_recebimento_gado i USING (id_item_recebimento_gado)"
            "             JOIN korbe_pec.gta g USING (id_recebimento_gado)"
            "             JOIN korbe_pec.dia d USING (id_gta) WHERE lc.id_lote_abate = "
            "l.id_lote_abate) documentos"
            "     FROM korbe_pec.registro_abate r WHERE r.id_lote_abate = l.id_lote_abate) n"
            " WHERE l.data = $1 AND oc.codigo_empresa = 2",
            {data});
        // Sequences continue across both calls, so lot 4 numbers 151 to 160 after lot 3's 101 to
        // 150.
        QCOMPARE(texto(r.valor()),
                 QString("1:50:50:50:1-50 2:50:50:50:51-100 3:50:66:0:101-150 4:10:10:10:151-160"));
        // 160 distinct first-four-character badge prefixes for 160 records: no two carcasses of
        // the day share a prefix. marcaImpressao has to force that sharing by hand.
        QCOMPARE(
            admin
                .exigir("SELECT count(DISTINCT substr(cracha, 1, 4)) FROM korbe_pec.registro_abate"
                        " WHERE data_abate = $1 AND codigo_empresa = 2",
                        {data})
                .valor(),
            std::string("160"));
    }
};

// Builds main() with a QCoreApplication instead of a GUI application, then runs every private slot
// in order.
QTEST_GUILESS_MAIN(TstDbClassificacao)
#include "tst_db_classificacao.moc"
