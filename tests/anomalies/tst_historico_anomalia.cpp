// The anomalies of a slaughter record against the demo database: the list with its
// destinations, the result and destination an anomaly gives, the existence rule, the main
// reason, removal by band, the animal-level entries, the pH call per side and the selection
// count.
#include "DetalheDemo.h"

#include "anomalies/HistoricoAnomalia.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/DataGrid.h"

#include <QtTest>

using namespace korbe;
using test::Aberta;

class TstHistoricoAnomalia : public QObject, private test::DetalheDemo {
    Q_OBJECT

    // The record's anomalies as "REASON BAND MANUAL", ordered.
    QString guardadas(const QString& id) {
        return valor(QStringLiteral("SELECT COALESCE(string_agg(MOTIVO_DESCLASSIFICACAO || ' ' || "
                                    "COALESCE(BANDA, '-') || ' ' || MANUAL, ',' ORDER BY "
                                    "MOTIVO_DESCLASSIFICACAO, BANDA), '') FROM "
                                    "KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1")
                         .arg(id));
    }

    Aberta abreEm(int empresa, double idLote, const QString& id) {
        return DetalheDemo::abreEm(QStringLiteral("supervisor"), empresa, idLote, id);
    }

private Q_SLOTS:
    void initTestCase() { iniciaDemo("historico"); }
    void cleanupTestCase() { encerraDemo(); }
    void init() { (*prompter)->clear(); }

    // Result: the effect's result where the reason declassifies at the lot's destination, else
    // "NR" for an untraced ear tag and "EX" for any other. Destination of a new row: the
    // downgraded one where the company downgrades per control point, the lot destination's
    // otherwise, none without an effect row. A stored row keeps its destination.
    void resultadoEDestino_data() {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("lote");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("brinco");
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QString>("procedencia");
        // Lot 11 of company 1 goes to "Exportação Geral", one step above "Mercado Interno".
        QTest::newRow("declassifica, rebaixa") << 1 << "L.SEQUENCIA = 11"
                                               << "MAT.FECAL"
                                               << "123"
                                               << "DC"
                                               << "Mercado Interno";
        QTest::newRow("não desclassifica") << 1 << "L.SEQUENCIA = 11"
                                           << "HEMATOMA"
                                           << "123"
                                           << "EX"
                                           << "Exportação Geral";
        QTest::newRow("não desclassifica, NR") << 1 << "L.SEQUENCIA = 11"
                                               << "HEMATOMA"
                                               << "NR"
                                               << "NR"
                                               << "Exportação Geral";
        QTest::newRow("não desclassifica, SB") << 1 << "L.SEQUENCIA = 11"
                                               << "CONTUSAO"
                                               << "SB"
                                               << "NR"
                                               << "Exportação Geral";
        QTest::newRow("não desclassifica, SB-EX") << 1 << "L.SEQUENCIA = 11"
                                                  << "CONTUSAO"
                                                  << "SB-EX"
                                                  << "EX"
                                                  << "Exportação Geral";
        QTest::newRow("sem efeito") << 1 << "L.SEQUENCIA = 11"
                                    << "FRATURA"
                                    << "123"
                                    << "EX"
                                    << "";
        QTest::newRow("lote sem destino") << 1 << "L.ID_DESTINO_ABATE IS NULL"
                                          << "MAT.FECAL"
                                          << "123"
                                          << "EX"
                                          << "";
        // Company 2 does not downgrade per control point.
        QTest::newRow("sem rebaixamento") << 2 << "L.ID_DESTINO_ABATE = 3"
                                          << "MAT.FECAL"
                                          << "123"
                                          << "DC"
                                          << "Exportação Geral";
    }
    void resultadoEDestino() {
        QFETCH(int, empresa);
        QFETCH(QString, lote);
        QFETCH(QString, motivo);
        QFETCH(QString, brinco);
        QFETCH(QString, resultado);
        QFETCH(QString, procedencia);
        const double idLote = this->lote(empresa, lote);
        const QString id = registro(idLote, 2);
        poeAnomalias(id, {});
        Aberta a = abreEm(empresa, idLote, id);
        anomalies::HistoricoAnomalia& h = a.janela->Historico();
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        rs.append();
        rs.fieldByName("PONTO_CONTROLE").setAsString(QStringLiteral("DIF"));
        h.CalculaResultadoAnomalia(brinco, motivo, QStringLiteral("A"), idLote);
        QCOMPARE(rs.fieldByName("RESULTADO_CLASSIFICACAO").asString(), resultado);
        QCOMPARE(rs.fieldByName("PROCEDENCIA").asString(), procedencia);
        QCOMPARE(a.dados().vUltimoPontoControle(), QStringLiteral("DIF"));
        rs.cancel();

        // A stored row: the result follows, the destination stays.
        poeAnomalias(id, {QStringLiteral("HEMATOMA CAL AB")});
        h.AtualizaHistoricoAnomalia();
        if (lote.contains(QLatin1String("IS NULL"))) {
            // The list joins the lot's destination: a lot without one lists nothing.
            QCOMPARE(rs.recordCount(), 0);
            return;
        }
        QCOMPARE(rs.recordCount(), 1);
        const QString guardada = rs.fieldByName("PROCEDENCIA").asString();
        rs.edit();
        rs.fieldByName("PONTO_CONTROLE").setAsString(QStringLiteral("FIN"));
        h.CalculaResultadoAnomalia(brinco, motivo, QStringLiteral("A"), idLote);
        QCOMPARE(rs.fieldByName("RESULTADO_CLASSIFICACAO").asString(), resultado);
        QCOMPARE(rs.fieldByName("PROCEDENCIA").asString(), guardada);
        QCOMPARE(a.dados().vUltimoPontoControle(), QStringLiteral("FIN"));
        rs.cancel();
    }

