// The identification of the animals against the demo database (lot 12 of company 1 goes to the
// European Union list, where every divergence declassifies; some of its documents disagree with
// their records): the candidate lists and their refresh, the duplicate checks, the divergence
// anomalies and the sex counted against the GTA.
#include "DetalheDemo.h"

#include "anomalies/HistoricoAnomalia.h"
#include "platform/data/Error.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/LookupComboBox.h"
#include "slaughter/detail/VerificacaoIdentificacao.h"

#include <QtTest>

using namespace korbe;
using test::Aberta;

class TstIdentificacao : public QObject, private test::DetalheDemo {
    Q_OBJECT

    double lote12 = 0;

    // The record of lot 12 with that slaughter sequence.
    QString registro(int sequencia) {
        return valor(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM KORBE_PEC.REGISTRO_ABATE WHERE "
                                    "ID_LOTE_ABATE = %1 AND SEQUENCIA_ABATE = %2")
                         .arg(lote12)
                         .arg(sequencia));
    }
    QString coluna(const QString& id, const QString& nome) {
        return valor(QStringLiteral("SELECT COALESCE(%2::text, '') FROM KORBE_PEC.REGISTRO_ABATE "
                                    "WHERE ID_REGISTRO_ABATE = %1")
                         .arg(id, nome));
    }
    // The record's identification anomalies, "REASON POINT BAND" by reason.
    QString divergencias(const QString& id) {
        return valor(
            QStringLiteral("SELECT COALESCE(string_agg(MOTIVO_DESCLASSIFICACAO || ' ' || "
                           "PONTO_CONTROLE || ' ' || BANDA, ',' ORDER BY "
                           "MOTIVO_DESCLASSIFICACAO), '') FROM KORBE_PEC.HISTORICO_ANOMALIA "
                           "WHERE ID_REGISTRO_ABATE = %1 AND MOTIVO_DESCLASSIFICACAO LIKE "
                           "'_#D.I.A.'")
                .arg(id));
    }
    Aberta abreEm(const QString& id) {
        return DetalheDemo::abreEm(QStringLiteral("supervisor"), 1, lote12, id);
    }

    // The texts of a candidate list, in its order.
    static QStringList textos(data::RecordSet& lista) {
        QStringList out;
        for (int r = 0; r < lista.recordCount(); ++r)
            out << lista.valueAt(r, lista.fieldIndex(QStringLiteral("NUMERO_DIA"))).toString();
        return out;
    }

    // The first Hilton lot of company 1 (the destination declassifies identification
    // divergences and checks chronology), its destination given the code rows "CODE=TEXT" of a
    // case until the returned guard puts the demo's row back.
    double loteHilton = 0;
    auto poeCodigos(const QStringList& siglas) {
        QString s = QStringLiteral(
            "DELETE FROM KORBE_PEC.DESTINO_SIGLA_RASTREABILIDADE WHERE ID_DESTINO_ABATE = 1;");
        for (const QString& linha : siglas)
            s += QStringLiteral("INSERT INTO KORBE_PEC.DESTINO_SIGLA_RASTREABILIDADE VALUES "
                                "(1, '%1', '%2');")
                     .arg(linha.section(QLatin1Char('='), 0, 0), linha.section('=', 1));
        sql(s);
        return qScopeGuard([this] {
            sql(std::string("DELETE FROM KORBE_PEC.DESTINO_SIGLA_RASTREABILIDADE WHERE "
                            "ID_DESTINO_ABATE = 1; INSERT INTO "
                            "KORBE_PEC.DESTINO_SIGLA_RASTREABILIDADE VALUES (1, 'SB', 'SB-HIL')"));
        });
    }
    // Sets columns of a record of the Hilton lot for one probe; the guard puts the record's row
    // back and removes the anomalies the probe left on it.
    auto mudaRegistro(const QString& id, const QString& atribuicoes) {
        const QString antes =
            valor(QStringLiteral("SELECT format('ID_DIA = %L, NUMERO_BRINCO = %L, ID_IDADE = %L', "
                                 "ID_DIA, NUMERO_BRINCO, ID_IDADE) FROM KORBE_PEC.REGISTRO_ABATE "
                                 "WHERE ID_REGISTRO_ABATE = %1")
                      .arg(id));
        poeAnomalias(id, {});
        if (!atribuicoes.isEmpty())
            sql(QStringLiteral(
                    "UPDATE KORBE_PEC.REGISTRO_ABATE SET %2 WHERE ID_REGISTRO_ABATE = %1")
                    .arg(id, atribuicoes));
        return qScopeGuard([this, id, antes] {
            poeAnomalias(id, {});
            sql(QStringLiteral(
                    "UPDATE KORBE_PEC.REGISTRO_ABATE SET %2 WHERE ID_REGISTRO_ABATE = %1")
                    .arg(id, antes));
        });
    }
    static QString literal(const QString& brinco) {
        return brinco.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + brinco + '\'';
    }
    // A destination that names its codes has exactly those; one that names none has the
    // generic three. Every case's texts end in "-H" so that they differ from the generic codes.
    static void casosDeCodigos() {
        QTest::addColumn<QStringList>("siglas"); // the destination's rows, "CODE=TEXT"
        QTest::addColumn<QStringList>("lista");  // codes the ear-tag list offers
        QTest::addColumn<QString>("resultados"); // for ear tags NR SB SB-EX NR-H SB-H SBEX-H none
        QTest::addColumn<QString>("diaDiverge"); // "B#D.I.A." for ear tags SBEX-H SB-EX none
        QTest::addColumn<QString>("repetidos");  // SB-H, SB-EX shared with another record
        QTest::addColumn<QString>("cronologia"); // SBEX-H, SB-EX check the lot's chronology
        QTest::newRow("todas") << QStringList{"NR=NR-H", "SB=SB-H", "SB-EX=SBEX-H"}
                               << QStringList{"SB-H", "SBEX-H", "NR-H"} << "EX EX EX NR NR EX EX"
                               << "0 1 1"
                               << "1 0"
                               << "1 0";
        QTest::newRow("só SB") << QStringList{"SB=SB-H"} << QStringList{"SB-H"}
                               << "EX EX EX EX NR EX EX"
                               << "1 1 1"
                               << "1 0"
                               << "0 0";
        QTest::newRow("NR e SB-EX") << QStringList{"NR=NR-H", "SB-EX=SBEX-H"}
                                    << QStringList{"SBEX-H", "NR-H"} << "EX EX EX NR EX EX EX"
                                    << "0 1 1"
                                    << "0 0"
                                    << "1 0";
        QTest::newRow("nenhuma") << QStringList{} << QStringList{"SB", "SB-EX", "NR"}
                                 << "NR NR EX EX EX EX EX"
                                 << "1 0 1"
                                 << "0 1"
                                 << "0 1";
    }

