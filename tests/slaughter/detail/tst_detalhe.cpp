// The lot detail window against the demo database: what it loads, how permissions and the
// company's parameters shape it, the abbreviations, closing, and the lists that follow the
// current record.
#include "DetalheDemo.h"
#include "session/SessionTestSupport.h"
#include "support/DerrubaSessao.h"
#include "support/ScriptedPrompter.h"

#include "framework/TCF_Global_Form7.h"
#include "framework/TkbPesquisa.h"
#include "platform/data/Error.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"
#include "slaughter/detail/FabricaDetalhe.h"
#include "slaughter/detail/TF_ManutencaoBrincosDetalhe.h"
#include "slaughter/lots/FabricaListaLotes.h"
#include "slaughter/lots/LigacaoDetalhe.h"
#include "slaughter/lots/TF_ManutencaoBrincos.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace korbe;
using korbe::slaughter::DetalheLote;
using korbe::slaughter::TF_ManutencaoBrincosDetalhe;
using korbe::test::TestDatabase;

using test::Aberta;
using test::std2q;

// Every slot runs against the one database cloned in initTestCase. Slots that change rows restore
// them through scope guards, or work on records no other slot touches.
class TstDetalhe : public QObject, private test::DetalheDemo {
    Q_OBJECT

    // The lot list as the module creates it, shown, for the supervisor on company 1.
    std::unique_ptr<slaughter::TF_ManutencaoBrincos> abreListaDeLotes() {
        // Logs in anew so the lot list is created on a fresh supervisor session for company 1.
        entra(QStringLiteral("supervisor"), 1);
        std::unique_ptr<QDialog> criada = slaughter::criaJanelaListaLotes();
        auto* lotes = qobject_cast<slaughter::TF_ManutencaoBrincos*>(criada.get());
        // The pointer is released from criada only after the cast succeeds, so a window of another
        // type is still deleted when criada goes out of scope.
        if (!lotes)
            throw std::logic_error("criaJanelaListaLotes gave another window");
        criada.release();
        std::unique_ptr<slaughter::TF_ManutencaoBrincos> aberta(lotes);
        aberta->show();
        QCoreApplication::processEvents();
        return aberta;
    }

private Q_SLOTS:
    // "detalhe" is the prefix passed to TestDatabase for this suite's database.
    void initTestCase() { iniciaDemo("detalhe"); }
    void cleanupTestCase() { encerraDemo(); }

    // Each slot starts with an empty prompt record, so message counts refer to that slot alone.
    void init() { (*prompter)->clear(); }

