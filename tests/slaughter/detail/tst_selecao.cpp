// The commands beside the record grid against the demo database: the selection column and the
// three mark commands, the deletion of the marked records with its weighing guard, and the
// sequence moves.
#include "DetalheDemo.h"

#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridGroupBox.h"
#include "slaughter/detail/SelecaoRegistros.h"

#include <QToolButton>
#include <QtTest>

using namespace korbe;
using test::Aberta;

class TstSelecao : public QObject, private test::DetalheDemo {
    Q_OBJECT

    // Badges of the marked records, in record order.
    static QStringList marcados(data::RecordSet& rs) {
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r)
            if (rs.valueAt(r, rs.fieldIndex(QStringLiteral("ETIQUETA"))).toInt() == 1)
                out << rs.valueAt(r, rs.fieldIndex(QStringLiteral("CRACHA"))).toString();
        return out;
    }
    // Ticks the record of a row as the user does, in the selection column.
    static void clica(Aberta& a, int linha) {
        ui::DataGrid& g = *test::filho<ui::DataGrid>(a.janela, "DTVGta");
        const QModelIndex caixa = g.model()->index(
            g.viewRow(linha), g.viewColumnOf(test::filho<ui::GridColumn>(a.janela, "cbEtiquetas")));
        const QRect r = g.visualRect(caixa);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, r.center());
    }
    QString escritas() {
        return valor(QStringLiteral("SELECT count(*) FROM KORBE_PEC.TESTE_ESCRITA"));
    }