private Q_SLOTS:
    void initTestCase() {
        iniciaDemo("identificacao");
        lote12 = lote(1, QStringLiteral("L.SEQUENCIA = 12"));
        loteHilton = lote(1, QStringLiteral("L.ID_DESTINO_ABATE = 1"));
    }
    void cleanupTestCase() { encerraDemo(); }
    void init() { (*prompter)->clear(); }

    // The DIA list offers the lot's documents no record of the lot carries, the record's own,
    // and "Sem DIA" last; the ear-tag list the free numbers, the record's own tag, then the
    // destination's SB, SB-EX and NR codes.
    void listas() {
        const QString id = registro(500);
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_DIA = NULL, NUMERO_BRINCO = "
                           "'SB-UE' WHERE ID_REGISTRO_ABATE = %1")
                .arg(registro(501)));
        Aberta a = abreEm(id);
        a.janela->Identificacao().DTVGtaNUMERO_DIAPropertiesInitPopup();
        const QString proprio =
            a.janela->Dados().cds_Brincos().fieldByName("NUMERO_DIA").asString();
        // Record 501 gave its document up: it is free again.
        const QString doc501 = valor(
            QStringLiteral("SELECT NUMERO_DIA FROM KORBE_PEC.DIA WHERE ID_DIA = %1").arg(516));
        const QStringList dia = textos(a.dados().cds_Dia());
        QCOMPARE(dia.last(), QStringLiteral("Sem DIA"));
        QVERIFY(dia.contains(proprio));
        QVERIFY(dia.contains(doc501));
        // Exactly the lot's documents that no record of the lot carries, besides its own.
        QStringList livres = dia.mid(0, dia.size() - 1);
        livres.removeAll(proprio);
        livres.sort();
        QCOMPARE(
            livres.join(QLatin1Char(',')),
            valor(QStringLiteral(
                      "SELECT string_agg(NUMERO_DIA, ',' ORDER BY NUMERO_DIA) FROM (SELECT "
                      "DISTINCT D.NUMERO_DIA, D.ID_DIA FROM KORBE_PEC.DIA D JOIN KORBE_PEC.GTA "
                      "G USING (ID_GTA) JOIN KORBE_PEC.ITEM_RECEBIMENTO_GADO I USING "
                      "(ID_RECEBIMENTO_GADO) JOIN KORBE_PEC.LOTE_ABATE_CURRAL L USING "
                      "(ID_ITEM_RECEBIMENTO_GADO) WHERE L.ID_LOTE_ABATE = %1 EXCEPT SELECT "
                      "D.NUMERO_DIA, D.ID_DIA FROM KORBE_PEC.DIA D JOIN "
                      "KORBE_PEC.REGISTRO_ABATE R USING (ID_DIA) WHERE R.ID_LOTE_ABATE = %1) "
                      "X")
                      .arg(lote12)));

        const QStringList brinco = textos(a.dados().cds_NumeroBrinco());
        QCOMPARE(brinco.mid(brinco.size() - 4),
                 QStringList({proprio, "SB-UE", "SBEX-UE", "NR-UE"}));
        QVERIFY(brinco.contains(doc501));
    }

    // Opening a DIA or ear-tag cell on another record reads the lists for that record: the
    // editor shows the record's own value and offers that record's candidates.
    void listasSeguemORegistro_data() {
        QTest::addColumn<QString>("campo");
        QTest::newRow("Número DIA") << "NUMERO_DIA";
        QTest::newRow("Brinco") << "NUMERO_BRINCO";
    }
    void listasSeguemORegistro() {
        QFETCH(QString, campo);
        Aberta a = abreEm(registro(496));
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        ui::DataGrid& g = *test::filho<ui::DataGrid>(a.janela, "DTVGta");
        ui::GridColumn* col = campo == QLatin1String("NUMERO_DIA")
                                  ? test::filho<ui::GridColumn>(a.janela, "DTVGtaNUMERO_DIA")
                                  : test::filho<ui::GridColumn>(a.janela, "DTVGtaNUMERO_BRINCO");
        // The lists still hold record 496's candidates when the user clicks into record 505.
        const QModelIndex celula = g.model()->index(g.viewRow(9), g.viewColumnOf(col));
        g.setCurrentIndex(celula);
        QCOMPARE(rs.currentRow(), 9);
        const QString proprio = rs.fieldByName(campo).asString();
        g.edit(celula);
        auto* editor = g.viewport()->findChild<ui::LookupComboBox*>();
        QVERIFY(editor);
        QCOMPARE(editor->currentText(), proprio);
        QVERIFY(textos(a.dados().cds_Dia())
                    .contains(rs.fieldByName(QStringLiteral("NUMERO_DIA")).asString()));
        // Leaving the cell untouched changes nothing.
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(rs.fieldByName(campo).asString(), proprio);
        QCOMPARE(rs.state(), data::RecordState::Browse);
    }

    // A document of the lot's animals may stand on one record of the slaughter date only, in
    // any lot or company; so may an ear tag, unless it is a traceability code of the record's
    // own destination. A refused post leaves nothing behind (the destination's anomaly of the
    // same post included).
    void duplicados_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("onde");
        QTest::addColumn<QString>("texto");
        QTest::newRow("DIA, mesmo lote") << "NUMERO_DIA"
                                         << ""
                                         << "O DIA \"%1\" já existe!";
        QTest::newRow("DIA, outro lote") << "NUMERO_DIA"
                                         << "ID_LOTE_ABATE = %1 - 1"
                                         << "O DIA \"%1\" já existe!";
        QTest::newRow("DIA, outra empresa")
            << "NUMERO_DIA"
            << "CODIGO_EMPRESA = 2, ID_LOTE_ABATE = (SELECT ID_LOTE_ABATE FROM "
               "KORBE_PEC.REGISTRO_ABATE WHERE CODIGO_EMPRESA = 2 LIMIT 1)"
            << "O DIA \"%1\" já existe!";
        QTest::newRow("brinco") << "NUMERO_BRINCO"
                                << ""
                                << "O Brinco \"%1\" já existe!";
        QTest::newRow("código do destino") << "NUMERO_BRINCO"
                                           << "codigo"
                                           << "";
    }
    void duplicados() {
        QFETCH(QString, campo);
        QFETCH(QString, onde);
        QFETCH(QString, texto);
        static int vez = 0;
        ++vez;
        const QString id = registro(510 + 2 * vez);
        const QString outro = registro(511 + 2 * vez);
        if (onde == QLatin1String("codigo"))
            sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = 'SB-UE' "
                               "WHERE ID_REGISTRO_ABATE = %1")
                    .arg(outro));
        else if (onde.startsWith(QLatin1String("CODIGO_EMPRESA")))
            // A record of another company holding a document of this lot is refused by the
            // server since it ties a record's document to its company; data from before that
            // can still hold one: written as the maintenance does.
            sql(QStringLiteral(
                    "SET session_replication_role = replica;"
                    " UPDATE KORBE_PEC.REGISTRO_ABATE SET %1 WHERE ID_REGISTRO_ABATE = %2")
                    .arg(onde, outro));
        else if (!onde.isEmpty())
            sql(QStringLiteral(
                    "UPDATE KORBE_PEC.REGISTRO_ABATE SET %1 WHERE ID_REGISTRO_ABATE = %2")
                    .arg(onde.arg(lote12), outro));
        const QString valorDoOutro =
            onde == QLatin1String("codigo") ? QStringLiteral("SB-UE")
            : campo == QLatin1String("NUMERO_DIA")
                ? valor(QStringLiteral("SELECT D.NUMERO_DIA FROM KORBE_PEC.REGISTRO_ABATE R "
                                       "JOIN KORBE_PEC.DIA D USING (ID_DIA) WHERE "
                                       "R.ID_REGISTRO_ABATE = %1")
                            .arg(outro))
                : coluna(outro, QStringLiteral("NUMERO_BRINCO"));
        Aberta a = abreEm(id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const QString antes = retrato(id);
        rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO"), 6);
        rs.setFieldValue(campo, valorDoOutro);
        if (texto.isEmpty()) {
            try {
                rs.post();
            } catch (const std::exception& e) {
                QFAIL(qPrintable(data::errorText(e) + (*prompter)->texts().join(QLatin1Char('|'))));
            }
            QVERIFY((*prompter)->records.isEmpty());
            QCOMPARE(coluna(id, campo), valorDoOutro);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(data::SilentAbort, rs.post());
        QCOMPARE((*prompter)->records.size(), 1);
        QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::SystemBox);
        QCOMPARE((*prompter)->records.first().caption, QStringLiteral(".:: Advertência ::."));
        QCOMPARE((*prompter)->records.first().text, texto.arg(valorDoOutro));
        QCOMPARE(rs.state(), data::RecordState::Edit);
        QCOMPARE(rs.fieldByName(campo).asString(), valorDoOutro);
        QCOMPARE(retrato(id), antes);
        rs.cancel();
    }

    // Divergences against the document: an ear tag other than the document's number (or an NR
    // or SB code, but not SB-EX), a sex, breed or age band other than the document's. A change
    // of ear tag checks them all; "Sem DIA" clears the document, and with it the sex, age and
    // breed divergences. The main reason follows.
    void divergencias_data() {
        QTest::addColumn<int>("sequencia");
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("novo");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("brinco SB") << 504 << ""
                                   << "NUMERO_BRINCO"
                                   << "SB-UE"
                                   << "B#D.I.A. CAL AB"
                                   << "B#D.I.A.";
        QTest::newRow("brinco NR") << 513 << ""
                                   << "NUMERO_BRINCO"
                                   << "NR-UE"
                                   << "B#D.I.A. CAL AB"
                                   << "B#D.I.A.";
        QTest::newRow("brinco SB-EX") << 522 << ""
                                      << "NUMERO_BRINCO"
                                      << "SBEX-UE"
                                      << ""
                                      << "";
        QTest::newRow("sexo do documento") << 497 << ""
                                           << "NUMERO_BRINCO"
                                           << "SBEX-UE"
                                           << "S#D.I.A. CAL AB"
                                           << "CRONOLOGIA";
        QTest::newRow("raça do documento") << 499 << ""
                                           << "NUMERO_BRINCO"
                                           << "SBEX-UE"
                                           << "R#D.I.A. CAL AB"
                                           << "R#D.I.A.";
        QTest::newRow("idade do documento") << 528 << ""
                                            << "NUMERO_BRINCO"
                                            << "SBEX-UE"
                                            << "I#D.I.A. CAL AB"
                                            << "CRONOLOGIA";
        QTest::newRow("de volta ao documento") << 531 << "S#D.I.A.,B#D.I.A."
                                               << "NUMERO_BRINCO"
                                               << "="
                                               << ""
                                               << "CRONOLOGIA";
        QTest::newRow("Sem DIA") << 506 << "S#D.I.A.,I#D.I.A."
                                 << "NUMERO_DIA"
                                 << "Sem DIA"
                                 << "B#D.I.A. CAL AB"
                                 << "B#D.I.A.";
    }
    void divergencias() {
        QFETCH(int, sequencia);
        QFETCH(QString, antes);
        QFETCH(QString, campo);
        QFETCH(QString, novo);
        QFETCH(QString, esperado);
        QFETCH(QString, motivo);
        const QString id = registro(sequencia);
        // The record carries no other anomaly: its main reason is the divergence's, or
        // "CRONOLOGIA" where the post's chronology check finds the animal over the lot's age
        // limit (that reason sorts first).
        sql(QStringLiteral("DELETE FROM KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        const QString numeroDia = valor(
            QStringLiteral("SELECT D.NUMERO_DIA FROM KORBE_PEC.REGISTRO_ABATE R JOIN KORBE_PEC.DIA "
                           "D USING (ID_DIA) WHERE R.ID_REGISTRO_ABATE = %1")
                .arg(id));
        for (const QString& m : antes.split(QLatin1Char(','), Qt::SkipEmptyParts))
            sql(QStringLiteral("INSERT INTO KORBE_PEC.HISTORICO_ANOMALIA (ID_REGISTRO_ABATE, "
                               "MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO, PONTO_CONTROLE, "
                               "BANDA, MANUAL) VALUES (%1, '%2', 'DC', 'CAL', 'AB', 1)")
                    .arg(id, m));
        if (novo == QLatin1String("=")) // the ear tag went astray, and comes back now
            sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = 'X' || "
                               "NUMERO_BRINCO WHERE ID_REGISTRO_ABATE = %1")
                    .arg(id));
        Aberta a = abreEm(id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        rs.setFieldValue(campo, novo == QLatin1String("=") ? numeroDia : novo);
        rs.post();
        QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
        QCOMPARE(divergencias(id), esperado);
        QCOMPARE(coluna(id, QStringLiteral("MOTIVO_DESCLASSIFICACAO")), motivo);
        if (campo == QLatin1String("NUMERO_DIA"))
            QCOMPARE(coluna(id, QStringLiteral("ID_DIA")), QString());
        const slaughter::VerificacaoIdentificacao& v = a.janela->Identificacao();
        QCOMPARE(v.formaClassificacao, QStringLiteral("DIA"));
        QVERIFY(v.validaAnomaliaDIA && v.validaAnomaliaSEXO && v.validaAnomaliaIDADE &&
                v.validaAnomaliaRACA);
        QCOMPARE(v.resultadoDesclassificacaoDIA, QStringLiteral("DC"));
    }

    // The ear-tag list offers the destination's codes and no other; a record whose own ear tag
    // is one of them finds it once, and its own document is not offered. The result of a
    // reason that does not declassify is "NR" only for the destination's NR and SB codes, in
    // the anomaly grid and on the server alike.
    void codigosNaListaENoResultado_data() { casosDeCodigos(); }
    void codigosNaListaENoResultado() {
        QFETCH(QStringList, siglas);
        QFETCH(QStringList, lista);
        QFETCH(QString, resultados);
        auto codigos = poeCodigos(siglas);
        const QString id = DetalheDemo::registro(loteHilton, 3);
        const QString documento =
            valor(QStringLiteral("SELECT D.NUMERO_DIA FROM KORBE_PEC.REGISTRO_ABATE R JOIN "
                                 "KORBE_PEC.DIA D USING (ID_DIA) WHERE R.ID_REGISTRO_ABATE = %1")
                      .arg(id));
        auto registro3 =
            mudaRegistro(id, QStringLiteral("NUMERO_BRINCO = %1").arg(literal(lista.first())));
        Aberta a = DetalheDemo::abreEm(QStringLiteral("supervisor"), 1, loteHilton, id);
        a.janela->Identificacao().DTVGtaNUMERO_BRINCOPropertiesInitPopup();
        data::RecordSet& brincos = a.dados().cds_NumeroBrinco();
        QStringList oferecidos;
        for (int r = 0; r < brincos.recordCount(); ++r) {
            if (brincos.valueAt(r, brincos.fieldIndex(QStringLiteral("REGISTRO_ABATE"))).toInt() ==
                1)
                oferecidos << brincos.valueAt(r, brincos.fieldIndex(QStringLiteral("NUMERO_DIA")))
                                  .toString();
        }
        QCOMPARE(oferecidos, lista);
        QVERIFY(!textos(a.dados().cds_Dia()).contains(documento));

        const QString outro = DetalheDemo::registro(loteHilton, 4);
        auto registro4 = mudaRegistro(outro, QString());
        const QStringList brincosTestados{"NR", "SB", "SB-EX", "NR-H", "SB-H", "SBEX-H", ""};
        const QStringList esperados = resultados.split(QLatin1Char(' '));
        anomalies::HistoricoAnomalia& h = a.janela->Historico();
        data::RecordSet& anomalia = a.dados().cds_HistoricoAnomalia();
        for (int i = 0; i < brincosTestados.size(); ++i) {
            const QString& brinco = brincosTestados[i];
            anomalia.append();
            anomalia.fieldByName("PONTO_CONTROLE").setAsString(QStringLiteral("DIF"));
            // FRATURA has no effect at any destination.
            h.CalculaResultadoAnomalia(brinco, QStringLiteral("FRATURA"), QStringLiteral("A"),
                                       loteHilton);
            QVERIFY2(anomalia.fieldByName("RESULTADO_CLASSIFICACAO").asString() == esperados[i],
                     qPrintable(QStringLiteral("janela, brinco '%1'").arg(brinco)));
            anomalia.cancel();
            sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = %2 WHERE "
                               "ID_REGISTRO_ABATE = %1")
                    .arg(outro, literal(brinco)));
            QVERIFY2(valor(QStringLiteral("SELECT KORBE_PEC.RESULTADO_MOTIVO(%1, 'FRATURA')")
                               .arg(outro)) == esperados[i],
                     qPrintable(QStringLiteral("servidor, brinco '%1'").arg(brinco)));
        }
    }

    // Only the destination's SB-EX code spares an ear tag other than the document's number the
    // "B#D.I.A." divergence (an empty ear tag is no code); only the destination's codes may
    // stand on two records of the date.
    void codigosNaDivergenciaENosRepetidos_data() { casosDeCodigos(); }
    void codigosNaDivergenciaENosRepetidos() {
        QFETCH(QStringList, siglas);
        QFETCH(QString, diaDiverge);
        QFETCH(QString, repetidos);
        auto codigos = poeCodigos(siglas);
        const QStringList divergentes{"SBEX-H", "SB-EX", ""};
        const QStringList diverge = diaDiverge.split(QLatin1Char(' '));
        for (int i = 0; i < divergentes.size(); ++i) {
            const QString id = DetalheDemo::registro(loteHilton, 10 + i);
            auto guarda = mudaRegistro(id, QString());
            Aberta a = DetalheDemo::abreEm(QStringLiteral("supervisor"), 1, loteHilton, id);
            data::RecordSet& rs = a.janela->Dados().cds_Brincos();
            rs.setFieldValue(QStringLiteral("NUMERO_BRINCO"),
                             divergentes[i].isEmpty() ? QVariant() : QVariant(divergentes[i]));
            rs.post();
            QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
            QVERIFY2(divergencias(id) == (diverge[i] == QLatin1String("1")
                                              ? QStringLiteral("B#D.I.A. CAL AB")
                                              : QString()),
                     qPrintable(
                         QStringLiteral("brinco '%1': %2").arg(divergentes[i], divergencias(id))));
        }

        const QStringList compartilhados{"SB-H", "SB-EX"};
        const QStringList aceito = repetidos.split(QLatin1Char(' '));
        for (int i = 0; i < compartilhados.size(); ++i) {
            const QString& brinco = compartilhados[i];
            const QString id = DetalheDemo::registro(loteHilton, 20 + i);
            auto guarda = mudaRegistro(id, QString());
            auto outro = mudaRegistro(DetalheDemo::registro(loteHilton, 30 + i),
                                      QStringLiteral("NUMERO_BRINCO = %1").arg(literal(brinco)));
            Aberta a = DetalheDemo::abreEm(QStringLiteral("supervisor"), 1, loteHilton, id);
            data::RecordSet& rs = a.janela->Dados().cds_Brincos();
            rs.setFieldValue(QStringLiteral("NUMERO_BRINCO"), brinco);
            if (aceito[i] == QLatin1String("1")) {
                rs.post();
                QVERIFY2((*prompter)->records.isEmpty(),
                         qPrintable(brinco + ": " + (*prompter)->texts().join('|')));
                QCOMPARE(coluna(id, QStringLiteral("NUMERO_BRINCO")), brinco);
            } else {
                QVERIFY_THROWS_EXCEPTION(data::SilentAbort, rs.post());
                QCOMPARE((*prompter)->texts(),
                         QStringList{QStringLiteral("O Brinco \"%1\" já existe!").arg(brinco)});
                rs.cancel();
            }
        }
    }

    // With traceability version 1, posting a record without document whose ear tag is the
    // destination's SB-EX code checks the chronology of the lot's records with that ear tag (a
    // record over the destination's age limit gets the server's "CRONOLOGIA"); any other ear
    // tag does not.
    void codigosNaCronologia_data() { casosDeCodigos(); }
    void codigosNaCronologia() {
        QFETCH(QStringList, siglas);
        QFETCH(QString, cronologia);
        auto codigos = poeCodigos(siglas);
        sql(std::string("UPDATE KORBE.CONFIG_KORBE SET VERSAO_RASTREABILIDADE = 1"));
        auto versao = qScopeGuard([this] {
            sql(std::string("UPDATE KORBE.CONFIG_KORBE SET VERSAO_RASTREABILIDADE = 2"));
        });
        const QStringList brincos{"SBEX-H", "SB-EX"};
        const QStringList verifica = cronologia.split(QLatin1Char(' '));
        for (int i = 0; i < brincos.size(); ++i) {
            const QString& brinco = brincos[i];
            // Another record of the lot already carries the ear tag: no document, and an age
            // band (31 to 36 months) over Hilton's limit, not yet classified.
            const QString outro = DetalheDemo::registro(loteHilton, 40 + i);
            auto guardaOutro = mudaRegistro(
                outro, QStringLiteral("ID_DIA = NULL, ID_IDADE = 4, NUMERO_BRINCO = %1")
                           .arg(literal(brinco)));
            const QString id = DetalheDemo::registro(loteHilton, 42 + i);
            auto guarda = mudaRegistro(id, QStringLiteral("ID_DIA = NULL, NUMERO_BRINCO = 'X'"));
            const QString cronologiaDoOutro =
                QStringLiteral("SELECT COUNT(*) FROM KORBE_PEC.HISTORICO_ANOMALIA WHERE "
                               "ID_REGISTRO_ABATE = %1 AND MOTIVO_DESCLASSIFICACAO = 'CRONOLOGIA'")
                    .arg(outro);
            QCOMPARE(valor(cronologiaDoOutro), QStringLiteral("0"));
            Aberta a = DetalheDemo::abreEm(QStringLiteral("supervisor"), 1, loteHilton, id);
            QCOMPARE(a.dados().vVersaoRastreabilidade(), 1);
            data::RecordSet& rs = a.janela->Dados().cds_Brincos();
            rs.setFieldValue(QStringLiteral("NUMERO_BRINCO"), brinco);
            rs.post();
            QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
            QVERIFY2(valor(cronologiaDoOutro) == verifica[i], qPrintable(brinco));
        }
    }

    // A post that rolls back after the checks added a divergence at the calha (abandoned by the
    // age check, or the record's write refused by the database) leaves the window as it was:
    // the last control point, the checks' decisions and the record's main reason; so a later
    // post does not store the calha as the record's last control point without its anomaly.
    void postDesfeitoDesfazJanela_data() {
        QTest::addColumn<bool>("recusadoPeloBanco");
        QTest::newRow("abandonado na idade") << false;
        QTest::newRow("escrita recusada") << true;
    }
    void postDesfeitoDesfazJanela() {
        QFETCH(bool, recusadoPeloBanco);
        const QString id = registro(recusadoPeloBanco ? 539 : 535);
        sql(QStringLiteral("DELETE FROM KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1;"
                           "UPDATE KORBE_PEC.REGISTRO_ABATE SET ULTIMO_PONTO_ATUALIZADO = 'FIN', "
                           "MOTIVO_DESCLASSIFICACAO = NULL, ID_ESPECIE = 1, ID_IDADE = 2 "
                           "WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        if (recusadoPeloBanco)
            sql(QStringLiteral(R"(
CREATE FUNCTION KORBE_PEC.TESTE_RECUSA() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN RAISE EXCEPTION 'registro recusado pelo teste'; END $$;
CREATE TRIGGER TESTE_RECUSA BEFORE UPDATE OF NUMERO_BRINCO ON KORBE_PEC.REGISTRO_ABATE
   FOR EACH ROW WHEN (NEW.ID_REGISTRO_ABATE = %1) EXECUTE FUNCTION KORBE_PEC.TESTE_RECUSA();)")
                    .arg(id));
        const auto tiraRecusa = [this] {
            sql(std::string("DROP TRIGGER IF EXISTS TESTE_RECUSA ON KORBE_PEC.REGISTRO_ABATE;"
                            "DROP FUNCTION IF EXISTS KORBE_PEC.TESTE_RECUSA()"));
        };
        auto restaura = qScopeGuard(tiraRecusa);
        Aberta a = abreEm(id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        slaughter::DetalheLote& d = a.dados();
        const slaughter::VerificacaoIdentificacao& v = a.janela->Identificacao();
        QCOMPARE(d.vUltimoPontoControle(), QStringLiteral("FIN"));
        const slaughter::DecisoesIdentificacao decididas = v;
        const QString antes = retrato(id);

        rs.setFieldValue(QStringLiteral("NUMERO_BRINCO"), QStringLiteral("SB-UE"));
        if (recusadoPeloBanco) {
            QVERIFY_THROWS_EXCEPTION(data::DbError, rs.post());
            QCOMPARE(rs.state(), data::RecordState::Browse);
        } else {
            rs.setFieldValue(QStringLiteral("ID_IDADE"), 1);
            QVERIFY_THROWS_EXCEPTION(data::SilentAbort, rs.post());
            QCOMPARE((*prompter)->texts(),
                     QStringList{"Idade não permitida para o gênero informado"});
            QCOMPARE(rs.state(), data::RecordState::Edit);
            // The user's values stay; the main reason the checks gave went with their anomaly.
            QCOMPARE(rs.fieldByName("NUMERO_BRINCO").asString(), QStringLiteral("SB-UE"));
            QCOMPARE(rs.fieldByName("MOTIVO_DESCLASSIFICACAO").asString(), QString());
            QCOMPARE(rs.fieldByName("ULTIMO_PONTO_ATUALIZADO").asString(), QStringLiteral("FIN"));
            rs.cancel();
        }
        QCOMPARE(retrato(id), antes);
        QCOMPARE(d.vUltimoPontoControle(), QStringLiteral("FIN"));
        QCOMPARE(v.desclassificaDIA, decididas.desclassificaDIA);
        QCOMPARE(v.validaAnomaliaDIA, decididas.validaAnomaliaDIA);
        QCOMPARE(v.resultadoDesclassificacaoDIA, decididas.resultadoDesclassificacaoDIA);
        QCOMPARE(v.formaClassificacao, decididas.formaClassificacao);

        // A later post that checks no divergence keeps the record's control point.
        tiraRecusa();
        restaura.dismiss();
        rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO"),
                         rs.fieldByName("ID_TIPIFICACAO").asInteger() == 4 ? 3 : 4);
        rs.post();
        QCOMPARE(coluna(id, QStringLiteral("ULTIMO_PONTO_ATUALIZADO")), QStringLiteral("FIN"));
        QCOMPARE(divergencias(id), QString());
    }

    // With a document, a change of sex alone is counted against the GTA: one male more than
    // the lot's GTA declares is a divergence, a female within the declared count is not.
    void sexoPelaGta_data() {
        QTest::addColumn<int>("sequencia");
        QTest::addColumn<QString>("sexo");
        QTest::addColumn<bool>("diverge");
        QTest::newRow("macho além da GTA") << 500 << "M" << true;
        QTest::newRow("fêmea dentro da GTA") << 498 << "F" << false;
    }
    void sexoPelaGta() {
        QFETCH(int, sequencia);
        QFETCH(QString, sexo);
        QFETCH(bool, diverge);
        const QString id = registro(sequencia);
        QVERIFY(coluna(id, QStringLiteral("SEXO")) != sexo);
        // A stale divergence, so that agreeing again shows too.
        sql(QStringLiteral("INSERT INTO KORBE_PEC.HISTORICO_ANOMALIA (ID_REGISTRO_ABATE, "
                           "MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO, PONTO_CONTROLE, "
                           "BANDA, MANUAL) SELECT %1, 'S#D.I.A.', 'DC', 'CAL', 'AB', 1 WHERE %2")
                .arg(id, diverge ? QStringLiteral("FALSE") : QStringLiteral("TRUE")));
        Aberta a = abreEm(id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        rs.setFieldValue(QStringLiteral("SEXO"), sexo);
        QCOMPARE(a.janela->Identificacao().ExcedeQuantidadeGTA(QStringLiteral("SEXO"), rs),
                 diverge);
        QVERIFY(!a.janela->Identificacao().ExcedeQuantidadeGTA(QStringLiteral("RACA"), rs));
        rs.post();
        QCOMPARE(a.janela->Identificacao().formaClassificacao, QStringLiteral("GTA"));
        QCOMPARE(divergencias(id), diverge ? QStringLiteral("S#D.I.A. CAL AB") : QString());
        QCOMPARE(coluna(id, QStringLiteral("SEXO")), sexo);
    }
};

QTEST_MAIN(TstIdentificacao)
#include "tst_identificacao.moc"