    // The records of the lot, in slaughter order, with the columns in their order and the
    // write-back rules; the header shows the lot list's current row.
    void carregaRegistrosDoLote() {
        // The first lot of company 1 on the demo day, opened as supervisor with the same session
        // and selected company.
        const double id = lote(1);
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, id);
        QVERIFY((*prompter)->records.isEmpty());
        QCOMPARE(a.janela->windowTitle(), QStringLiteral("Consulta de Rastreabilidade Detalhe"));

        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        QCOMPARE(rs.fieldNames(), QStringList({"TOTAL_ABATIDO",
                                               "DESCRICAO_TIPIFICACAO",
                                               "SEQUENCIA_ABATE",
                                               "ID_DIA",
                                               "ID_REGISTRO_ABATE",
                                               "ID_LOTE_ABATE",
                                               "RESULTADO_CLASSIFICACAO",
                                               "MOTIVO_DESCLASSIFICACAO",
                                               "ID_TIPIFICACAO",
                                               "NUMERO_BRINCO",
                                               "ID_IDADE",
                                               "SEXO",
                                               "DATA_ABATE",
                                               "CODIGO_EMPRESA",
                                               "MANUAL",
                                               "CRACHA",
                                               "ID_RACA",
                                               "DESCRICAO_RACA",
                                               "NUMERO_DIA",
                                               "BRINCO",
                                               "SITUACAO",
                                               "ID_ORDEM_COMPRA_GADO",
                                               "DESCRICAO_IDADE",
                                               "CODIGO_IDADE",
                                               "ETIQUETA",
                                               "IMPRIMIU",
                                               "ULTIMO_PONTO_ATUALIZADO",
                                               "ID_TIPIFICACAO_B",
                                               "ULTIMA_BANDA_CLASSIFICADA",
                                               "PROCEDENCIA_FINAL",
                                               "PROCEDENCIA_FINAL_B",
                                               "PROCEDENCIA_CLASSFINAL",
                                               "PROCEDENCIA_CLASSFINAL_B",
                                               "ID_CARCACA_PESAGEM",
                                               "ID_ESPECIE"}));
        // Both sides are sorted comma lists of ids, so this checks which records were loaded,
        // independent of grid order.
        QCOMPARE(ids(rs, QStringLiteral("ID_REGISTRO_ABATE")),
                 lista(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM KORBE_PEC.REGISTRO_ABATE "
                                      "WHERE ID_LOTE_ABATE = %1")
                           .arg(id)));
        // More than ten records, so the checks below cover a real list and not an edge case.
        QVERIFY(rs.recordCount() > 10);
        // TOTAL_ABATIDO is computed over the whole result (the statement holds COUNT(1) OVER ()),
        // so the current row carries the lot's record count.
        QCOMPARE(rs.fieldByName("TOTAL_ABATIDO").asInteger(), qint64(rs.recordCount()));
        // anterior starts at -1, so the first sequence passes as long as it is not negative; each
        // one after it must be strictly larger.
        double anterior = -1;
        for (int r = 0; r < rs.recordCount(); ++r) {
            const double seq = rs.valueAt(r, rs.fieldIndex("SEQUENCIA_ABATE")).toDouble();
            QVERIFY(seq > anterior);
            anterior = seq;
            QCOMPARE(rs.valueAt(r, rs.fieldIndex("ETIQUETA")).toInt(), 0);
        }
        // The opening leaves the first record current.
        QCOMPARE(rs.currentRow(), 0);

        // Computed or looked-up fields carry no provider flags, so they are never written back,
        // and are not required, so a post never demands them.
        const QStringList nuncaGravados{"ID_ORDEM_COMPRA_GADO",
                                        "BRINCO",
                                        "DESCRICAO_IDADE",
                                        "TOTAL_ABATIDO",
                                        "SITUACAO",
                                        "CODIGO_IDADE",
                                        "ETIQUETA",
                                        "DESCRICAO_TIPIFICACAO",
                                        "NUMERO_DIA",
                                        "DESCRICAO_RACA"};
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const data::Field& f = rs.field(i);
            // Only the record id is flagged for key and WHERE; with the WhereKeyOnly mode checked
            // below, an update is matched by that id alone.
            if (f.name() == QLatin1String("ID_REGISTRO_ABATE"))
                QCOMPARE(f.providerFlags(),
                         data::ProviderFlags(data::pfInUpdate | data::pfInWhere | data::pfInKey));
            else if (nuncaGravados.contains(f.name()))
                QVERIFY2(f.providerFlags() == data::ProviderFlags() && !f.required(),
                         qPrintable(f.name()));
            else
                QVERIFY2(f.providerFlags() == data::ProviderFlags(data::pfInUpdate),
                         qPrintable(f.name()));
        }
        // Updates go to REGISTRO_ABATE only, whatever tables the record query joins.
        QCOMPARE(a.janela->Dados().dsp_Brincos().tableName(),
                 QStringLiteral("KORBE_PEC.REGISTRO_ABATE"));
        QCOMPARE(a.janela->Dados().dsp_Brincos().updateMode(), data::UpdateMode::WhereKeyOnly);

        QCOMPARE(test::filho<QLabel>(a.janela, "DBTextSequencia")->text(),
                 a.lote->Main_CDS.fieldByName("SEQUENCIA").asString());
        QCOMPARE(test::filho<QLabel>(a.janela, "DBTextPecuarista")->text(),
                 a.lote->Main_CDS.fieldByName("PECUARISTA").asString());
        QVERIFY(!test::filho<QLabel>(a.janela, "DBTextPropriedadeRural")->text().isEmpty());
        QCOMPARE(test::filho<QLabel>(a.janela, "DBTextPropriedadeRural")->text(),
                 a.lote->Main_CDS.fieldByName("PROPRIEDADE_RURAL").asString());

        // The grid shows the editable columns in their order; ids and badge are hidden.
        ui::DataGrid* g = test::filho<ui::DataGrid>(a.janela, "DTVGta");
        // Collected in visible order, so the comparison checks both which columns show and their
        // order.
        QStringList mostradas;
        for (int c : g->visibleColumns())
            mostradas << g->columnAt(c)->objectName();
        QCOMPARE(mostradas, QStringList({"cbEtiquetas", "DTVGtaSEQUENCIA_ABATE", "DTVGtaNUMERO_DIA",
                                         "DTVGtaNUMERO_BRINCO", "grdTipificacaoA",
                                         "grdTipificacaoB", "DTVGtaSITUACAO", "DTVGtaColumn1",
                                         "DTVGtaColumn2", "DTVGtaID_RACA"}));
        // Lookup columns show the reference lists' texts.
        const int linha0 = g->viewRow(0);
        // The age text is read from the database by joining IDADE, independent of the window's own
        // lookup list.
        const QString idade =
            std2q(sql(QStringLiteral("SELECT I.DESCRICAO FROM KORBE_PEC.REGISTRO_ABATE R JOIN "
                                     "KORBE_PEC.IDADE I USING (ID_IDADE) "
                                     "WHERE R.ID_REGISTRO_ABATE = %1")
                          .arg(rs.fieldByName("ID_REGISTRO_ABATE").asString())));
        QCOMPARE(g->cellText(linha0, g->viewColumnOf(
                                         test::filho<ui::GridColumn>(a.janela, "DTVGtaColumn2"))),
                 idade);
        // DIA and ear tag show each record's own text, not only the current record's.
        const int ultima = rs.recordCount() - 1;
        for (const char* campo : {"NUMERO_DIA", "NUMERO_BRINCO"}) {
            const QString texto = rs.valueAt(ultima, rs.fieldIndex(campo)).toString();
            QVERIFY(!texto.isEmpty());
            QCOMPARE(g->cellText(g->viewRow(ultima), g->viewColumnOf(g->columnByField(campo))),
                     texto);
        }

        // The lists of the opening: candidates, reference lists, configuration values.
        QVERIFY(a.dados().cds_Dia().isActive());
        // The DIA candidates end with a "Sem DIA" entry in the last row, first column.
        QCOMPARE(a.dados().cds_Dia().valueAt(a.dados().cds_Dia().recordCount() - 1, 0).toString(),
                 QStringLiteral("Sem DIA"));
        // The ear-tag list is asked for last and opens once its answer is here.
        QTRY_VERIFY(a.dados().cds_NumeroBrinco().isActive());
        // At least three ear-tag candidates exist in the demo data for this lot.
        QVERIFY(a.dados().cds_NumeroBrinco().recordCount() >= 3);
        // These counts and configuration values are the ones the demo database holds;
        // configuracaoNula restores the same 2 and 'E'.
        QCOMPARE(a.dados().CDS_Tipificacao().recordCount(), 7);
        QCOMPARE(a.dados().cdsPontoControle().recordCount(), 7);
        QCOMPARE(a.dados().vVersaoRastreabilidade(), 2);
        QCOMPARE(a.dados().vTipoSequenciaAbate(), QStringLiteral("E"));
        QVERIFY(a.dados().Q_ParametrosCompraGado().isActive());
        QCOMPARE(
            a.dados().Q_ParametrosCompraGado().fieldByName("ACERTO_POR_IDADE_ANIMAL").asInteger(),
            1);
        // Controls that only a later action enables start disabled or hidden, and the anomalies
        // tab is the one shown first.
        QVERIFY(!test::filho<QLineEdit>(a.janela, "Edit1")->isEnabled());
        QVERIFY(test::filho<QLabel>(a.janela, "lblEtiquetas")->isHidden());
        QVERIFY(test::filho<QProgressBar>(a.janela, "Gauge1")->isHidden());
        QVERIFY(test::filho<framework::TkbPesquisa>(a.janela, "kbPesquisa2")->isHidden());
        QCOMPARE(test::filho<QTabWidget>(a.janela, "PageControl1")->currentWidget(),
                 test::filho<QWidget>(a.janela, "tabAnomalias"));
    }

    // A lot with no records yet, as every lot at the start of the day: the window opens without
    // a message, with every list empty or loaded, writes nothing, and closes without asking.
    void loteSemRegistros() {
        // A fixed id, with the lot's other columns copied from company 1's first demo lot and its
        // sequence placed after the day's last one.
        const double id = 990001;
        sql(QStringLiteral("INSERT INTO KORBE_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, "
                           "DATA, SEQUENCIA, NUMERO_LOTE, ID_DESTINO_ABATE) "
                           "SELECT %1, ID_ORDEM_COMPRA_GADO, DATA, (SELECT MAX(SEQUENCIA) + 1 FROM "
                           "KORBE_PEC.LOTE_ABATE WHERE DATA = L.DATA), NUMERO_LOTE, "
                           "ID_DESTINO_ABATE FROM KORBE_PEC.LOTE_ABATE L WHERE ID_LOTE_ABATE = %2")
                .arg(id)
                .arg(lote(1)));
        // The guard deletes the inserted lot when the slot ends, whether its checks pass or fail.
        auto remove = qScopeGuard([&] {
            sql(QStringLiteral("DELETE FROM KORBE_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = %1")
                    .arg(id));
        });
        // Logged in here and opened with entrando false, so the snapshot in antes is taken after
        // the login.
        entra(QStringLiteral("supervisor"), 1);
        const std::string antes = db->retrato();
        // The opening must show no prompt; any texts are joined into the failure message.
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, id, false);
        QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
        TF_ManutencaoBrincosDetalhe& j = *a.janela;
        DetalheLote& d = a.dados();
        QVERIFY(j.isVisible());
        QVERIFY(j.Dados().cds_Brincos().isActive());
        QCOMPARE(j.Dados().cds_Brincos().recordCount(), 0);
        QCOMPARE(test::filho<ui::DataGrid>(&j, "DTVGta")->model()->rowCount(), 0);
        // Lists that follow the current record must be open but empty, since there is no current
        // record.
        for (data::RecordSet* vazia : {&d.cds_HistoricoAnomalia(), &d.cds_OcorrenciaQualidade()}) {
            QVERIFY2(vazia->isActive(), qPrintable(vazia->objectName()));
            QCOMPARE(vazia->recordCount(), 0);
        }
        // Reference lists do not depend on the lot's records, so each must be open and non-empty.
        for (data::RecordSet* lista :
             {&d.cds_Dia(), &d.cds_Ocorrencia(), &d.cdsIdade(), &d.CDS_Raca(), &d.CDS_Tipificacao(),
              &d.CDS_TipificacaoB(), &d.cdsPontoControle()})
            QVERIFY2(lista->isActive() && lista->recordCount() > 0,
                     qPrintable(lista->objectName()));
        // The ear-tag list opens after the rest, as in carregaRegistrosDoLote.
        QTRY_VERIFY(d.cds_NumeroBrinco().isActive());
        QVERIFY(d.Q_ParametrosCompraGado().isActive());
        QCOMPARE(test::filho<QTabWidget>(&j, "PageControl1")->currentWidget(),
                 test::filho<QWidget>(&j, "tabAnomalias"));
        QCOMPARE(test::filho<QLabel>(&j, "DBTextSequencia")->text(),
                 a.lote->Main_CDS.fieldByName("SEQUENCIA").asString());
        // The occurrences tab, and the commands that need no current record.
        test::filho<QTabWidget>(&j, "PageControl1")
            ->setCurrentWidget(test::filho<QWidget>(&j, "tabOcorrencias"));
        // Commands that need no current record must run on an empty grid without raising a prompt.
        test::filho<QToolButton>(&j, "b_SelecionarTodos")->click();
        test::filho<QToolButton>(&j, "b_InverterSelecao")->click();
        QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
        j.close();
        QVERIFY((*prompter)->records.isEmpty());
        QVERIFY(!j.isVisible());
        // Nothing in the database changed between the login and the close.
        QCOMPARE(db->retrato(), antes);
    }

    // A statement of the opening that fails stops the opening there: its error is shown, the
    // window goes away and nothing is written. The record query's own failure is
    // passed over; the opening then stops at the anomaly list, which needs the current record.
    void aberturaFalha_data() {
        QTest::addColumn<QString>("trecho"); // what the failing statement's text holds
        QTest::addColumn<int>("vez");        // its n-th statement holding it
        QTest::addColumn<QString>("erro");   // empty: the lost connection's error
        // The first row fails the record query itself. As the heading says, that failure is passed
        // over, and the error shown is the missing field of cds_Brincos, not the lost connection.
        QTest::newRow("4 registros")
            << "COUNT(1) OVER () TOTAL_ABATIDO" << 1
            << QStringLiteral("cds_Brincos: Field 'ID_REGISTRO_ABATE' not found");
        QTest::newRow("6 parâmetros da empresa selecionada")
            << "JOIN KORBE_VEN.LAYOUT_EXP L" << 1 << QString();
        QTest::newRow("7 ocorrências do registro")
            << "FROM KORBE_PEC.REGISTRO_ABATE_OCORRENCIA RO" << 1 << QString();
        QTest::newRow("7 catálogo de ocorrências")
            << "FROM KORBE_PEC.OCORRENCIA_QUALIDADE" << 1 << QString();
        QTest::newRow("8 DIAs") << "FROM (SELECT DISTINCT D.NUMERO_DIA" << 1 << QString();
        QTest::newRow("9 idades") << "FROM KORBE_PEC.IDADE" << 1 << QString();
        // vez 2 picks the second statement that holds the fragment; the trailing newline narrows
        // the match to statements that break the line right after the table name.
        QTest::newRow("9 destinos da banda B") << "FROM KORBE_PEC.TIPIFICACAO_GADO\n"
                                               << 2 << QString();
        QTest::newRow("11 siglas") << "V_SIGLA_IDENT_RASTREABILIDADE" << 1 << QString();
        QTest::newRow("13 pontos de controle") << "V_DESCRICAO_PONTO_CONTROLE" << 1 << QString();
        QTest::newRow("15 empresa da sessão") << "pkg_korbe.get_empresa()" << 1 << QString();
        // The same LAYOUT_EXP join is matched twice: vez 1 for the selected company, vez 2 for the
        // session company.
        QTest::newRow("15 parâmetros da empresa da sessão")
            << "JOIN KORBE_VEN.LAYOUT_EXP L" << 2 << QString();
        QTest::newRow("16 parâmetros de compra") << "PARAMETRO_ORDEM_COMPRA_GADO" << 1 << QString();
        QTest::newRow("8 brincos") << "FROM (SELECT D.NUMERO_DIA," << 1 << QString();
    }
    void aberturaFalha() {
        QFETCH(QString, trecho);
        QFETCH(int, vez);
        QFETCH(QString, erro);
        // An empty erro stands for the lost-connection message, taken from lostConnectionError
        // built with empty arguments.
        if (erro.isEmpty())
            erro = data::lostConnectionError({}, {}).message();
        const double idLote = lote(1);
        entra(QStringLiteral("supervisor"), 1);
        // The snapshot is taken after the login, so only what the opening writes is compared.
        const std::string antes = db->retrato();
        // derruba is triggered from the statement hook below, just before the vez-th statement
        // holding trecho is sent.
        test::DerrubaSessao derruba(conn(), *db);
        QByteArrayList enviados;
        int vistas = 0;
        // Every statement sent is recorded for the check after the opening. vistas counts the
        // matches and fires only when it reaches vez, so earlier matches pass through.
        conn().beforeStatement = [&](const QByteArray& sql) {
            enviados << sql;
            if (sql.contains(trecho.toUtf8()) && ++vistas == vez)
                derruba.derrubaAgora();
        };
        // entrando is false so the hooked connection is not closed and reopened; the opening runs
        // on the session prepared above.
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, idLote, false);
        // QTRY because the window goes away only after the error has been handled.
        QTRY_VERIFY(!a.janela->isVisible());
        // Unhooked before the test's own queries, which must not trip the hook or fill enviados.
        conn().beforeStatement = nullptr;
        // The hook saw the chosen statement exactly vez times, so the failure happened where
        // intended.
        QCOMPARE(vistas, vez);
        // Nothing of the window's runs after the failing statement (a lost session's set-up
        // may run again, for the next statement).
        qsizetype falhou = 0;
        // Walks enviados up to the vez-th match, leaving falhou one past the failing statement.
        // For example, vez 2 with matches at indexes 3 and 7 ends with falhou = 8.
        for (int n = 0; n < vez; ++falhou)
            n += enviados[falhou].contains(trecho.toUtf8()) ? 1 : 0;
        // No statement after the failing one may hold either marker of the window's statements.
        for (const QByteArray& depois : enviados.mid(falhou))
            QVERIFY2(!depois.contains("PRG# 7570") && !depois.contains("get_empresa"),
                     depois.constData());
        // Exactly one prompt, an error, whichever statement failed.
        QCOMPARE((*prompter)->records.size(), 1);
        QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::Error);
        // A lost connection's text goes on with the server's own words.
        QCOMPARE((*prompter)->records.first().text.section(QStringLiteral("\n\n"), 0, 0), erro);
        // Nothing was written by the failed opening.
        QCOMPARE(db->retrato(), antes);
    }

    // Edit permission and sequence reorganization permission of the demo users.
    void permissao_data() {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<bool>("edita");
        QTest::addColumn<bool>("reorganiza");
        // Three demo users cover the three combinations: all, edit without reorganizing, and read
        // only.
        QTest::newRow("supervisor: tudo") << "supervisor" << true << true;
        QTest::newRow("operador: sem reorganizar") << "operador" << true << false;
        QTest::newRow("consulta: só leitura") << "consulta" << false << false;
    }
    void permissao() {
        QFETCH(QString, usuario);
        QFETCH(bool, edita);
        QFETCH(bool, reorganiza);
        // Each row opens the first company-1 lot as that user, with a fresh login.
        Aberta a = abre(usuario, 1, 1, lote(1));
        TF_ManutencaoBrincosDetalhe& j = *a.janela;
        // Editors get the wider window: 1000 against 910 for read-only users.
        QCOMPARE(j.width(), edita ? 1000 : 910);
        QCOMPARE(test::filho<ui::DataGrid>(&j, "DTVGta")->isEditable(), edita);
        QCOMPARE(j.Dados().ds_Brincos().isReadOnly(), !edita);
        QCOMPARE(test::filho<ui::GridColumn>(&j, "cbEtiquetas")->isVisible(), edita);
        // The reorganize buttons follow their own permission, separate from editing: the operator
        // edits but does not see them.
        QCOMPARE(!test::filho<QToolButton>(&j, "b_AdiantaSeq")->isHidden(), reorganiza);
        QCOMPARE(!test::filho<QToolButton>(&j, "b_RetardaSeq")->isHidden(), reorganiza);
        // Editing commands are hidden exactly when the user cannot edit.
        for (QToolButton* b :
             {test::filho<QToolButton>(&j, "b_Exclui"), test::filho<QToolButton>(&j, "b_Imprime"),
              test::filho<QToolButton>(&j, "b_adicionaAnomalia"),
              test::filho<QToolButton>(&j, "SpeedButton1"),
              test::filho<QToolButton>(&j, "b_excluiAnomalia")})
            QVERIFY2(b->isHidden() != edita, qPrintable(b->objectName()));
        // The selection commands stay visible for every user.
        for (QToolButton* b : {test::filho<QToolButton>(&j, "b_SelecionarTodos"),
                               test::filho<QToolButton>(&j, "b_DesmarcarTodos"),
                               test::filho<QToolButton>(&j, "b_InverterSelecao")})
            QVERIFY2(!b->isHidden(), qPrintable(b->objectName()));
        // Editing a cell through the grid's model is refused without permission.
        const ui::DataGrid* g = test::filho<ui::DataGrid>(&j, "DTVGta");
        const QModelIndex sexo =
            g->model()->index(0, g->viewColumnOf(test::filho<ui::GridColumn>(&j, "DTVGtaColumn1")));
        // The model itself refuses edits, not only the grid widget: ItemIsEditable on the sex
        // column follows the edit permission.
        QCOMPARE(bool(sexo.flags() & Qt::ItemIsEditable), edita);
    }

    // Tabs and columns follow the parameters row of the company selected in the lot list; once
    // open, the row is the session company's.
    void parametrosDaEmpresa_data() {
        QTest::addColumn<int>("sessao");
        QTest::addColumn<int>("selecionada");
        QTest::addColumn<QString>("prepara");
        QTest::addColumn<QString>("desfaz");
        QTest::addColumn<bool>("ocorrencias");
        QTest::addColumn<bool>("pontoControle");
        QTest::addColumn<bool>("porBanda");
        QTest::addColumn<int>("bandaNaLinhaFinal"); // -1: no row after opening
        // Tabs and columns follow selecionada, while bandaNaLinhaFinal follows sessao. For
        // example, "selecionada 2, sessão 1" hides the tabs as company 2 does, yet ends with
        // company 1's band value 1.
        QTest::newRow("empresa 1") << 1 << 1 << QString() << QString() << true << true << true << 1;
        QTest::newRow("empresa 2")
            << 2 << 2 << QString() << QString() << false << false << false << 0;
        QTest::newRow("selecionada 2, sessão 1")
            << 1 << 2 << QString() << QString() << false << false << false << 1;
        QTest::newRow("selecionada 1, sessão 2")
            << 2 << 1 << QString() << QString() << true << true << true << 0;
        // Band declassification off for company 1: occurrences and control points stay, and the
        // band columns go.
        QTest::newRow("UTILIZA_DESCLASSIFICACAO_BANDA = 0")
            << 1 << 1
            << "UPDATE KORBE_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = 0 WHERE "
               "CODIGO_EMPRESA = 1"
            << "UPDATE KORBE_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = 1 WHERE "
               "CODIGO_EMPRESA = 1"
            << true << true << false << 0;
        // Without a label layout the parameters query finds no row for company 1, so every option
        // is off and Q_Parametros ends empty.
        QTest::newRow("empresa sem layout: nenhuma linha")
            << 1 << 1
            << "UPDATE KORBE_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = NULL WHERE "
               "CODIGO_EMPRESA = 1"
            << "UPDATE KORBE_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = 2 WHERE "
               "CODIGO_EMPRESA = 1"
            << false << false << false << -1;
    }
    void parametrosDaEmpresa() {
        QFETCH(int, sessao);
        QFETCH(int, selecionada);
        QFETCH(QString, prepara);
        QFETCH(QString, desfaz);
        QFETCH(bool, ocorrencias);
        QFETCH(bool, pontoControle);
        QFETCH(bool, porBanda);
        QFETCH(int, bandaNaLinhaFinal);
        // prepara runs before the opening, and desfaz runs through the guard, so the parameter
        // change is undone even when a check fails.
        if (!prepara.isEmpty())
            sql(prepara);
        auto restaura = qScopeGuard([&] {
            if (!desfaz.isEmpty())
                sql(desfaz);
        });
        // lote(selecionada) picks a lot of the selected company, as the lot list would list it.
        Aberta a = abre(QStringLiteral("supervisor"), sessao, selecionada, lote(selecionada));
        QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
        TF_ManutencaoBrincosDetalhe& j = *a.janela;
        const QTabWidget* abas = test::filho<QTabWidget>(&j, "PageControl1");
        QCOMPARE(abas->isTabVisible(abas->indexOf(test::filho<QWidget>(&j, "tabOcorrencias"))),
                 ocorrencias);
        // Every combination must still load the lot's records.
        QCOMPARE(j.Dados().cds_Brincos().recordCount() > 0, true);
        QCOMPARE(a.dados().cds_OcorrenciaQualidade().isActive(), ocorrencias);
        QCOMPARE(a.dados().cds_Ocorrencia().isActive(), ocorrencias);
        QCOMPARE(test::filho<ui::GridColumn>(&j, "cxGrid1DBTableView1PontoControle")->isVisible(),
                 pontoControle);
        QCOMPARE(test::filho<ui::GridColumn>(&j, "grdBanda")->isVisible(), porBanda);
        QCOMPARE(test::filho<ui::GridColumn>(&j, "grdTipificacaoB")->isVisible(), porBanda);
        const ui::GridColumn* destinoA = test::filho<ui::GridColumn>(&j, "grdTipificacaoA");
        // Without band declassification the destination column is captioned as the single
        // destination.
        QCOMPARE(destinoA->caption(),
                 porBanda ? QStringLiteral("Destino Banda A") : QStringLiteral("Destino"));
        const ui::DataGrid* g = test::filho<ui::DataGrid>(&j, "DTVGta");
        // The grid's header is read from the model, so the caption must reach it and not only the
        // column object.
        QCOMPARE(g->model()->headerData(g->viewColumnOf(destinoA), Qt::Horizontal).toString(),
                 destinoA->caption());
        // After the opening the row is the session company's.
        data::Query& p = a.dados().Q_Parametros();
        // -1 marks the case with no parameters row after the opening.
        if (bandaNaLinhaFinal < 0) {
            QVERIFY(p.isEmpty());
        } else {
            QCOMPARE(p.recordCount(), 1);
            QCOMPARE(int(p.fieldByName("UTILIZA_DESCLASSIFICACAO_BANDA").asInteger()),
                     bandaNaLinhaFinal);
            // parametroLigado reads the same field, so it agrees with the raw value: 1 is on, 0 is
            // off.
            QCOMPARE(a.dados().parametroLigado("UTILIZA_DESCLASSIFICACAO_BANDA"),
                     bandaNaLinhaFinal == 1);
        }
    }

    // Abbreviations of a destination: none defined, all, only SB; a code no row names keeps
    // its previous value.
    void siglas_data() {
        QTest::addColumn<QVariantList>("destinos"); // loaded in this order
        QTest::addColumn<QString>("nr");
        QTest::addColumn<QString>("sb");
        QTest::addColumn<QString>("sbEx");
        // Loading a code that no abbreviation row names (3, or null) leaves the defaults NR, SB
        // and SB-EX.
        QTest::newRow("nenhuma linha") << QVariantList{3} << "NR"
                                       << "SB"
                                       << "SB-EX";
        QTest::newRow("sem destino") << QVariantList{QVariant()} << "NR"
                                     << "SB"
                                     << "SB-EX";
        QTest::newRow("as três") << QVariantList{2} << "NR-UE"
                                 << "SB-UE"
                                 << "SBEX-UE";
        // Destination 1 alone gives SB-HIL, with NR and SB-EX empty.
        QTest::newRow("só SB") << QVariantList{1} << ""
                               << "SB-HIL"
                               << "";
        // Loading 1 after 2 replaces only SB; NR and SB-EX keep 2's values.
        QTest::newRow("só SB depois das três") << QVariantList{2, 1} << "NR-UE"
                                               << "SB-HIL"
                                               << "SBEX-UE";
        // Loading 3 after 1 brings all three back to the defaults.
        QTest::newRow("nenhuma depois de só SB") << QVariantList{1, 3} << "NR"
                                                 << "SB"
                                                 << "SB-EX";
    }
    void siglas() {
        QFETCH(QVariantList, destinos);
        QFETCH(QString, nr);
        QFETCH(QString, sb);
        QFETCH(QString, sbEx);
        entra(QStringLiteral("supervisor"), 1);
        // A DetalheLote built directly on an unopened LoteDemo, with no window, is enough to call
        // CarregaSiglasRastreabilidade.
        test::LoteDemo lotes(conn());
        DetalheLote d(conn(), lotes);
        // Loads run in the row's order, each starting from what the previous one left.
        for (const QVariant& destino : destinos)
            d.CarregaSiglasRastreabilidade(destino);
        QCOMPARE(d.SiglaRastreabilidade().NR, nr);
        QCOMPARE(d.SiglaRastreabilidade().SB, sb);
        QCOMPARE(d.SiglaRastreabilidade().SB_EX, sbEx);
    }

    // The opening loads the abbreviations of the lot's own destination.
    void siglasDoLote() {
        // A lot with destination 1, whose abbreviations match the "só SB" row of siglas.
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1,
                        lote(1, QStringLiteral("L.ID_DESTINO_ABATE = 1")));
        QCOMPARE(a.dados().SiglaRastreabilidade().SB, QStringLiteral("SB-HIL"));
        QCOMPARE(a.dados().SiglaRastreabilidade().NR, QString());
        QCOMPARE(a.dados().SiglaRastreabilidade().SB_EX, QString());
    }

    // Without a configuration value the opening stops with the conversion error, before the
    // records are read, and the window goes away.
    void configuracaoNula_data() {
        QTest::addColumn<QString>("prepara");
        QTest::addColumn<QString>("desfaz");
        QTest::addColumn<QString>("erro");
        QTest::newRow("tabela vazia")
            << "DELETE FROM KORBE.CONFIG_KORBE"
            << "INSERT INTO KORBE.CONFIG_KORBE (VERSAO_RASTREABILIDADE, TIPO_SEQUENCIA_ABATE) "
               "VALUES (2, 'E')"
            << "Could not convert variant of type (Null) into type (Integer)";
        // NOT NULL is dropped only for this row; desfaz sets the value back before restoring the
        // constraint, which would otherwise refuse it.
        QTest::newRow("TIPO_SEQUENCIA_ABATE nulo")
            << "ALTER TABLE KORBE.CONFIG_KORBE ALTER TIPO_SEQUENCIA_ABATE DROP NOT NULL;"
               "UPDATE KORBE.CONFIG_KORBE SET TIPO_SEQUENCIA_ABATE = NULL"
            << "UPDATE KORBE.CONFIG_KORBE SET TIPO_SEQUENCIA_ABATE = 'E';"
               "ALTER TABLE KORBE.CONFIG_KORBE ALTER TIPO_SEQUENCIA_ABATE SET NOT NULL"
            << "Could not convert variant of type (Null) into type (String)";
    }
    void configuracaoNula() {
        QFETCH(QString, prepara);
        QFETCH(QString, desfaz);
        QFETCH(QString, erro);
        // prepara runs before the guard exists, and desfaz runs at scope exit, after the window is
        // gone.
        sql(prepara);
        auto restaura = qScopeGuard([&] { sql(desfaz); });
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, lote(1));
        // Exactly one prompt, with the conversion error's text.
        QCOMPARE((*prompter)->texts(), QStringList{erro});
        QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::Error);
        // The record query never opened, so the opening stopped before the records were read.
        QVERIFY(!a.janela->Dados().cds_Brincos().isActive());
        QTRY_VERIFY(!a.janela->isVisible());
    }

    // The unsaved-edit question when closing: Yes posts and writes the record, No and Cancel
    // leave the database as it was.
    void fechaComEdicao_data() {
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("fecha");
        QTest::addColumn<bool>("postado");
        // Cancel keeps the window open; Yes and No close it, and only Yes posts.
        QTest::newRow("Cancel") << int(ui::Answer::Cancel) << false << false;
        QTest::newRow("Yes") << int(ui::Answer::Yes) << true << true;
        QTest::newRow("No") << int(ui::Answer::No) << true << false;
    }
    void fechaComEdicao() {
        QFETCH(int, resposta);
        QFETCH(bool, fecha);
        QFETCH(bool, postado);
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, lote(1));
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        // Row 2, the third record, so the edit is not on the current row left by the opening.
        rs.moveTo(2);
        const QString id = rs.fieldByName("ID_REGISTRO_ABATE").asString();
        const QString antes =
            std2q(sql("SELECT SEXO FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = " +
                      id.toStdString()));
        // The new value is always the opposite of the stored one, so the edit is a real change
        // whatever the demo holds.
        const QString novo =
            antes == QLatin1String("M") ? QStringLiteral("F") : QStringLiteral("M");
        // As the grid does when the user picks another sex.
        ui::DataGrid* g = test::filho<ui::DataGrid>(a.janela, "DTVGta");
        const QModelIndex sexo = g->model()->index(
            g->viewRow(2), g->viewColumnOf(test::filho<ui::GridColumn>(a.janela, "DTVGtaColumn1")));
        // setData through the grid's model puts the record set into Edit, as a pick in the grid
        // does.
        QVERIFY(g->model()->setData(sexo, novo));
        QCOMPARE(rs.state(), data::RecordState::Edit);

        (*prompter)->answers = {ui::Answer(resposta)};
        a.janela->close();
        QCOMPARE((*prompter)->records.size(), 1);
        const auto& q = (*prompter)->records.first();
        QCOMPARE(q.kind, ui::PromptKind::SystemBox);
        QCOMPARE(q.caption, QStringLiteral(".:: Confirmação ::."));
        QCOMPARE(q.text, QStringLiteral("Dados não salvos!\nDeseja salvar os dados?"));
        QCOMPARE(q.buttons, ui::Answers(ui::Answer::Yes | ui::Answer::No | ui::Answer::Cancel));
        QCOMPARE(a.janela->isVisible(), !fecha);
        // Cancel and No both leave the record in Edit with the new value still in the set; only
        // Yes posts it back to Browse.
        QCOMPARE(rs.state(), postado ? data::RecordState::Browse : data::RecordState::Edit);
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asString(), id);
        QCOMPARE(rs.fieldByName("SEXO").asString(), novo);
        // Yes writes the record; No and Cancel leave the database as it was.
        QCOMPARE(std2q(sql("SELECT SEXO FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = " +
                           id.toStdString())),
                 postado ? novo : antes);

        // Closing with nothing pending asks nothing.
        if (!fecha) {
            // cancel drops the pending edit, so the second close has nothing to ask about.
            rs.cancel();
            (*prompter)->clear();
            a.janela->close();
            QVERIFY((*prompter)->records.isEmpty());
            QVERIFY(!a.janela->isVisible());
        }
    }

    // "&Sair" posts the pending edit (which writes the record) and closes without asking.
    void sairPostaEdicao() {
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, lote(1));
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const QString id = rs.fieldByName("ID_REGISTRO_ABATE").asString();
        // COALESCE turns a null sex into '', so the comparison and the choice of the new value
        // also work on an unset sex.
        const QString antes = std2q(sql(
            "SELECT COALESCE(SEXO, '') FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = " +
            id.toStdString()));
        const QString novo =
            antes == QLatin1String("F") ? QStringLiteral("M") : QStringLiteral("F");
        // Edits the current record, row 0, directly on the record set rather than through the
        // grid.
        rs.setFieldValue(QStringLiteral("SEXO"), novo);
        // B_Sair is pressed with the edit pending: it posts, writes and closes with no question.
        a.janela->B_Sair->click();
        QVERIFY((*prompter)->records.isEmpty());
        QVERIFY(!a.janela->isVisible());
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QCOMPARE(std2q(sql("SELECT COALESCE(SEXO, '') FROM KORBE_PEC.REGISTRO_ABATE WHERE "
                           "ID_REGISTRO_ABATE = " +
                           id.toStdString())),
                 novo);
    }

    // "&Sair" saves the anomaly or occurrence row being added and closes; a row refused (by the
    // anomaly checks or by the database) shows its message and the window stays open, with
    // nothing written.
    void sairComLinhaPendente_data() {
        QTest::addColumn<bool>("anomalia");
        QTest::addColumn<QString>("entrada"); // the reason, or the occurrence's id
        QTest::addColumn<QString>("prepara"); // and "desfaz": SQL as the cluster's owner
        QTest::addColumn<QString>("desfaz");
        QTest::addColumn<QString>("mensagem"); // "caption|text" of the box; "banco": the
                                               // database's own error; empty when saved
        const QString revoga =
            QStringLiteral("REVOKE INSERT ON KORBE_PEC.REGISTRO_ABATE_OCORRENCIA FROM korbe_user");
        const QString devolve =
            QStringLiteral("GRANT INSERT ON KORBE_PEC.REGISTRO_ABATE_OCORRENCIA TO korbe_user");
        // A reason given: saved, with no message.
        QTest::newRow("anomalia") << true << "GTA" << QString() << QString() << QString();
        // No reason: the window's own check refuses with a box titled "Atenção!".
        QTest::newRow("anomalia sem motivo") << true << "" << QString() << QString()
                                             << QStringLiteral("Atenção!|Informe um Motivo!");
        QTest::newRow("ocorrência") << false << "2" << QString() << QString() << QString();
        QTest::newRow("ocorrência recusada pelo banco")
            << false << "2" << revoga << devolve << QStringLiteral("banco");
    }
    // Each data row adds one anomaly or occurrence to a record of its own and presses B_Sair.
    void sairComLinhaPendente() {
        QFETCH(bool, anomalia);
        QFETCH(QString, entrada);
        QFETCH(QString, prepara);
        QFETCH(QString, desfaz);
        QFETCH(QString, mensagem);
        // vez counts runs across data rows, so each row takes its own record (the 41st, 42nd and
        // so on) of the lot with sequence 11, and rows don't see each other's writes.
        static int vez = 0;
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        const QString id = registro(idLote, 40 + ++vez);
        // The record's anomalies and occurrences are cleared, so guardadas starts empty.
        poeAnomalias(id, {});
        sql(QStringLiteral(
                "DELETE FROM KORBE_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        if (!prepara.isEmpty())
            sql(prepara);
        auto restaura = qScopeGuard([&] {
            if (!desfaz.isEmpty())
                sql(desfaz);
        });
        Aberta a = abreEm(QStringLiteral("supervisor"), 1, idLote, id);
        TF_ManutencaoBrincosDetalhe& j = *a.janela;
        DetalheLote& d = a.dados();
        // Reads back what is stored for the record as one comma list: anomalies as "reason point
        // band manual", occurrences as "id band".
        auto guardadas = [&] {
            return anomalia
                       ? valor(QStringLiteral(
                                   "SELECT COALESCE(string_agg(MOTIVO_DESCLASSIFICACAO || ' ' || "
                                   "PONTO_CONTROLE || ' ' || BANDA || ' ' || MANUAL, ','), '') "
                                   "FROM KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = "
                                   "%1")
                                   .arg(id))
                       : valor(QStringLiteral(
                                   "SELECT COALESCE(string_agg(ID_OCORRENCIA_QUALIDADE || ' ' || "
                                   "BANDA, ','), '') FROM KORBE_PEC.REGISTRO_ABATE_OCORRENCIA "
                                   "WHERE ID_REGISTRO_ABATE = %1")
                                   .arg(id));
        };
        auto registroGuardado = [&] {
            return valor(QStringLiteral("SELECT row_to_json(r)::text FROM "
                                        "KORBE_PEC.REGISTRO_ABATE r WHERE ID_REGISTRO_ABATE = %1")
                             .arg(id));
        };
        // The record row itself must not change when the pending row is refused.
        const QString registroAntes = registroGuardado();
        // The database's own text for such a row, asked on the window's connection.
        QString recusa;
        // For "banco", the expected message is obtained by trying the same insert on the window's
        // connection, so the check holds whatever the server's wording.
        if (mensagem == QLatin1String("banco")) {
            try {
                data::Query q(conn(),
                              QStringLiteral("INSERT INTO KORBE_PEC.REGISTRO_ABATE_OCORRENCIA "
                                             "(ID_REGISTRO_ABATE, ID_OCORRENCIA_QUALIDADE, "
                                             "BANDA) VALUES (:ID, :OCORRENCIA, 'A')"));
                q.paramByName(QStringLiteral("ID")).setAsString(id);
                q.paramByName(QStringLiteral("OCORRENCIA")).setAsString(entrada);
                q.execSql();
            } catch (const std::exception& e) {
                recusa = data::errorText(e);
            }
            // The direct insert must have failed, or there would be no refusal to compare.
            QVERIFY(!recusa.isEmpty());
        }
        data::RecordSet* linha = nullptr;
        if (anomalia) {
            linha = &d.cds_HistoricoAnomalia();
            test::filho<QToolButton>(&j, "b_adicionaAnomalia")->click();
            // Fields are set directly on the row the button inserted.
            linha->fieldByName("PONTO_CONTROLE").setAsString(QStringLiteral("CUR"));
            linha->fieldByName("BANDA").setAsString(QStringLiteral("AB"));
            linha->fieldByName("MOTIVO_DESCLASSIFICACAO").setAsString(entrada);
        } else {
            linha = &d.cds_OcorrenciaQualidade();
            test::filho<QTabWidget>(&j, "PageControl1")
                ->setCurrentWidget(test::filho<QWidget>(&j, "tabOcorrencias"));
            test::filho<QToolButton>(&j, "btnInserirOcorrencias")->click();
            linha->fieldByName("BANDA").setAsString(QStringLiteral("A"));
            linha->fieldByName("ID_OCORRENCIA_QUALIDADE").setAsString(entrada);
        }
        // While a row is pending its set stays in Insert and the record grid's frame is disabled.
        QCOMPARE(linha->state(), data::RecordState::Insert);
        QVERIFY(!test::filho<QFrame>(&j, "cxGridGTA")->isEnabled());
        QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));

        // Pressed with the anomaly or occurrence row still in Insert.
        j.B_Sair->click();
        if (mensagem.isEmpty()) {
            QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
            QVERIFY(!j.isVisible());
            // The anomaly is stored with MANUAL 1, unlike the rows poeAnomalias inserts with 0.
            QCOMPARE(guardadas(), anomalia ? QStringLiteral("GTA CUR AB 1") : entrada + " A");
            return;
        }
        // Refused: exactly one prompt, and the window stays open.
        QCOMPARE((*prompter)->records.size(), 1);
        const auto& r = (*prompter)->records.first();
        if (mensagem == QLatin1String("banco")) {
            QCOMPARE(r.kind, ui::PromptKind::Error);
            // The same text the direct insert produced above.
            QCOMPARE(r.text, recusa);
        } else {
            QCOMPARE(r.kind, ui::PromptKind::SystemBox);
            // The expected "caption|text" is split at the first '|'.
            QCOMPARE(r.caption, mensagem.section('|', 0, 0));
            QCOMPARE(r.text, mensagem.section('|', 1));
        }
        QVERIFY(j.isVisible());
        // The refused row leaves Insert for Browse, and neither it nor the record is stored.
        QCOMPARE(linha->state(), data::RecordState::Browse);
        QCOMPARE(guardadas(), QString());
        QCOMPARE(registroGuardado(), registroAntes);
        // The record grid takes input again, and the window closes once nothing is pending.
        QVERIFY(test::filho<QFrame>(&j, "cxGridGTA")->isEnabled());
        (*prompter)->clear();
        // With nothing pending, a second B_Sair closes without asking.
        j.B_Sair->click();
        QVERIFY((*prompter)->records.isEmpty());
        QVERIFY(!j.isVisible());
    }

    // Moving to another record (as the user does in the grid) reloads its anomalies and
    // occurrences and takes its last control point.
    void listasSeguemRegistro() {
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, lote(1));
        TF_ManutencaoBrincosDetalhe& j = *a.janela;
        DetalheLote& d = a.dados();
        data::RecordSet& rs = j.Dados().cds_Brincos();
        ui::DataGrid* g = test::filho<ui::DataGrid>(&j, "DTVGta");
        const int coluna =
            g->viewColumnOf(test::filho<ui::GridColumn>(&j, "DTVGtaSEQUENCIA_ABATE"));
        int comAnomalia = 0, comOcorrencia = 0;
        // At most 40 records, walked from the last to the first, so every step is a real move.
        const int n = std::min(rs.recordCount(), 40);
        for (int linha = n - 1; linha >= 0; --linha) {
            // Moves through the grid's current index, as a click does; the record set must follow
            // to the row the view maps to.
            g->setCurrentIndex(g->model()->index(linha, coluna));
            const QString id = rs.fieldByName("ID_REGISTRO_ABATE").asString();
            QCOMPARE(rs.currentRow(), g->recordRow(linha));
            // Only bands A, AB and B count; the window's anomaly list is compared with exactly
            // those.
            const QString anomalias =
                lista(QStringLiteral("SELECT ID_HISTORICO_ANOMALIA FROM "
                                     "KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1 "
                                     "AND BANDA IN ('A', 'AB', 'B')")
                          .arg(id));
            QCOMPARE(ids(d.cds_HistoricoAnomalia(), "ID_HISTORICO_ANOMALIA"), anomalias);
            const QString ocorrencias = lista(
                QStringLiteral("SELECT ID_REGISTRO_ABATE_OCORRENCIA FROM "
                               "KORBE_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = %1")
                    .arg(id));
            QCOMPARE(ids(d.cds_OcorrenciaQualidade(), "ID_REGISTRO_ABATE_OCORRENCIA"), ocorrencias);
            // The last control point taken is the one on the record's row.
            QCOMPARE(d.vUltimoPontoControle(),
                     rs.fieldByName("ULTIMO_PONTO_ATUALIZADO").asString());
            comAnomalia += anomalias.isEmpty() ? 0 : 1;
            comOcorrencia += ocorrencias.isEmpty() ? 0 : 1;
        }
        // Fails if the records walked hold no anomaly or no occurrence, which would leave the loop
        // proving nothing.
        QVERIFY(comAnomalia > 0);
        QVERIFY(comOcorrencia > 0);
        // Each anomaly row names its control point's text and a destination.
        for (int r = 0; r < d.cds_HistoricoAnomalia().recordCount(); ++r)
            QVERIFY(!d.cds_HistoricoAnomalia()
                         .valueAt(r, d.cds_HistoricoAnomalia().fieldIndex("PROCEDENCIA"))
                         .isNull());
    }

    // While the refresh flag is off, or while the selection is being marked, moving does not
    // reload the lists.
    void semRecarga_data() {
        QTest::addColumn<bool>("atualizar");
        QTest::addColumn<bool>("marcouEtiqueta");
        // Refresh flag off: a LeituraSemHistorico object is held during the move.
        QTest::newRow("refresh flag off") << false << false;
        QTest::newRow("marking the selection") << true << true;
    }
    void semRecarga() {
        QFETCH(bool, atualizar);
        QFETCH(bool, marcouEtiqueta);
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, lote(1));
        DetalheLote& d = a.dados();
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        // A record with anomalies, then one without: the list stays the first one's.
        int comAnomalias = -1, semAnomalias = -1;
        // Stops as soon as both a record with anomalies and one without have been found.
        for (int r = 0; r < rs.recordCount() && (comAnomalias < 0 || semAnomalias < 0); ++r) {
            const std::string id =
                rs.valueAt(r, rs.fieldIndex("ID_REGISTRO_ABATE")).toString().toStdString();
            const bool tem =
                sql("SELECT count(*) FROM KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = " +
                    id) != "0";
            if (tem && comAnomalias < 0)
                comAnomalias = r;
            if (!tem && semAnomalias < 0)
                semAnomalias = r;
        }
        QVERIFY(comAnomalias >= 0 && semAnomalias >= 0);
        rs.moveTo(comAnomalias);
        const int linhas = d.cds_HistoricoAnomalia().recordCount();
        QVERIFY(linhas > 0);
        {
            // Both are optionals so each data row holds only the object it tests; whichever was
            // created is released at the block's close.
            std::optional<DetalheLote::LeituraSemHistorico> semHistorico;
            std::optional<DetalheLote::MarcacaoEtiquetas> marcando;
            if (!atualizar)
                semHistorico.emplace(d);
            if (marcouEtiqueta)
                marcando.emplace(d);
            rs.moveTo(semAnomalias);
            // The list still holds the first record's rows after moving to one without anomalies.
            QCOMPARE(d.cds_HistoricoAnomalia().recordCount(), linhas);
        }
        // Moving away and back after release shows reloading resumes: moving to the record without
        // anomalies now empties the list.
        rs.moveTo(comAnomalias);
        rs.moveTo(semAnomalias);
        QCOMPARE(d.cds_HistoricoAnomalia().recordCount(), 0);
    }

    // Activating the occurrences tab reads the list and the catalogue again.
    void abaOcorrenciasRecarrega() {
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, lote(1));
        DetalheLote& d = a.dados();
        const std::string id = a.janela->Dados()
                                   .cds_Brincos()
                                   .fieldByName("ID_REGISTRO_ABATE")
                                   .asString()
                                   .toStdString();
        const int antes = d.cds_OcorrenciaQualidade().recordCount();
        // Adds catalogue entry 99 and an occurrence on the current record without the window
        // knowing; the guard removes both, occurrence first.
        sql("INSERT INTO KORBE_PEC.OCORRENCIA_QUALIDADE VALUES (99, 'TESTE ABA', NULL);"
            "INSERT INTO KORBE_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE, "
            "ID_OCORRENCIA_QUALIDADE, BANDA) "
            "VALUES (" +
            id + ", 99, 'A')");
        auto restaura = qScopeGuard([&] {
            sql(QStringLiteral(
                "DELETE FROM KORBE_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_OCORRENCIA_QUALIDADE = "
                "99;"
                "DELETE FROM KORBE_PEC.OCORRENCIA_QUALIDADE WHERE ID_OCORRENCIA_QUALIDADE = 99"));
        });
        // Nothing reloads until the tab is activated.
        QCOMPARE(d.cds_OcorrenciaQualidade().recordCount(), antes);
        test::filho<QTabWidget>(a.janela, "PageControl1")
            ->setCurrentWidget(test::filho<QWidget>(a.janela, "tabOcorrencias"));
        // Activating the tab rereads the occurrence list, which now has one more row.
        QCOMPARE(d.cds_OcorrenciaQualidade().recordCount(), antes + 1);
        // The catalogue was read again too, since it now holds the new entry.
        QVERIFY(d.cds_Ocorrencia().locate("CODIGO", QStringLiteral("TESTE ABA")));
        ui::DataGrid* g = test::filho<ui::DataGrid>(a.janela, "OcorrenciaQualidadeDBTV");
        QVERIFY(d.cds_OcorrenciaQualidade().locate("ID_OCORRENCIA_QUALIDADE", 99));
        // The grid's code column shows the catalogue text for the new occurrence row.
        QCOMPARE(g->cellText(g->viewRow(d.cds_OcorrenciaQualidade().currentRow()),
                             g->viewColumnOf(test::filho<ui::GridColumn>(
                                 a.janela, "OcorrenciaQualidadeDBTVCODIGO"))),
                 QStringLiteral("TESTE ABA"));
    }

    // "&Detalhe" of the lot list opens the window on the lot list's current lot, as the
    // module-wide detail window, and releases it when it closes.
    void abreDaListaDeLotes() {
        // fabrica is given criaJanelaDetalhe for the scope of this slot.
        slaughter::TrocaFabricaJanelaDetalhe fabrica(&slaughter::criaJanelaDetalhe);
        const std::unique_ptr<slaughter::TF_ManutencaoBrincos> lotes = abreListaDeLotes();
        QVERIFY(lotes->linhaLote().recordCount() > 0);
        const QString lote = lotes->linhaLote().fieldByName("ID_LOTE_ABATE").asString();

        QString titulo, ids;
        bool referencia = false, anomalias = false;
        QPointer<QDialog> aberta;
        (*prompter)->onModal = [&](QDialog& d) {
            // onModal is called with each modal dialog. For the detail window it shows it, records
            // what the slot checks, closes it and returns its result; any other dialog is
            // rejected.
            auto* detalhe = qobject_cast<TF_ManutencaoBrincosDetalhe*>(&d);
            if (!detalhe)
                return int(QDialog::Rejected);
            aberta = &d;
            d.show();
            QCoreApplication::processEvents();
            titulo = d.windowTitle();
            ids = TstDetalhe::ids(detalhe->Dados().cds_Brincos(), "ID_REGISTRO_ABATE");
            // While open, the module-wide pointer must be this very window.
            referencia = slaughter::F_ManutencaoBrincosDetalhe == detalhe;
            anomalias = detalhe->Dados().cds_HistoricoAnomalia().isActive();
            d.close();
            return d.result();
        };
        // The hook is removed at scope exit so later slots get normal modal handling.
        auto semModal = qScopeGuard([&] { (*prompter)->onModal = nullptr; });
        // B_Altera is the lot list's "&Detalhe", opening the window on the list's current lot.
        lotes->B_Altera->click();
        QCOMPARE(titulo, QStringLiteral("Consulta de Rastreabilidade Detalhe"));
        QCOMPARE(ids, lista(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM KORBE_PEC.REGISTRO_ABATE "
                                           "WHERE ID_LOTE_ABATE = %1")
                                .arg(lote)));
        QVERIFY(!ids.isEmpty());
        QVERIFY(referencia);
        QVERIFY(anomalias);
        // The QPointer is null, so the dialog was deleted after closing, and the module-wide
        // pointer was cleared with it.
        QVERIFY(aberta.isNull());
        QVERIFY(slaughter::F_ManutencaoBrincosDetalhe == nullptr);
    }

    // A post reads the lot's row again (the lot may have been closed meanwhile); that is not a
    // search of the lot list: on a day still being slaughtered the warning of the list does not
    // come back, the header shows the lot's own sequence and rancher all along, and in a closed
    // lot the refusal is the one message.
    void releituraDoLote_data() {
        QTest::addColumn<QString>("condicao");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QVariant>("novo");
        QTest::addColumn<QStringList>("mensagens");
        // In a lot still being slaughtered a sex change posts with no message; in a closed lot a
        // destination change is refused with one message.
        QTest::newRow("lote em abate") << "L.SEQUENCIA = 11"
                                       << "SEXO" << QVariant(QStringLiteral("F")) << QStringList{};
        QTest::newRow("lote encerrado")
            << "L.DATA_ENCERRAMENTO IS NOT NULL AND L.SEQUENCIA > 2"
            << "ID_TIPIFICACAO" << QVariant(4)
            << QStringList{
                   "Atenção! Não é possível alterar o Destino em Lotes com Abate Encerrado!"};
    }
    void releituraDoLote() {
        QFETCH(QString, condicao);
        QFETCH(QString, coluna);
        QFETCH(QVariant, novo);
        QFETCH(QStringList, mensagens);
        const double idLote = lote(1, condicao);
        // The 8th record's fields are reset to known values, so after a refused change the stored
        // destination is the 3 set here.
        const QString id = registro(idLote, 8);
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_IDADE = 2, ID_ESPECIE = 1, "
                           "ID_TIPIFICACAO = 3, ID_TIPIFICACAO_B = 3, SEXO = 'M' "
                           "WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        slaughter::TrocaFabricaJanelaDetalhe fabrica(&slaughter::criaJanelaDetalhe);
        const std::unique_ptr<slaughter::TF_ManutencaoBrincos> lotes = abreListaDeLotes();
        data::RecordSet& lote = lotes->linhaLote();
        QVERIFY(lote.locate(QStringLiteral("ID_LOTE_ABATE"), idLote));
        // The lot is not the list's first, so a reread that jumped back to the first row would
        // change the header.
        QVERIFY(lote.currentRow() > 0); // another lot comes first in the list
        // The header as the list shows it, "sequence|rancher", before the detail window opens.
        const QString cabecalho = lote.fieldByName(QStringLiteral("SEQUENCIA")).asString() + '|' +
                                  lote.fieldByName(QStringLiteral("PECUARISTA")).asString();
        (*prompter)->clear();

        QStringList vistos, ditas;
        (*prompter)->onModal = [&](QDialog& d) {
            auto* detalhe = qobject_cast<TF_ManutencaoBrincosDetalhe*>(&d);
            if (!detalhe)
                return int(QDialog::Rejected);
            d.show();
            QCoreApplication::processEvents();
            // The header as the user sees it whenever the lot list tells its views of a change.
            auto anota = [&vistos, detalhe] {
                vistos << test::filho<QLabel>(detalhe, "DBTextSequencia")->text() + '|' +
                              test::filho<QLabel>(detalhe, "DBTextPecuarista")->text();
            };
            connect(&lote, &data::RecordSet::resetDone, &d, anota);
            connect(&lote, &data::RecordSet::currentRowChanged, &d, anota);
            data::RecordSet& rs = detalhe->Dados().cds_Brincos();
            // Finds the prepared record and posts the change. post runs through ui::guarded, and
            // the prompts are gathered from the prompter right after it.
            if (rs.locate(QStringLiteral("ID_REGISTRO_ABATE"), id.toDouble())) {
                rs.setFieldValue(coluna, novo);
                ui::guarded([&rs] { rs.post(); });
            }
            ditas = (*prompter)->texts();
            // A refused post leaves the record in edit; cancelling it keeps the close from asking.
            if (rs.isEditing())
                rs.cancel();
            d.close();
            return d.result();
        };
        auto semModal = qScopeGuard([&] { (*prompter)->onModal = nullptr; });
        lotes->B_Altera->click();

        // The only message is the closed-lot refusal, if any; the list's search warning does not
        // come back.
        QCOMPARE(ditas, mensagens);
        // The header must have been seen at least once, and always as the lot's own.
        QVERIFY(!vistos.isEmpty());
        for (const QString& visto : std::as_const(vistos))
            QCOMPARE(visto, cabecalho);
        // The stored value: the new one when the post went through, otherwise the 3 set above.
        QCOMPARE(valor(QStringLiteral("SELECT %2 FROM KORBE_PEC.REGISTRO_ABATE "
                                      "WHERE ID_REGISTRO_ABATE = %1")
                           .arg(id, coluna)),
                 mensagens.isEmpty() ? novo.toString() : QStringLiteral("3"));
    }

    // A picture of the window on a lot with anomalies and occurrences.
    void captura() {
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, lote(1));
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        // Stops at the first record with more than one anomaly so the picture shows a list; if
        // there is none, the last record stays current.
        for (int r = 0; r < rs.recordCount(); ++r) {
            rs.moveTo(r);
            if (a.dados().cds_HistoricoAnomalia().recordCount() > 1)
                break;
        }
        // Lets the grid and lists repaint before the grab.
        QCoreApplication::processEvents();
        const QImage img = a.janela->grab().toImage();
        QCOMPARE(img.width(), a.janela->width());
        // Saved in the working directory, and the path is printed.
        const QString caminho = QDir::current().filePath(QStringLiteral("tst_detalhe.png"));
        QVERIFY(img.save(caminho));
        qInfo("screenshot: %s", qPrintable(caminho));
    }
};

QTEST_MAIN(TstDetalhe)
#include "tst_detalhe.moc"