private Q_SLOTS:
    void initTestCase() {
        iniciaDemo("selecao");
        sql(std::string(R"(
CREATE TABLE KORBE_PEC.TESTE_ESCRITA (TABELA text);
CREATE FUNCTION KORBE_PEC.TESTE_REGISTRA() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
AS $$ BEGIN INSERT INTO KORBE_PEC.TESTE_ESCRITA VALUES (TG_TABLE_NAME); RETURN NULL; END $$;
CREATE TRIGGER TESTE_ESCRITA AFTER INSERT OR UPDATE OR DELETE ON KORBE_PEC.REGISTRO_ABATE
    FOR EACH STATEMENT EXECUTE FUNCTION KORBE_PEC.TESTE_REGISTRA();)"));
    }
    void cleanupTestCase() { encerraDemo(); }
    void init() {
        (*prompter)->clear();
        sql(std::string("TRUNCATE KORBE_PEC.TESTE_ESCRITA"));
    }

    // A click in the selection column marks the record and posts it, writing nothing; a second
    // click unmarks it.
    void clique() {
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, lote(1, "L.SEQUENCIA = 12"));
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        clica(a, 4);
        QCOMPARE(rs.currentRow(), 4);
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QCOMPARE(rs.fieldByName("ETIQUETA").asInteger(), qint64(1));
        clica(a, 4);
        QCOMPARE(rs.fieldByName("ETIQUETA").asInteger(), qint64(0));
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QVERIFY((*prompter)->records.isEmpty());
        QCOMPARE(escritas(), QStringLiteral("0"));
    }

    // Mark all, unmark all and invert work on the rows the grid shows, by their badges; a row
    // whose badge finds no record is skipped; inverting twice gives the marks back; nothing is
    // written and moving from row to row reloads nothing: each command ends on the record it
    // started on, whose anomalies and occurrences the tabs show.
    void marcas() {
        const double idLote = lote(1, "L.SEQUENCIA = 12");
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET CRACHA = NULL WHERE "
                           "ID_LOTE_ABATE = %1 AND SEQUENCIA_ABATE = 540; TRUNCATE "
                           "KORBE_PEC.TESTE_ESCRITA")
                .arg(idLote));
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, idLote);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const int n = rs.recordCount();
        rs.moveTo(2);
        const double atual = rs.fieldByName("ID_REGISTRO_ABATE").asFloat();
        const QString anomalias = a.dados().Q_HistoricoAnomalia().preparedSql();
        // The record whose rows each tab lists.
        auto abas = [&a] {
            return QList<double>{
                a.dados().Q_HistoricoAnomalia().paramByName("id_registro_abate").value().toDouble(),
                a.dados()
                    .Q_OcorrenciaQualidade()
                    .paramByName("ID_REGISTRO_ABATE")
                    .value()
                    .toDouble()};
        };
        QCOMPARE(abas(), QList<double>({atual, atual}));
        int recargas = 0;
        connect(&a.dados().cds_HistoricoAnomalia(), &data::RecordSet::resetDone, this,
                [&recargas] { ++recargas; });

        test::filho<QToolButton>(a.janela, "b_SelecionarTodos")->click();
        QCOMPARE(marcados(rs).size(), n - 1); // the record without badge stays unmarked
        QVERIFY(!a.dados().p_MarcouEtiqueta());
        QCOMPARE(recargas, 0);
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asFloat(), atual);
        QCOMPARE(abas(), QList<double>({atual, atual}));

        test::filho<QToolButton>(a.janela, "b_DesmarcarTodos")->click();
        QVERIFY(marcados(rs).isEmpty());
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asFloat(), atual);

        // Under a filter only the rows shown change.
        ui::DataGrid& g = *test::filho<ui::DataGrid>(a.janela, "DTVGta");
        g.setColumnFilter(QStringLiteral("SEXO"), {QStringLiteral("F")});
        test::filho<QToolButton>(a.janela, "b_SelecionarTodos")->click();
        const QStringList femeas = marcados(rs);
        QVERIFY(!femeas.isEmpty() && femeas.size() < n);
        for (int r = 0; r < rs.recordCount(); ++r)
            QCOMPARE(rs.valueAt(r, rs.fieldIndex("ETIQUETA")).toInt() == 1,
                     rs.valueAt(r, rs.fieldIndex("SEXO")).toString() == QLatin1String("F") &&
                         !rs.valueAt(r, rs.fieldIndex("CRACHA")).isNull());
        g.clearFilters();

        // Inverting twice gives the same marks.
        test::filho<QToolButton>(a.janela, "b_InverterSelecao")->click();
        QCOMPARE(marcados(rs).size(), n - 1 - femeas.size());
        test::filho<QToolButton>(a.janela, "b_InverterSelecao")->click();
        QCOMPARE(marcados(rs), femeas);

        QVERIFY((*prompter)->records.isEmpty());
        QCOMPARE(escritas(), QStringLiteral("0"));
        QCOMPARE(recargas, 0);
        QCOMPARE(a.dados().Q_HistoricoAnomalia().preparedSql(), anomalias);
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asFloat(), atual);
        QCOMPARE(abas(), QList<double>({atual, atual}));
    }

    // Marks also work for a user who may not edit (the column is hidden, the commands are
    // there); deletion is not offered.
    void semPermissao() {
        Aberta a = abre(QStringLiteral("consulta"), 1, 1, lote(1, "L.SEQUENCIA = 12"));
        QVERIFY(!test::filho<ui::GridColumn>(a.janela, "cbEtiquetas")->isVisible());
        QVERIFY(test::filho<QToolButton>(a.janela, "b_Exclui")->isHidden());
        QVERIFY(!test::filho<QToolButton>(a.janela, "b_SelecionarTodos")->isHidden());
        test::filho<QToolButton>(a.janela, "b_SelecionarTodos")->click();
        // every record with a badge (one lost it in an earlier case)
        QCOMPARE(marcados(a.janela->Dados().cds_Brincos()).size(),
                 a.janela->Dados().cds_Brincos().recordCount() - 1);
    }

    // Deleting the marked records: asked first; the marked rows' records go in one statement
    // through key 10 of the work table, and the marks are cleared. Nothing marked is an error.
    // A marked record with a weighing stops the deletion, naming the badges.
    void exclusao_data() {
        QTest::addColumn<QList<int>>("linhas");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QString>("pesagem");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("excluidos");
        // Key 10 of the window session's work list afterwards: "-1" is the row it held before
        // (left alone), "marcados" the ids of the records marked.
        QTest::addColumn<QString>("trabalho");
        QTest::newRow("dois marcados") << QList<int>{2, 5} << int(ui::Answer::Yes) << ""
                                       << "" << 2 << "marcados";
        QTest::newRow("não confirmado") << QList<int>{2} << int(ui::Answer::No) << ""
                                        << "" << 0 << "-1";
        QTest::newRow("nenhum marcado")
            << QList<int>{} << int(ui::Answer::Yes) << ""
            << "É necessário selecionar o(s) registro(s) que deseja excluir" << 0 << "";
        QTest::newRow("marcado sem crachá") << QList<int>{-1} << int(ui::Answer::Yes) << ""
                                            << "" << 0 << "";
        QTest::newRow("um pesado")
            << QList<int>{3, 6} << int(ui::Answer::Yes) << "6"
            << "Atenção! Esta etiqueta possui uma pesagem relacionada. Efetue o estorno pelo "
               "programa de pesagem!\n%1"
            << 0 << "-1";
    }
    void exclusao() {
        QFETCH(QList<int>, linhas);
        QFETCH(int, resposta);
        QFETCH(QString, pesagem);
        QFETCH(QString, mensagem);
        QFETCH(int, excluidos);
        QFETCH(QString, trabalho);
        const double idLote = lote(1, "L.SEQUENCIA = 12");
        const QString contagem =
            QStringLiteral("SELECT count(*) FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = %1")
                .arg(idLote);
        const int antes = valor(contagem).toInt();
        QString crachaPesado;
        if (!pesagem.isEmpty()) {
            crachaPesado = valor(QStringLiteral("SELECT CRACHA FROM KORBE_PEC.REGISTRO_ABATE WHERE "
                                                "ID_LOTE_ABATE = %1 ORDER BY SEQUENCIA_ABATE "
                                                "OFFSET %2 LIMIT 1")
                                     .arg(idLote)
                                     .arg(pesagem));
            sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = 99 WHERE "
                               "CRACHA = '%1' AND ID_LOTE_ABATE = %2")
                    .arg(crachaPesado)
                    .arg(idLote));
        }
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, idLote);
        data::RecordSet& r2 = a.janela->Dados().cds_Brincos();
        for (int linha : linhas) {
            if (linha < 0) // the record whose badge was taken away
                for (int r = 0; r < r2.recordCount(); ++r)
                    if (r2.valueAt(r, r2.fieldIndex("CRACHA")).isNull())
                        linha = r;
            clica(a, linha);
        }
        if (trabalho == QLatin1String("marcados")) {
            QStringList ids;
            for (int linha : linhas)
                ids << QString::number(
                    r2.valueAt(linha, r2.fieldIndex("ID_REGISTRO_ABATE")).toDouble(), 'f', 0);
            ids.sort();
            trabalho = ids.join(QLatin1Char(','));
        }
        // The work list belongs to the window's session: what an earlier command left there.
        data::Query(conn(), QStringLiteral("INSERT INTO KORBE.CLAUSULA_IN (CHAVE, NUMERO) "
                                           "VALUES (10, -1)"))
            .execSql();
        (*prompter)->clear();
        (*prompter)->answers = {ui::Answer(resposta)};
        test::filho<QToolButton>(a.janela, "b_Exclui")->click();
        QStringList esperado{"Deseja excluir o(s) registro(s) selecionado(s)?"};
        if (!mensagem.isEmpty())
            esperado << (mensagem.contains(QLatin1String("%1")) ? mensagem.arg(crachaPesado)
                                                                : mensagem);
        QCOMPARE((*prompter)->texts(), esperado);
        QCOMPARE(valor(contagem).toInt(), antes - excluidos);
        if (excluidos > 0) {
            QVERIFY(marcados(r2).isEmpty());
            QCOMPARE(r2.recordCount(), antes - excluidos);
        } else if (resposta == int(ui::Answer::Yes) && mensagem.isEmpty()) {
            // A badge that finds no record: counted, nothing deleted, the records read again.
            QVERIFY(marcados(r2).isEmpty());
        }
        if (!mensagem.isEmpty() && !pesagem.isEmpty())
            QCOMPARE(marcados(r2).size(), linhas.size());
        // The deleted ids stay in the work list until the next deletion clears the key.
        data::Query lista(conn(), QStringLiteral("SELECT string_agg(CAST(NUMERO AS text), ',' "
                                                 "ORDER BY CAST(NUMERO AS text)) L FROM "
                                                 "KORBE.CLAUSULA_IN WHERE CHAVE = 10"));
        lista.open();
        QCOMPARE(lista.fieldByName(QStringLiteral("L")).asString(), trabalho);
    }

    // With the rows grouped (the grid's box), the mark commands expand every group and walk
    // every record the filter shows, whichever groups the user had collapsed.
    void marcasAgrupadas() {
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, lote(1, "L.SEQUENCIA = 12"));
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        ui::DataGrid& g = *test::filho<ui::DataGrid>(a.janela, "DTVGta");
        QVERIFY(g.groupByBox() && g.groupByBox()->isVisible());
        // The anomaly and occurrence grids have none.
        QVERIFY(!test::filho<ui::DataGrid>(a.janela, "cxGrid1DBTableView1")->groupByBox());
        QVERIFY(!test::filho<ui::DataGrid>(a.janela, "OcorrenciaQualidadeDBTV")->groupByBox());
        int comCracha = 0;
        for (int r = 0; r < rs.recordCount(); ++r)
            comCracha += !rs.valueAt(r, rs.fieldIndex("CRACHA")).isNull();
        const auto expandidos = [&g] {
            int linhas = 0;
            for (int v = 0; v < g.model()->rowCount(); ++v) {
                if (g.isGroupRow(v)) {
                    ++linhas;
                    if (!g.isGroupExpanded(v))
                        return -1;
                }
            }
            return linhas;
        };
        // The commands' first step: every group expanded, the first record shown current.
        g.setGroupFields({QStringLiteral("SEXO"), QStringLiteral("ID_RACA")});
        const int grupos = g.model()->rowCount(); // the sexes, collapsed
        QVERIFY(grupos >= 2);
        QCOMPARE(expandidos(), -1);
        a.dados().vista().focaGrade(true);
        QVERIFY(expandidos() > grupos);
        QCOMPARE(rs.currentRow(), g.viewOrder().first());
        QVERIFY(g.viewOrder().first() != 0); // not the first record but the first row shown
        g.setGroupFields({});
        rs.first();
        g.setGroupFields({QStringLiteral("SEXO"), QStringLiteral("ID_RACA")});
        const double atual = rs.fieldByName("ID_REGISTRO_ABATE").asFloat();

        test::filho<QToolButton>(a.janela, "b_SelecionarTodos")->click();
        QCOMPARE(marcados(rs).size(), comCracha);
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asFloat(), atual);
        QCOMPARE(g.model()->rowCount(), expandidos() + rs.recordCount());

        // A collapsed group does not keep its records from the walk.
        g.setGroupExpanded(0, false);
        test::filho<QToolButton>(a.janela, "b_InverterSelecao")->click();
        QVERIFY(marcados(rs).isEmpty());
        // Under a filter only the rows shown change, grouped as well.
        g.setGroupExpanded(0, false);
        g.setColumnFilter(QStringLiteral("SEXO"), {QStringLiteral("F")});
        test::filho<QToolButton>(a.janela, "b_SelecionarTodos")->click();
        for (int r = 0; r < rs.recordCount(); ++r)
            QCOMPARE(rs.valueAt(r, rs.fieldIndex("ETIQUETA")).toInt() == 1,
                     rs.valueAt(r, rs.fieldIndex("SEXO")).toString() == QLatin1String("F") &&
                         !rs.valueAt(r, rs.fieldIndex("CRACHA")).isNull());
        QVERIFY((*prompter)->records.isEmpty());
        QCOMPARE(escritas(), QStringLiteral("0"));
    }

    // The deletion walks the grouped rows in the order they are shown, marked records in a
    // collapsed group included: with two weighed records the message names them in that order
    // (females before males, not the records' order); without weighings both go.
    void exclusaoAgrupada_data() {
        QTest::addColumn<bool>("pesados");
        QTest::newRow("pesados") << true;
        QTest::newRow("sem pesagem") << false;
    }
    void exclusaoAgrupada() {
        QFETCH(bool, pesados);
        const double idLote = lote(1, "L.SEQUENCIA = 12");
        const QString contagem =
            QStringLiteral("SELECT count(*) FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = %1")
                .arg(idLote);
        // The first male and the last female of the records, neither weighed.
        int macho = -1, femea = -1;
        QString crachaMacho, crachaFemea;
        {
            Aberta a = abre(QStringLiteral("supervisor"), 1, 1, idLote);
            const data::RecordSet& rs = a.janela->Dados().cds_Brincos();
            for (int r = 0; r < rs.recordCount(); ++r) {
                if (rs.valueAt(r, rs.fieldIndex("CRACHA")).isNull() ||
                    !rs.valueAt(r, rs.fieldIndex("ID_CARCACA_PESAGEM")).isNull())
                    continue;
                const QString sexo = rs.valueAt(r, rs.fieldIndex("SEXO")).toString();
                if (sexo == QLatin1String("M") && macho < 0)
                    macho = r;
                if (sexo == QLatin1String("F"))
                    femea = r;
            }
            QVERIFY(macho >= 0 && femea > macho);
            crachaMacho = rs.valueAt(macho, rs.fieldIndex("CRACHA")).toString();
            crachaFemea = rs.valueAt(femea, rs.fieldIndex("CRACHA")).toString();
        }
        const auto pesagem = [&](const char* valor) {
            sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = %1 "
                               "WHERE ID_LOTE_ABATE = %2 AND CRACHA IN ('%3', '%4')")
                    .arg(QString::fromLatin1(valor))
                    .arg(idLote)
                    .arg(crachaMacho, crachaFemea));
        };
        if (pesados)
            pesagem("99");
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, idLote);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        ui::DataGrid& g = *test::filho<ui::DataGrid>(a.janela, "DTVGta");
        g.setGroupFields({QStringLiteral("SEXO")});
        g.expandAllGroups();
        clica(a, macho);
        clica(a, femea);
        QCOMPARE(marcados(rs), QStringList({crachaMacho, crachaFemea}));
        // The females (the first group) collapsed, with the current record in it.
        QVERIFY(g.cellText(0, g.visibleColumns().first()).startsWith("Sexo: F"));
        g.setGroupExpanded(0, false);
        const int antes = valor(contagem).toInt();
        (*prompter)->clear();
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "b_Exclui")->click();
        QStringList esperado{"Deseja excluir o(s) registro(s) selecionado(s)?"};
        if (pesados)
            esperado << QStringLiteral("Atenção! Esta etiqueta possui uma pesagem relacionada. "
                                       "Efetue o estorno pelo programa de pesagem!\n%1, %2")
                            .arg(crachaFemea, crachaMacho);
        QCOMPARE((*prompter)->texts(), esperado);
        QCOMPARE(valor(contagem).toInt(), antes - (pesados ? 0 : 2));
        if (pesados)
            pesagem("NULL");
    }

    // Advance and delay: the database swaps the record with its neighbour; the records are read
    // again (marks gone) on the same record. A user without the right gets the server's
    // refusal.
    void movimento_data() {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<bool>("adianta");
        QTest::addColumn<int>("deslocamento");
        QTest::newRow("adianta") << "supervisor" << true << -1;
        QTest::newRow("retarda") << "supervisor" << false << 1;
        QTest::newRow("sem direito") << "operador" << true << 0;
    }
    void movimento() {
        QFETCH(QString, usuario);
        QFETCH(bool, adianta);
        QFETCH(int, deslocamento);
        const double idLote = lote(1, "L.SEQUENCIA = 12");
        Aberta a = abre(usuario, 1, 1, idLote);
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        clica(a, 1);
        rs.moveTo(10);
        const QString id = rs.fieldByName("ID_REGISTRO_ABATE").asString();
        const int sequencia = int(rs.fieldByName("SEQUENCIA_ABATE").asInteger());
        (*prompter)->clear();
        (adianta ? test::filho<QToolButton>(a.janela, "b_AdiantaSeq")
                 : test::filho<QToolButton>(a.janela, "b_RetardaSeq"))
            ->click();
        const QString seqBanco = valor(QStringLiteral("SELECT SEQUENCIA_ABATE FROM "
                                                      "KORBE_PEC.REGISTRO_ABATE WHERE "
                                                      "ID_REGISTRO_ABATE = %1")
                                           .arg(id));
        QCOMPARE(seqBanco.toInt(), sequencia + deslocamento);
        if (deslocamento == 0) {
            QCOMPARE((*prompter)->texts(),
                     QStringList{"Usuário sem permissão para alterar a sequência de abate"});
            return;
        }
        QVERIFY((*prompter)->records.isEmpty());
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asString(), id);
        QCOMPARE(rs.fieldByName("SEQUENCIA_ABATE").asInteger(), qint64(sequencia + deslocamento));
        QVERIFY(marcados(rs).isEmpty());
    }
};

QTEST_MAIN(TstSelecao)
#include "tst_selecao.moc"