    // A stored reason counts at CUR, CAL, CRO or without control point on any band that is
    // set, elsewhere only on the same band.
    void existeAnomalia_data() {
        QTest::addColumn<QString>("guardada");
        QTest::addColumn<QString>("banda");
        QTest::addColumn<bool>("existe");
        QTest::newRow("CAL AB, pedida A") << "CAL AB"
                                          << "A" << true;
        QTest::newRow("CUR B, pedida A") << "CUR B"
                                         << "A" << true;
        QTest::newRow("sem ponto, B, pedida A") << "NULL B"
                                                << "A" << true;
        QTest::newRow("CAL sem banda") << "CAL NULL"
                                       << "A" << false;
        QTest::newRow("FIN B, pedida A") << "FIN B"
                                         << "A" << false;
        QTest::newRow("FIN AB, pedida A") << "FIN AB"
                                          << "A" << false;
        QTest::newRow("FIN A, pedida A") << "FIN A"
                                         << "A" << true;
        QTest::newRow("outro motivo") << ""
                                      << "A" << false;
    }
    void existeAnomalia() {
        QFETCH(QString, guardada);
        QFETCH(QString, banda);
        QFETCH(bool, existe);
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, 3);
        QStringList linhas{QStringLiteral("CONTUSAO FIN A")};
        if (!guardada.isEmpty())
            linhas << QStringLiteral("HEMATOMA ") + guardada;
        poeAnomalias(id, linhas);
        Aberta a = abreEm(1, idLote, id);
        QCOMPARE(
            a.janela->Historico().ExisteAnomalia(QStringLiteral("HEMATOMA"), banda, id.toDouble()),
            existe);
    }

    // The main reason: typification reasons first, then "B#D.I.A.", then the others, each
    // group by code; none without anomalies. It is written to the record (none clears it).
    void motivoPrincipal_data() {
        QTest::addColumn<QStringList>("motivos");
        QTest::addColumn<QString>("principal");
        QTest::newRow("tipificação primeiro")
            << QStringList{"ABSCESSO CAL AB", "B#D.I.A. CAL AB", "CONDENACAO FIN A"}
            << "CONDENACAO";
        QTest::newRow("B#D.I.A. antes dos outros")
            << QStringList{"ABSCESSO CAL AB", "B#D.I.A. CAL AB"} << "B#D.I.A.";
        QTest::newRow("por código")
            << QStringList{"HEMATOMA FIN B", "CONTUSAO DIF A"} << "CONTUSAO";
        QTest::newRow("sem anomalias") << QStringList{} << "";
    }
    void motivoPrincipal() {
        QFETCH(QStringList, motivos);
        QFETCH(QString, principal);
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, 4);
        poeAnomalias(id, motivos);
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET MOTIVO_DESCLASSIFICACAO = 'GTA' "
                           "WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        Aberta a = abreEm(1, idLote, id);
        anomalies::HistoricoAnomalia& h = a.janela->Historico();
        const QString motivo = h.MotivoPrincipal(id.toDouble());
        QCOMPARE(motivo, principal);
        h.GravaDesclassificacaoRegistro(motivo, id.toDouble());
        QCOMPARE(valor(QStringLiteral("SELECT COALESCE(MOTIVO_DESCLASSIFICACAO, 'nenhum') FROM "
                                      "KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                           .arg(id)),
                 principal.isEmpty() ? QStringLiteral("nenhum") : principal);
    }

    // Removal of a reason on every band ("T") or on one band; marking as manual touches
    // exactly the rows the removal would delete.
    void exclusaoPorBanda_data() {
        QTest::addColumn<QString>("banda");
        QTest::addColumn<QString>("marcadas");
        QTest::addColumn<QString>("restantes");
        QTest::newRow("T") << "T"
                           << "CONTUSAO A 0,HEMATOMA A 1,HEMATOMA AB 1,HEMATOMA B 1"
                           << "CONTUSAO A 0";
        QTest::newRow("A") << "A"
                           << "CONTUSAO A 0,HEMATOMA A 1,HEMATOMA AB 0,HEMATOMA B 0"
                           << "CONTUSAO A 0,HEMATOMA AB 0,HEMATOMA B 0";
        QTest::newRow("AB") << "AB"
                            << "CONTUSAO A 0,HEMATOMA A 0,HEMATOMA AB 1,HEMATOMA B 0"
                            << "CONTUSAO A 0,HEMATOMA A 0,HEMATOMA B 0";
    }
    void exclusaoPorBanda() {
        QFETCH(QString, banda);
        QFETCH(QString, marcadas);
        QFETCH(QString, restantes);
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, 5);
        poeAnomalias(id, {QStringLiteral("HEMATOMA DIF A"), QStringLiteral("HEMATOMA CAL AB"),
                          QStringLiteral("HEMATOMA FIN B"), QStringLiteral("CONTUSAO DIF A")});
        Aberta a = abreEm(1, idLote, id);
        anomalies::HistoricoAnomalia& h = a.janela->Historico();
        h.MarcaAnomaliaManual(QStringLiteral("HEMATOMA"), banda, id.toDouble());
        QCOMPARE(guardadas(id), marcadas);
        h.ExcluiAnomalia(QStringLiteral("HEMATOMA"), banda, id.toDouble());
        QCOMPARE(guardadas(id), restantes);
    }

    // The list: bands A and AB, then B; others not listed. The destination of each row: the
    // record's column of the row's control point and side, the lot's where it holds none, and
    // the lot's for every row of a company that does not downgrade per control point.
    void lista_data() {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("rebaixamento por ponto")
            << 1
            << "CONTUSAO FIN AB Exportação Geral|HEMATOMA DIF A União Europeia (Lista TRACES)|"
               "ABSCESSO DIF B Mercado Interno";
        QTest::newRow("sem rebaixamento")
            << 2
            << "CONTUSAO FIN AB Exportação Geral|HEMATOMA DIF A Exportação Geral|"
               "ABSCESSO DIF B Exportação Geral";
    }
    void lista() {
        QFETCH(int, empresa);
        QFETCH(QString, esperado);
        const double idLote =
            lote(empresa, empresa == 1 ? QStringLiteral("L.SEQUENCIA = 11")
                                       : QStringLiteral("L.ID_DESTINO_ABATE = 3"));
        const QString id = registro(idLote, 6);
        poeAnomalias(id, {QStringLiteral("HEMATOMA DIF A"), QStringLiteral("CONTUSAO FIN AB"),
                          QStringLiteral("ABSCESSO DIF B"), QStringLiteral("FRATURA DIF NULL"),
                          QStringLiteral("GTA CUR X")});
        // The destinations the server would keep, set by hand: DIF side A and side B differ,
        // FIN holds none (the lot's destination stands in).
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET PROCEDENCIA_DIF = 2, "
                           "PROCEDENCIA_DIF_B = 4, PROCEDENCIA_CLASSFINAL = NULL WHERE "
                           "ID_REGISTRO_ABATE = %1")
                .arg(id));
        Aberta a = abreEm(empresa, idLote, id);
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        // Side A and both sides first (in no particular order), then side B.
        QStringList ladoA, ladoB;
        for (rs.first(); !rs.eof(); rs.next()) {
            const QString banda = rs.fieldByName("BANDA").asString();
            (banda == QLatin1String("B") ? ladoB : ladoA)
                << QStringList{rs.fieldByName("MOTIVO_DESCLASSIFICACAO").asString(),
                               rs.fieldByName("PONTO_CONTROLE").asString(), banda,
                               rs.fieldByName("PROCEDENCIA").asString()}
                       .join(QLatin1Char(' '));
            if (banda != QLatin1String("B"))
                QVERIFY2(ladoB.isEmpty(), "a side-B row came before the others");
        }
        ladoA.sort();
        QCOMPARE((ladoA + ladoB).join(QLatin1Char('|')), esperado);
    }

    // Animal-level entries: one per document and reason, the document marked with the last
    // reason registered; a removal leaves the first remaining reason, or none.
    void anomaliaDia() {
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, 7);
        const QString idDia =
            valor(QStringLiteral(
                      "SELECT ID_DIA FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                      .arg(id));
        sql(QStringLiteral("DELETE FROM KORBE_PEC.HISTORICO_ANOMALIA_DIA WHERE ID_DIA = %1")
                .arg(idDia));
        Aberta a = abreEm(1, idLote, id);
        anomalies::HistoricoAnomalia& h = a.janela->Historico();
        const QString documento =
            QStringLiteral("SELECT (SELECT count(*) FROM KORBE_PEC.HISTORICO_ANOMALIA_DIA H WHERE "
                           "H.ID_DIA = D.ID_DIA) || ' ' || D.DESCLASSIFICADO || ' ' || "
                           "COALESCE(D.MOTIVO_DESCLASSIFICACAO, '-') FROM KORBE_PEC.DIA D WHERE "
                           "D.ID_DIA = %1")
                .arg(idDia);
        h.InsereAnomaliaDIA(idDia.toDouble(), QStringLiteral("S#D.I.A."), QStringLiteral("DC"));
        h.InsereAnomaliaDIA(idDia.toDouble(), QStringLiteral("S#D.I.A."), QStringLiteral("DC"));
        QCOMPARE(valor(documento), QStringLiteral("1 1 S#D.I.A."));
        h.InsereAnomaliaDIA(idDia.toDouble(), QStringLiteral("I#D.I.A."), QStringLiteral("DC"));
        QCOMPARE(valor(documento), QStringLiteral("2 1 I#D.I.A."));
        h.ExcluiAnomaliaDIA(idDia.toDouble(), QStringLiteral("I#D.I.A."));
        QCOMPARE(valor(documento), QStringLiteral("1 1 S#D.I.A."));
        h.ExcluiAnomaliaDIA(idDia.toDouble(), QStringLiteral("S#D.I.A."));
        QCOMPARE(valor(documento), QStringLiteral("0 0 -"));
    }

    // The pH call reclassifies side A for band "A", side B for "B", both for anything else.
    void classificaPH_data() {
        QTest::addColumn<QString>("banda");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("A") << "A"
                           << "PH A 0";
        QTest::newRow("B") << "B"
                           << "PH B 0";
        QTest::newRow("AB") << "AB"
                            << "PH A 0,PH B 0";
    }
    void classificaPH() {
        QFETCH(QString, banda);
        QFETCH(QString, esperado);
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, 8);
        poeAnomalias(id, {});
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET PH_BANDA_A = 6.4, PH_BANDA_B = "
                           "6.5 WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        Aberta a = abreEm(1, idLote, id);
        a.janela->Historico().ClassificaPH(id.toDouble(), banda);
        QCOMPARE(guardadas(id), esperado);
    }

    // Two ticked rows of those the grid shows, counted in its order.
    void variosSelecionados_data() {
        QTest::addColumn<QList<int>>("marcadas");
        QTest::addColumn<bool>("filtra");
        QTest::addColumn<bool>("varios");
        QTest::newRow("nenhum") << QList<int>{} << false << false;
        QTest::newRow("um") << QList<int>{3} << false << false;
        QTest::newRow("dois") << QList<int>{3, 9} << false << true;
        QTest::newRow("dois, um fora do filtro") << QList<int>{0, 9} << true << false;
    }
    void variosSelecionados() {
        QFETCH(QList<int>, marcadas);
        QFETCH(bool, filtra);
        QFETCH(bool, varios);
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, idLote);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        {
            const slaughter::DetalheLote::MarcacaoEtiquetas marcando(a.dados());
            for (int linha : marcadas) {
                rs.moveTo(linha);
                rs.setFieldValue(QStringLiteral("ETIQUETA"), 1);
                rs.post();
            }
        }
        if (filtra) // the grid shows only the record of row 9
            test::filho<ui::DataGrid>(a.janela, "DTVGta")
                ->setColumnFilter(
                    QStringLiteral("SEQUENCIA_ABATE"),
                    {rs.valueAt(9, rs.fieldIndex(QStringLiteral("SEQUENCIA_ABATE"))).toString()});
        QCOMPARE(a.janela->Historico().VariosRegistrosSelecionados(), varios);
    }

    // The list of records is read again and the remembered record made current; while the
    // selection column is being marked only the anomalies are read again.
    void atualizaHistorico() {
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, 9);
        Aberta a = abreEm(1, idLote, id);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        anomalies::HistoricoAnomalia& h = a.janela->Historico();
        rs.setFieldValue(QStringLiteral("ETIQUETA"), 1);
        rs.post();
        poeAnomalias(id, {QStringLiteral("HEMATOMA DIF A")});

        {
            // The reading ends the marking that was going on.
            const slaughter::DetalheLote::MarcacaoEtiquetas marcando(a.dados());
            h.AtualizaHistoricoAnomalia();
            QVERIFY(!a.dados().p_MarcouEtiqueta());
        }
        QCOMPARE(rs.fieldByName("ETIQUETA").asInteger(), qint64(1));
        QCOMPARE(a.dados().cds_HistoricoAnomalia().recordCount(), 1);

        poeAnomalias(id, {QStringLiteral("HEMATOMA DIF A"), QStringLiteral("CONTUSAO FIN B")});
        h.AtualizaHistoricoAnomalia();
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asString(), id);
        QCOMPARE(rs.fieldByName("ETIQUETA").asInteger(), qint64(0));
        QCOMPARE(a.dados().cds_HistoricoAnomalia().recordCount(), 2);
    }
};

QTEST_MAIN(TstHistoricoAnomalia)
#include "tst_historico_anomalia.moc"
