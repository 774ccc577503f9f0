// Adding, saving and removing anomalies on a slaughter record against the demo database: the
// new row, the checks with their messages, the reason lookup, what a save and a removal write,
// and what a refusal of the database or a lost connection leaves.
#include "DetalheDemo.h"

#include "anomalies/EdicaoAnomalia.h"
#include "framework/TF_PesquisaGlobal_kb.h"
#include "framework/TkbPesquisa.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/DataGrid.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using namespace korbe;
using test::Aberta;

// Each test opens the detail window on one slaughter record and then reads back both the window's
// record sets and the database. Tests on the same lot pass different numbers to registro, so each
// works on its own record. For lote11 these are 2, 4 to 18 in verificacoes, 20 to 23, 25 to 29, 31
// to 38, 40 and 41. For lote7 they are 1 to 8, 11 to 14 and 20.
class TstEdicaoAnomalia : public QObject, private test::DetalheDemo {
    Q_OBJECT

    // The record's anomalies as "REASON POINT BAND MANUAL", ordered.
    QString guardadas(const QString& id) {
        // Null points and bands come out as "-". MANUAL is the fourth field: rows placed by
        // poeAnomalias show 0 and rows saved through the window show 1. With no rows the COALESCE
        // gives an empty string. For example, a preloaded FIN A row plus a saved FIN B row give
        // "HEMATOMA FIN A 0,HEMATOMA FIN B 1".
        return valor(
            QStringLiteral(
                "SELECT COALESCE(string_agg(MOTIVO_DESCLASSIFICACAO || ' ' || "
                "COALESCE(PONTO_CONTROLE, '-') || ' ' || COALESCE(BANDA, '-') || ' ' || "
                "MANUAL, ',' ORDER BY MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE, BANDA), '') "
                "FROM KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
    }
    // Opens as the "supervisor" user. recusaPeloDireitoDoUsuario calls the base directly to open
    // as "restrito".
    Aberta abreEm(int empresa, double idLote, const QString& id) {
        return DetalheDemo::abreEm(QStringLiteral("supervisor"), empresa, idLote, id);
    }
    // Adds a row as the user does and fills it.
    static void novaLinha(Aberta& a, const QString& ponto, const QString& banda,
                          const QString& motivo) {
        // Presses the same button the user does. If the click leaves the anomaly list outside
        // Insert (a No to the several-records question), nothing is filled.
        test::filho<QToolButton>(a.janela, "b_adicionaAnomalia")->click();
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        if (rs.state() != data::RecordState::Insert)
            return;
        // "-" stands for no control point and is written as an empty text. This is how the "sem
        // ponto" rows reach the control-point check.
        rs.fieldByName("PONTO_CONTROLE")
            .setAsString(ponto == QLatin1String("-") ? QString() : ponto);
        rs.fieldByName("BANDA").setAsString(banda);
        rs.fieldByName("MOTIVO_DESCLASSIFICACAO").setAsString(motivo);
    }
    // The lot with sequence 11 of company 1. Most tests put their records here.
    double lote11() { return lote(1, QStringLiteral("L.SEQUENCIA = 11")); }
    // A closed lot of company 1 that no other test of this program changes.
    double lote7() { return lote(1, QStringLiteral("L.SEQUENCIA = 7")); }

private Q_SLOTS:
    // Runs once, before the first test.
    void initTestCase() { iniciaDemo("edicao"); }
    void cleanupTestCase() { encerraDemo(); }
    // Runs before every test and data row, so each prompt comparison sees only the prompts of its
    // own run.
    void init() { (*prompter)->clear(); }

    // A new row: its id, record, manual mark and band; the last control point where the
    // company downgrades per point (a pH point brings the reason "PH"), none where it does not;
    // the record grid waits until the row is saved or cancelled.
    void linhaNova_data() {
        // The company decides whether the new row takes a control point: company 1 downgrades per
        // point, company 2 does not.
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("ultimoPonto");
        QTest::addColumn<QString>("ponto");
        QTest::addColumn<QString>("motivo");
        // Company 1 with DIF as the last point: the new row starts at DIF with no reason.
        QTest::newRow("ponto anterior") << 1 << "DIF"
                                        << "DIF"
                                        << "";
        // The pH point also fills the reason "PH" and brings its result.
        QTest::newRow("pH") << 1 << "PH"
                            << "PH"
                            << "PH";
        // Company 2 leaves the point empty even though DIF was the last one.
        QTest::newRow("sem rebaixamento") << 2 << "DIF"
                                          << ""
                                          << "";
    }
    void linhaNova() {
        QFETCH(int, empresa);
        QFETCH(QString, ultimoPonto);
        QFETCH(QString, ponto);
        QFETCH(QString, motivo);
        // Company 2 has no fixed sequence condition: lote(2) is called without one.
        const double idLote = empresa == 1 ? lote11() : lote(2);
        const QString id = registro(idLote, 2);
        Aberta a = abreEm(empresa, idLote, id);
        // Sets the last control point the data module remembers. A new row takes this point where
        // the company downgrades per point.
        a.dados().anotaPontoControle(ultimoPonto);
        // The new row's id is expected to be the sequence's current value plus one. For example, a
        // last_value of 57 expects 58. This holds only while nothing else draws from the sequence
        // between this read and the click.
        const double proximo =
            std::stod(sql(std::string("SELECT last_value FROM KORBE_PEC.SQ_HISTORICO_ANOMALIA"))) +
            1;
        test::filho<QToolButton>(a.janela, "b_adicionaAnomalia")->click();
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        QCOMPARE(rs.state(), data::RecordState::Insert);
        QCOMPARE(rs.fieldByName("ID_HISTORICO_ANOMALIA").asFloat(), proximo);
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asString(), id);
        QCOMPARE(rs.fieldByName("MANUAL").asInteger(), qint64(1));
        QCOMPARE(rs.fieldByName("BANDA").asString(), QStringLiteral("AB"));
        QCOMPARE(rs.fieldByName("PONTO_CONTROLE").asString(), ponto);
        QCOMPARE(rs.fieldByName("MOTIVO_DESCLASSIFICACAO").asString(), motivo);
        // Only the pH row carries a reason, so only that row has a result to check.
        if (!motivo.isEmpty()) // the result of "PH" at the lot's destination
            QCOMPARE(rs.fieldByName("RESULTADO_CLASSIFICACAO").asString(), QStringLiteral("DC"));
        // While a new anomaly row is open, the record grid and Panel2 are disabled. Cancelling the
        // row must enable both again.
        QVERIFY(!test::filho<QFrame>(a.janela, "cxGridGTA")->isEnabled());
        QVERIFY(!test::filho<QFrame>(a.janela, "Panel2")->isEnabled());
        rs.cancel();
        QVERIFY(test::filho<QFrame>(a.janela, "cxGridGTA")->isEnabled());
        QVERIFY(test::filho<QFrame>(a.janela, "Panel2")->isEnabled());
    }

    // With several records ticked, a new anomaly is for all of them: No adds nothing.
    void variosSelecionados() {
        // Company 1, lot 11, record 2. It is the same record as the first linhaNova row, but
        // nothing is stored here.
        Aberta a = abreEm(1, lote11(), registro(lote11(), 2));
        data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        {
            // The two ticks are posted while this guard object lives. The block ends it before the
            // add button is pressed.
            const slaughter::DetalheLote::MarcacaoEtiquetas marcando(a.dados());
            // Ticks two rows of the record list, so the add button finds more than one record
            // selected.
            for (int linha : {1, 2}) {
                rs.moveTo(linha);
                rs.setFieldValue(QStringLiteral("ETIQUETA"), 1);
                rs.post();
            }
        }
        (*prompter)->answers = {ui::Answer::No};
        // Taken before the click so the count can show that No added no row.
        const int linhas = a.dados().cds_HistoricoAnomalia().recordCount();
        test::filho<QToolButton>(a.janela, "b_adicionaAnomalia")->click();
        // The question must match this exact text.
        QCOMPARE((*prompter)->texts(),
                 QStringList{"Deseja gerar esta anomalia para todos os resgistros selecionados ?"});
        QCOMPARE(a.dados().cds_HistoricoAnomalia().state(), data::RecordState::Browse);
        QCOMPARE(a.dados().cds_HistoricoAnomalia().recordCount(), linhas);
        // After No, the several-records mode stays off and the record grid stays usable.
        QVERIFY(!a.janela->EdicaoAnomalias().vInserindoEmMultiplosRegistrosAnomalias());
        QVERIFY(test::filho<QFrame>(a.janela, "cxGridGTA")->isEnabled());

        (*prompter)->clear();
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "b_adicionaAnomalia")->click();
        // After Yes, the window is inserting for all the ticked records.
        QVERIFY(a.janela->EdicaoAnomalias().vInserindoEmMultiplosRegistrosAnomalias());
        // The open row is cancelled, so nothing is stored.
        a.dados().cds_HistoricoAnomalia().cancel();
    }

    // The checks of a new row, in their order, with their messages; an accepted row is stored.
    void verificacoes_data() {
        QTest::addColumn<int>("empresa");
        // Rows written through poeAnomalias before the window opens, each as "REASON POINT BAND".
        QTest::addColumn<QStringList>("antes");
        // Written unquoted into the UPDATE, so "NULL" sets an SQL null and "3" sets a
        // typification.
        QTest::addColumn<QString>("tipificacao");
        QTest::addColumn<QString>("ponto");
        QTest::addColumn<QString>("banda");
        QTest::addColumn<QString>("motivo");
        // "caixa" expects a system box captioned "Atenção!". "aviso" expects a plain warning.
        QTest::addColumn<QString>("mensagem"); // "kind|text", empty when accepted
        // The expected guardadas text after the save attempt. It is empty when nothing is stored.
        QTest::addColumn<QString>("guardada");
        const QStringList nada;
        // The reason is checked first: an empty reason is refused before anything else is looked
        // at.
        QTest::newRow("sem motivo") << 1 << nada << "3"
                                    << "DIF"
                                    << "A"
                                    << ""
                                    << "caixa|Informe um Motivo!"
                                    << "";
        QTest::newRow("motivo inexistente") << 1 << nada << "3"
                                            << "DIF"
                                            << "A"
                                            << "XYZ"
                                            << "caixa|Motivo não cadastrado ou inativo!"
                                            << "";
        // An inactive reason gets the same message as an unknown one.
        QTest::newRow("motivo inativo") << 1 << nada << "3"
                                        << "DIF"
                                        << "A"
                                        << "FRATURA"
                                        << "caixa|Motivo não cadastrado ou inativo!"
                                        << "";
        // CONTUSAO exists but is not offered at CAL, so it gets the not-registered message.
        QTest::newRow("invisível no ponto") << 1 << nada << "3"
                                            << "CAL"
                                            << "AB"
                                            << "CONTUSAO"
                                            << "caixa|Motivo não cadastrado ou inativo!"
                                            << "";
        // A reason already stored at CAL blocks the same reason at DIF. The stored row stays as it
        // was.
        QTest::newRow("já informado no CAL")
            << 1 << QStringList{"HEMATOMA CAL AB"} << "3"
            << "DIF"
            << "A"
            << "HEMATOMA"
            << "caixa|Este Motivo já foi Informado para esta Sequência de Abate "
            << "HEMATOMA CAL AB 0";
        // At FIN a repeated reason is refused only on the same band. The next row, on band B, is
        // accepted.
        QTest::newRow("mesma banda em FIN")
            << 1 << QStringList{"HEMATOMA FIN A"} << "3"
            << "FIN"
            << "A"
            << "HEMATOMA"
            << "caixa|Este Motivo já foi Informado para esta Sequência de Abate "
            << "HEMATOMA FIN A 0";
        QTest::newRow("outra banda em FIN") << 1 << QStringList{"HEMATOMA FIN A"} << "3"
                                            << "FIN"
                                            << "B"
                                            << "HEMATOMA"
                                            << ""
                                            << "HEMATOMA FIN A 0,HEMATOMA FIN B 1";
        // Trailing spaces and odd spacing in these texts are part of the compared message.
        QTest::newRow("sem ponto") << 1 << nada << "3"
                                   << "-"
                                   << "AB"
                                   << "HEMATOMA"
                                   << "caixa|É Necessário informar o Ponto de Controle"
                                   << "";
        // MAT.FECAL has no visibility code accepted at DIF, so company 1 refuses it with the
        // visibility message.
        QTest::newRow("ATIVO vazio, rebaixamento")
            << 1 << nada << "3"
            << "DIF"
            << "A"
            << "MAT.FECAL"
            << "caixa|É Necessário informar um motivo compativel com a visibilidade do Ponto de "
               "Controle"
            << "";
        // Company 2 accepts the same reason without a point. The row is stored with band AB.
        QTest::newRow("ATIVO vazio, sem rebaixamento") << 2 << nada << "3"
                                                       << "-"
                                                       << "AB"
                                                       << "MAT.FECAL"
                                                       << ""
                                                       << "MAT.FECAL - AB 1";
        // Curral, calha and chronology accept only band AB.
        QTest::newRow("CAL banda A")
            << 1 << nada << "3"
            << "CAL"
            << "A"
            << "ABSCESSO"
            << "caixa| Para o Ponto de Controle Curral, Calha ou Cronologia, é necessário informar "
               "a banda \"AB\" - (Ambas) "
            << "";
        // At company 2, band A is stored as AB.
        QTest::newRow("banda A sem bandas") << 2 << nada << "3"
                                            << "-"
                                            << "A"
                                            << "ABSCESSO"
                                            << ""
                                            << "ABSCESSO - AB 1";
        // A condemnation cannot be added to a record that already has a typification (3). The
        // refusal is a warning, not a system box.
        QTest::newRow("condenação, registro tipificado")
            << 1 << nada << "3"
            << "FIN"
            << "A"
            << "CONDENACAO"
            << "aviso|Esta Anomalia não pode ser Inserida!  \n Altere a Tipificação"
            << "";
        // With the typification set to null, the same condemnation is stored.
        QTest::newRow("condenação, sem tipificação") << 1 << nada << "NULL"
                                                     << "FIN"
                                                     << "A"
                                                     << "CONDENACAO"
                                                     << ""
                                                     << "CONDENACAO FIN A 1";
        // An unknown band passes every check and is stored. The assertion at the end shows it is
        // not listed.
        QTest::newRow("banda digitada") << 1 << nada << "3"
                                        << "DIF"
                                        << "X"
                                        << "HEMATOMA"
                                        << ""
                                        << "HEMATOMA DIF X 1";
    }
    void verificacoes() {
        QFETCH(int, empresa);
        QFETCH(QStringList, antes);
        QFETCH(QString, tipificacao);
        QFETCH(QString, ponto);
        QFETCH(QString, banda);
        QFETCH(QString, motivo);
        QFETCH(QString, mensagem);
        QFETCH(QString, guardada);
        // Shared by every data row: the first row uses record 4 and each later row the next
        // number, so no row sees another row's anomalies.
        static int vez = 0;
        const double idLote = empresa == 1 ? lote11() : lote(2);
        const QString id = registro(idLote, 3 + ++vez);
        poeAnomalias(id, antes);
        // Sets the record's typification before the window opens, so check 5 reads the value of
        // this data row.
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_TIPIFICACAO = %2 WHERE "
                           "ID_REGISTRO_ABATE = %1")
                .arg(id, tipificacao));
        Aberta a = abreEm(empresa, idLote, id);
        novaLinha(a, ponto, banda, motivo);
        // SpeedButton1 is the save. Whether the row is accepted or refused, the list must be back
        // in Browse.
        test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QVERIFY(test::filho<QFrame>(a.janela, "cxGridGTA")->isEnabled());
        if (mensagem.isEmpty()) {
            // On failure, the unexpected prompt texts are printed.
            QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
        } else {
            QCOMPARE((*prompter)->records.size(), 1);
            const auto& r = (*prompter)->records.first();
            // The text after the first bar. For example, "caixa|Informe um Motivo!" expects
            // "Informe um Motivo!".
            QCOMPARE(r.text, mensagem.section('|', 1));
            if (mensagem.startsWith(QLatin1String("caixa"))) {
                QCOMPARE(r.kind, ui::PromptKind::SystemBox);
                QCOMPARE(r.caption, QStringLiteral("Atenção!"));
            } else {
                QCOMPARE(r.kind, ui::PromptKind::Warning);
            }
        }
        // An accepted row is stored beside the preloaded ones. A refused row leaves only the
        // preloaded rows.
        QCOMPARE(guardadas(id), guardada);
        // A band outside A, B and AB is stored but not listed.
        if (banda == QLatin1String("X"))
            QCOMPARE(rs.recordCount(), 0);
    }

    // Check 7 (company downgrading per control point): the reason's visibility code must be
    // "A" or "P" at the pen (CUR) and "A" or "B" at any other point; a reason visible at every
    // point by its flags passes check 4, so only the code decides.
    void visibilidade_data() {
        // Written raw into the INSERT: "'A'" is a quoted code and "NULL" is no code.
        QTest::addColumn<QString>("visibilidade"); // NULL for none
        QTest::addColumn<QString>("ponto");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("A no curral") << "'A'"
                                     << "CUR" << true;
        QTest::newRow("A na DIF") << "'A'"
                                  << "DIF" << true;
        QTest::newRow("P no curral") << "'P'"
                                     << "CUR" << true;
        QTest::newRow("P na calha") << "'P'"
                                    << "CAL" << false;
        QTest::newRow("P na classificação final") << "'P'"
                                                  << "FIN" << false;
        QTest::newRow("B no curral") << "'B'"
                                     << "CUR" << false;
        QTest::newRow("B na câmara") << "'B'"
                                     << "CAM" << true;
        // A reason with no code is refused even at DIF.
        QTest::newRow("sem código") << "NULL"
                                    << "DIF" << false;
    }
    void visibilidade() {
        QFETCH(QString, visibilidade);
        QFETCH(QString, ponto);
        QFETCH(bool, aceito);
        static int vez = 0;
        // Records 1 to 8 of lot 7, one per data row.
        const QString id = registro(lote7(), ++vez);
        poeAnomalias(id, {});
        // The upsert lets each data row reuse the reason VISIVEL, making it active and setting the
        // code for that row.
        sql(QStringLiteral(
                "INSERT INTO KORBE_PEC.MOTIVO_DESCLASSIFICACAO (SIGLA, DESCRICAO, ATIVO, "
                "VISIB_CURRAL, VISIB_CALHA, VISIB_CRONOLOGIA, VISIB_DIF, "
                "VISIB_CLASSFINAL, VISIB_PH, VISIB_CAMARA, VISIBILIDADE) VALUES "
                "('VISIVEL', 'Visível em todo ponto', 1, 1, 1, 1, 1, 1, 1, 1, %1) "
                "ON CONFLICT (SIGLA) DO UPDATE SET ATIVO = 1, VISIBILIDADE = EXCLUDED.VISIBILIDADE")
                .arg(visibilidade));
        // Inactive again afterwards: the other tests' lists of reasons stay as the demo has them.
        auto inativa = qScopeGuard([this] {
            // A failing QCOMPARE returns from the test early. The guard still runs then, so
            // VISIVEL never stays active for the tests that follow.
            sql(std::string(
                "UPDATE KORBE_PEC.MOTIVO_DESCLASSIFICACAO SET ATIVO = 0 WHERE SIGLA = 'VISIVEL'"));
        });
        // CUR and CAL accept only AB ("CAL banda A"), so any refusal can come only from the
        // visibility code.
        const QString banda = ponto == QLatin1String("CUR") || ponto == QLatin1String("CAL")
                                  ? QStringLiteral("AB")
                                  : QStringLiteral("A");
        Aberta a = abreEm(1, lote7(), id);
        novaLinha(a, ponto, banda, QStringLiteral("VISIVEL"));
        test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        QCOMPARE(a.dados().cds_HistoricoAnomalia().state(), data::RecordState::Browse);
        if (aceito) {
            QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
            // For example, "B na câmara" expects "VISIVEL CAM A 1".
            QCOMPARE(guardadas(id), QStringLiteral("VISIVEL %1 %2 1").arg(ponto, banda));
            return;
        }
        QCOMPARE((*prompter)->texts(),
                 QStringList{QStringLiteral("É Necessário informar um motivo compativel com a "
                                            "visibilidade do Ponto de Controle")});
        QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::SystemBox);
        QCOMPARE((*prompter)->records.first().caption, QStringLiteral("Atenção!"));
        // A refused row stores nothing.
        QCOMPARE(guardadas(id), QString());
    }

    // Check 9: only a company that does not classify per band (0, or no value) stores every
    // anomaly on both bands; any other value keeps the row's band.
    void bandaPelaClassificacaoPorBanda_data() {
        // Written raw into the UPDATE, so "NULL" stores no value.
        QTest::addColumn<QString>("porBanda");
        QTest::addColumn<QString>("guardada");
        QTest::newRow("1") << "1"
                           << "HEMATOMA DIF A 1";
        QTest::newRow("0") << "0"
                           << "HEMATOMA DIF AB 1";
        QTest::newRow("vazio") << "NULL"
                               << "HEMATOMA DIF AB 1";
        QTest::newRow("2") << "2"
                           << "HEMATOMA DIF A 1";
    }
    void bandaPelaClassificacaoPorBanda() {
        QFETCH(QString, porBanda);
        QFETCH(QString, guardada);
        static int vez = 0;
        // Records 11 to 14 of lot 7, clear of visibilidade's 1 to 8.
        const QString id = registro(lote7(), 10 + ++vez);
        poeAnomalias(id, {});
        sql(QStringLiteral("UPDATE KORBE_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = %1 "
                           "WHERE CODIGO_EMPRESA = 1")
                .arg(porBanda));
        // Puts back 1 even after an early return. With 1, company 1 keeps the row's band, which
        // the FIN rows of verificacoes need.
        auto restaura = qScopeGuard([this] {
            sql(std::string("UPDATE KORBE_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = 1 "
                            "WHERE CODIGO_EMPRESA = 1"));
        });
        Aberta a = abreEm(1, lote7(), id);
        novaLinha(a, QStringLiteral("DIF"), QStringLiteral("A"), QStringLiteral("HEMATOMA"));
        test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
        // With 1 or 2 the band A is kept. With 0 or null it becomes AB.
        QCOMPARE(guardadas(id), guardada);
    }

    // The band cell takes no more than the column's two characters: a longer text typed there
    // is cut as it is typed, and the row is stored, not lost at the save.
    void bandaDigitadaNaGrade() {
        const QString id = registro(lote7(), 20);
        poeAnomalias(id, {});
        Aberta a = abreEm(1, lote7(), id);
        novaLinha(a, QStringLiteral("DIF"), QStringLiteral("AB"), QStringLiteral("HEMATOMA"));
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        QCOMPARE(rs.state(), data::RecordState::Insert);
        // The band cell of the current row, found through the grdBanda column wherever the view
        // has placed it.
        ui::DataGrid& g = *test::filho<ui::DataGrid>(a.janela, "cxGrid1DBTableView1");
        const QModelIndex celula =
            g.model()->index(g.viewRow(rs.currentRow()),
                             g.viewColumnOf(test::filho<ui::GridColumn>(a.janela, "grdBanda")));
        g.setCurrentIndex(celula);
        g.edit(celula);
        // The band editor is an editable combo box. Its line edit receives the keys.
        auto* editor = g.viewport()->findChild<QComboBox*>();
        QVERIFY(editor && editor->lineEdit());
        editor->lineEdit()->selectAll();
        // Three characters over a selected text. Only two fit.
        QTest::keyClicks(editor->lineEdit(), QStringLiteral("XYZ"));
        g.closeCellEditor();
        // The cut happens while typing, before the save: "XYZ" becomes "XY".
        QCOMPARE(rs.fieldByName("BANDA").asString(), QStringLiteral("XY"));
        test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
        // The cut band is outside A, B and AB, yet it is stored like the "banda digitada" row.
        QCOMPARE(guardadas(id), QStringLiteral("HEMATOMA DIF XY 1"));
    }

    // A stored row cannot be changed: the two-line warning, and the row as it was.
    void linhaExistente() {
        const QString id = registro(lote11(), 20);
        poeAnomalias(id, {QStringLiteral("HEMATOMA DIF A")});
        Aberta a = abreEm(1, lote11(), id);
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        // Edits a stored row directly, as the grid would, to reach the save's refusal of changed
        // rows.
        rs.edit();
        rs.fieldByName("MOTIVO_DESCLASSIFICACAO").setAsString(QStringLiteral("CONTUSAO"));
        test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        // The exact two-line text, shown as a warning.
        QCOMPARE((*prompter)->texts(),
                 QStringList{"Opreração não Permitida!\nExclua a Anomalia e Insira Novamente ."});
        QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::Warning);
        // The window puts the stored reason back into the row. The database keeps the preloaded
        // row with MANUAL 0.
        QCOMPARE(rs.fieldByName("MOTIVO_DESCLASSIFICACAO").asString(), QStringLiteral("HEMATOMA"));
        QCOMPARE(guardadas(id), QStringLiteral("HEMATOMA DIF A 0"));
    }

    // A saved row: stored with its result, the record's main reason written, and for a pen
    // anomaly the animal-level entry of the record's document.
    void gravacao() {
        const QString id = registro(lote11(), 21);
        poeAnomalias(id, {});
        // Read before the save so the record's day entry can be found afterwards.
        const QString idDia =
            valor(QStringLiteral(
                      "SELECT ID_DIA FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                      .arg(id));
        Aberta a = abreEm(1, lote11(), id);
        // A pen anomaly on both bands. The reason GTA gives result EX.
        novaLinha(a, QStringLiteral("CUR"), QStringLiteral("AB"), QStringLiteral("GTA"));
        test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
        // The saved row carries its result and the manual mark.
        QCOMPARE(valor(QStringLiteral("SELECT RESULTADO_CLASSIFICACAO || ' ' || MANUAL FROM "
                                      "KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1")
                           .arg(id)),
                 QStringLiteral("EX 1"));
        // The save also writes the record's main reason.
        QCOMPARE(
            valor(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO FROM KORBE_PEC.REGISTRO_ABATE "
                                 "WHERE ID_REGISTRO_ABATE = %1")
                      .arg(id)),
            QStringLiteral("GTA"));
        // A pen anomaly adds an entry for the record's day with the same reason and result.
        QCOMPARE(
            valor(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO || ' ' || "
                                 "RESULTADO_CLASSIFICACAO FROM KORBE_PEC.HISTORICO_ANOMALIA_DIA "
                                 "WHERE ID_DIA = %1")
                      .arg(idDia)),
            QStringLiteral("GTA EX"));
        // The list now holds the saved row.
        QCOMPARE(a.dados().cds_HistoricoAnomalia().recordCount(), 1);
    }

    // A reason typed in the cell and not left is part of the save: the save button (which takes
    // no focus) stores the open editor first. Esc in the editor leaves the cell as it was; Esc
    // in the grid then drops the new row and gives the record grid back.
    void motivoDigitado_data() {
        QTest::addColumn<bool>("grava");
        QTest::newRow("gravar com a célula aberta") << true;
        QTest::newRow("Esc desiste da linha") << false;
    }
    void motivoDigitado() {
        QFETCH(bool, grava);
        // Records 40 and 41, one per data row.
        const QString id = registro(lote11(), grava ? 40 : 41);
        poeAnomalias(id, {});
        Aberta a = abreEm(1, lote11(), id);
        // The row starts with no reason, so only the typed text can fill it.
        novaLinha(a, QStringLiteral("CUR"), QStringLiteral("AB"), QString());
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        QCOMPARE(rs.state(), data::RecordState::Insert);
        ui::DataGrid& g = *test::filho<ui::DataGrid>(a.janela, "cxGrid1DBTableView1");
        // Column1 is the reason column.
        const QModelIndex celula = g.model()->index(
            g.viewRow(rs.currentRow()),
            g.viewColumnOf(test::filho<ui::GridColumn>(a.janela, "cxGrid1DBTableView1Column1")));
        // The grid and then the editor take the focus, so the typed keys reach the editor.
        g.setFocus();
        g.setCurrentIndex(celula);
        g.edit(celula);
        auto* editor = g.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("gta"));
        // Lower case typed shows as upper case in the editor.
        QCOMPARE(editor->text(), QStringLiteral("GTA"));

        if (grava) {
            // A real mouse click, not click(). This goes through the button that takes no focus,
            // so the editor is still open when the save runs.
            QTest::mouseClick(test::filho<QToolButton>(a.janela, "SpeedButton1"), Qt::LeftButton);
            QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
            // The typed reason was stored even though the cell was never left.
            QCOMPARE(guardadas(id), QStringLiteral("GTA CUR AB 1"));
            QCOMPARE(rs.state(), data::RecordState::Browse);
            return;
        }
        // The first Esc only undoes the cell: the reason is empty again and the row is still being
        // inserted.
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(rs.fieldByName("MOTIVO_DESCLASSIFICACAO").asString(), QString());
        QCOMPARE(rs.state(), data::RecordState::Insert);
        // The second Esc, on the grid, cancels the row itself. Nothing is stored and no prompt is
        // shown.
        QTest::keyClick(&g, Qt::Key_Escape);
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QCOMPARE(rs.recordCount(), 0);
        QVERIFY(test::filho<QFrame>(a.janela, "cxGridGTA")->isEnabled());
        QVERIFY(test::filho<QFrame>(a.janela, "Panel2")->isEnabled());
        QVERIFY((*prompter)->records.isEmpty());
        QCOMPARE(guardadas(id), QString());
    }

    // The reason lookup: a control point first (with downgrade per point), the reasons visible
    // there, the chosen code into the row with its result; closing without a choice puts the
    // previous code again.
    void pesquisaMotivo() {
        const QString id = registro(lote11(), 22);
        poeAnomalias(id, {});
        Aberta a = abreEm(1, lote11(), id);
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        // A new row with no point and no reason.
        novaLinha(a, QStringLiteral("-"), QStringLiteral("AB"), QString());
        // Without a point the lookup warns and opens no window (modalCount 0).
        a.janela->EdicaoAnomalias().cxGrid1DBTableView1Column1PropertiesButtonClick();
        QCOMPARE((*prompter)->texts(), QStringList{"É Necessário informar o ponto de controle!"});
        QCOMPARE((*prompter)->modalCount, 0);

        rs.fieldByName("PONTO_CONTROLE").setAsString(QStringLiteral("DIF"));
        rs.fieldByName("BANDA").setAsString(QStringLiteral("A"));
        QStringList oferecidos;
        bool edit1Habilitado = false;
        (*prompter)->onModal = [&](QDialog& w) {
            auto& d = static_cast<framework::TF_PesquisaGlobal_kb&>(w);
            // Edit1 is enabled while the lookup is open. After it closes, Edit1 is disabled again.
            edit1Habilitado = test::filho<QLineEdit>(a.janela, "Edit1")->isEnabled();
            QAbstractItemModel* m = d.cxGrid1DBTableView1->model();
            for (int r = 0; r < m->rowCount(); ++r)
                oferecidos << m->index(r, 0).data().toString();
            const int linha = int(oferecidos.indexOf(QStringLiteral("MAT.FECAL")));
            d.cxGrid1DBTableView1->setCurrentIndex(m->index(linha, 0));
            d.B_OK->click();
            return int(QDialog::Accepted);
        };
        a.janela->EdicaoAnomalias().cxGrid1DBTableView1Column1PropertiesButtonClick();
        (*prompter)->onModal = nullptr;
        QVERIFY(edit1Habilitado);
        QVERIFY(!test::filho<QLineEdit>(a.janela, "Edit1")->isEnabled());
        // Sorted because the order the lookup lists is not what is checked.
        oferecidos.sort();
        // Active reasons visible at DIF; an empty ATIVO counts as active.
        QCOMPARE(oferecidos,
                 QStringList({"ABSCESSO", "CONTUSAO", "HEMATOMA", "LESAO VACINAL", "MAT.FECAL"}));
        QCOMPARE(rs.fieldByName("MOTIVO_DESCLASSIFICACAO").asString(), QStringLiteral("MAT.FECAL"));
        // The choice also brings the reason's result.
        QCOMPARE(rs.fieldByName("RESULTADO_CLASSIFICACAO").asString(), QStringLiteral("DC"));
        QCOMPARE(test::filho<QLineEdit>(a.janela, "Edit1")->text(), QStringLiteral("MAT.FECAL"));

        // Cancelled: the previous code comes back into the row.
        rs.fieldByName("MOTIVO_DESCLASSIFICACAO").setAsString(QStringLiteral("HEMATOMA"));
        a.janela->EdicaoAnomalias().cxGrid1DBTableView1Column1PropertiesButtonClick();
        QCOMPARE(rs.fieldByName("MOTIVO_DESCLASSIFICACAO").asString(), QStringLiteral("MAT.FECAL"));
        rs.cancel();
    }

    // Choosing the pH control point brings the reason "PH".
    void pontoPH() {
        // Record 23 of lot 11.
        Aberta a = abreEm(1, lote11(), registro(lote11(), 23));
        novaLinha(a, QStringLiteral("DIF"), QStringLiteral("AB"), QString());
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        // The field is set first, then the point's validation runs with lower-case text as the
        // editor would give it.
        rs.fieldByName("PONTO_CONTROLE").setAsString(QStringLiteral("PH"));
        a.janela->EdicaoAnomalias().cxGrid1DBTableView1PontoControlePropertiesValidate(
            QStringLiteral("pH"));
        // The validation fills the reason "PH" and keeps the point in upper case.
        QCOMPARE(rs.fieldByName("MOTIVO_DESCLASSIFICACAO").asString(), QStringLiteral("PH"));
        QCOMPARE(rs.fieldByName("PONTO_CONTROLE").asString(), QStringLiteral("PH"));
        rs.cancel();
    }

    // Removing one anomaly: asked first; a pen, calha or chronology anomaly goes from every band
    // with band use on, without the row checks; a pH anomaly reclassifies its side; a reason of
    // the typification or of the lot's GTA stays, and then nothing at all changes.
    void exclusao_data() {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QStringList>("antes");
        // Passed to moveTo before the removal, so the row removed is the one at this position of
        // the list.
        QTest::addColumn<int>("linha"); // the row removed, in list order
        QTest::addColumn<QString>("depois");
        QTest::addColumn<QString>("mensagem");
        // Only the DIF row goes. The FIN row of another band stays.
        QTest::newRow("DIF") << 1 << QStringList{"HEMATOMA DIF A", "HEMATOMA FIN B"} << 0
                             << "HEMATOMA FIN B 0"
                             << "";
        // Removing the chronology row also takes the FIN B row of the same reason, so nothing is
        // left.
        QTest::newRow("CRO, todas as bandas")
            << 1 << QStringList{"CONDENACAO CRO AB", "CONDENACAO FIN B"} << 0 << ""
            << "";
        // After the removal the list still shows PH PH B 0, and no message is shown. The record's
        // side B pH is 6.4, set below.
        QTest::newRow("PH banda B") << 1 << QStringList{"PH PH B"} << 0 << "PH PH B 0"
                                    << "";
        // With the typification 6 set below, a condemnation is refused. The day's document is
        // unchanged.
        QTest::newRow("tipificação")
            << 1 << QStringList{"CONDENACAO FIN AB"} << 0 << "CONDENACAO FIN AB 0"
            << "Esta Anomalia não pode ser Excluida!  \n Altere a Tipificação";
        // Company 2: the GTA row inserted below ties the pen anomaly to the lot's GTA, so it
        // cannot be removed.
        QTest::newRow("GTA do lote")
            << 2 << QStringList{"GTA CUR AB"} << 0 << "GTA CUR AB 0"
            << "Esta Anomalia não pode ser Excluida, pois foi desclassificada o lote na GTA!  \n "
               "Altere a GTA.";
    }
    void exclusao() {
        QFETCH(int, empresa);
        QFETCH(QStringList, antes);
        QFETCH(int, linha);
        QFETCH(QString, depois);
        QFETCH(QString, mensagem);
        static int vez = 0;
        const double idLote = empresa == 1 ? lote11() : lote(2);
        // Records 25 to 29 of lot 11, one per data row.
        const QString id = registro(idLote, 24 + ++vez);
        poeAnomalias(id, antes);
        // The record is typified as condemned; its side B measured above the pH limit.
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_TIPIFICACAO = 6, PH_BANDA_B = "
                           "6.4 WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        // The day's document of the record: its downgrade flag, its reason or "-", and the count
        // of its day entries. A refused removal must leave all three as they were.
        const QString documento = QStringLiteral(
            "SELECT D.DESCLASSIFICADO || ' ' || COALESCE(D.MOTIVO_DESCLASSIFICACAO, '-') || ' ' "
            "|| (SELECT count(*) FROM KORBE_PEC.HISTORICO_ANOMALIA_DIA H WHERE H.ID_DIA = "
            "D.ID_DIA) FROM KORBE_PEC.DIA D JOIN KORBE_PEC.REGISTRO_ABATE R USING (ID_DIA) WHERE "
            "R.ID_REGISTRO_ABATE = %1");
        // Only the GTA row needs a GTA history row and a day entry. Both are written by the server
        // procedure.
        if (empresa == 2) {
            // The lot's GTA was found irregular; the document carries the pen anomaly.
            sql(QStringLiteral(
                    "INSERT INTO KORBE_PEC.HISTORICO_ANOMALIA_GTA (ID_GTA, "
                    "MOTIVO_DESCLASSIFICACAO, "
                    "RESULTADO_CLASSIFICACAO) SELECT D.ID_GTA, 'GTA', 'DC' FROM KORBE_PEC.DIA D "
                    "JOIN KORBE_PEC.REGISTRO_ABATE R USING (ID_DIA) WHERE R.ID_REGISTRO_ABATE = %1;"
                    "CALL PKG_HISTORICO_ANOMALIA.INSERE_ANOMALIA_DIA(%2, 'GTA', 'DC')")
                    .arg(id, valor(QStringLiteral("SELECT ID_DIA FROM KORBE_PEC.REGISTRO_ABATE "
                                                  "WHERE ID_REGISTRO_ABATE = %1")
                                       .arg(id))));
        }
        // Read after the setup and before the window opens, so only the window's removal can
        // change it.
        const QString documentoAntes = valor(documento.arg(id));
        Aberta a = abreEm(empresa, idLote, id);
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        // Makes the chosen row current, so the button removes that one.
        rs.moveTo(linha);
        (*prompter)->answers = {ui::Answer::Yes};
        // A refusal shows its message after the question.
        test::filho<QToolButton>(a.janela, "b_excluiAnomalia")->click();
        QStringList esperado{"Deseja excluir esta Anomalia?"};
        if (!mensagem.isEmpty())
            esperado << mensagem;
        QCOMPARE((*prompter)->texts(), esperado);
        QCOMPARE(guardadas(id), depois);
        // Every confirmed removal, refused or not, ends with no remembered record (0).
        QCOMPARE(a.dados().id_registro_abate(), 0.0);
        if (!mensagem.isEmpty())
            QCOMPARE(valor(documento.arg(id)), documentoAntes);
    }

    // No to the question removes nothing and forgets the remembered record.
    void exclusaoNaoConfirmada() {
        const QString id = registro(lote11(), 31);
        poeAnomalias(id, {QStringLiteral("HEMATOMA DIF A")});
        Aberta a = abreEm(1, lote11(), id);
        // A remembered id is planted so the No path can be shown to reset it.
        a.dados().lembraRegistro(123);
        (*prompter)->answers = {ui::Answer::No};
        test::filho<QToolButton>(a.janela, "b_excluiAnomalia")->click();
        // The row is still stored after No.
        QCOMPARE(guardadas(id), QStringLiteral("HEMATOMA DIF A 0"));
        QCOMPARE(a.dados().id_registro_abate(), 0.0);
    }

    // Removing a pH or chamber anomaly reclassifies the record's pH: No to the question calls
    // nothing; a reclassification the server refuses takes the whole removal back, with the
    // server's message, and the list shows what is stored.
    void reclassificacaoPh_data() {
        QTest::addColumn<QString>("anomalia");
        QTest::addColumn<bool>("confirma");
        QTest::newRow("PH, Não") << "PH PH B" << false;
        QTest::newRow("PH, recusada") << "PH PH B" << true;
        QTest::newRow("CAM, Não") << "HEMATOMA CAM A" << false;
        QTest::newRow("CAM, recusada") << "HEMATOMA CAM A" << true;
    }
    void reclassificacaoPh() {
        QFETCH(QString, anomalia);
        QFETCH(bool, confirma);
        static int vez = 0;
        // Post-increment, so the four data rows use records 35 to 38.
        const QString id = registro(lote11(), 35 + vez++);
        poeAnomalias(id, {anomalia});
        // The server's pH reclassification of this record fails.
        sql(QStringLiteral(R"(
ALTER FUNCTION KORBE_PEC.APLICA_PH(numeric, numeric) RENAME TO APLICA_PH_TESTE;
CREATE FUNCTION KORBE_PEC.APLICA_PH(p_id numeric, p_lado numeric) RETURNS void LANGUAGE plpgsql
AS $$ BEGIN
    IF p_id = %1 THEN RAISE EXCEPTION 'reclassificação recusada pelo teste'; END IF;
    PERFORM KORBE_PEC.APLICA_PH_TESTE(p_id, p_lado);
END $$;)")
                .arg(id));
        // Always restores the original name. A wrapper left behind would make the next rename to
        // APLICA_PH_TESTE fail because that name would already exist.
        auto restaura = qScopeGuard([&] {
            sql(std::string("DROP FUNCTION KORBE_PEC.APLICA_PH(numeric, numeric);"
                            "ALTER FUNCTION KORBE_PEC.APLICA_PH_TESTE(numeric, numeric) "
                            "RENAME TO APLICA_PH"));
        });
        // The record's state before the window opens, compared after the removal.
        const QString antes = retrato(id);
        Aberta a = abreEm(1, lote11(), id);
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        (*prompter)->answers = {confirma ? ui::Answer::Yes : ui::Answer::No};
        test::filho<QToolButton>(a.janela, "b_excluiAnomalia")->click();
        QStringList esperado{"Deseja excluir esta Anomalia?"};
        // A confirmed removal gets the server's message as a second prompt, of kind Error.
        if (confirma)
            esperado << "reclassificação recusada pelo teste";
        QCOMPARE((*prompter)->texts(), esperado);
        if (confirma)
            QCOMPARE((*prompter)->records.last().kind, ui::PromptKind::Error);
        // A refused reclassification takes the removal back with it, so the record is exactly as
        // before.
        QCOMPARE(retrato(id), antes);
        // The list is read again and shows the stored row, in Browse, with the record grid
        // enabled.
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QVERIFY(test::filho<QFrame>(a.janela, "cxGridGTA")->isEnabled());
    }

    // A row the database refuses: its message, nothing after it done, the list as stored.
    void recusaDoBanco_data() {
        QTest::addColumn<bool>("exclusao");
        QTest::newRow("gravação") << false;
        QTest::newRow("exclusão") << true;
    }
    void recusaDoBanco() {
        QFETCH(bool, exclusao);
        // Records 32 and 33, so a trigger on one does not touch the other.
        const QString id = registro(lote11(), exclusao ? 33 : 32);
        poeAnomalias(id, exclusao ? QStringList{"HEMATOMA DIF A"} : QStringList{});
        // The trigger fires before an INSERT (NEW row) or a DELETE (OLD row) of this record only,
        // so the demo's other records save normally.
        sql(QStringLiteral(R"(
CREATE FUNCTION KORBE_PEC.TESTE_RECUSA() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN RAISE EXCEPTION 'anomalia recusada pelo teste'; END $$;
CREATE TRIGGER TESTE_RECUSA BEFORE %1 ON KORBE_PEC.HISTORICO_ANOMALIA
   FOR EACH ROW WHEN (%2.ID_REGISTRO_ABATE = %3) EXECUTE FUNCTION KORBE_PEC.TESTE_RECUSA();)")
                .arg(exclusao ? QStringLiteral("DELETE") : QStringLiteral("INSERT"),
                     exclusao ? QStringLiteral("OLD") : QStringLiteral("NEW"), id));
        auto restaura = qScopeGuard([&] {
            sql(std::string("DROP TRIGGER TESTE_RECUSA ON KORBE_PEC.HISTORICO_ANOMALIA;"
                            "DROP FUNCTION KORBE_PEC.TESTE_RECUSA()"));
        });
        // A main reason set beforehand. If the save or removal went on after the refused row, it
        // could rewrite this value.
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET MOTIVO_DESCLASSIFICACAO = 'GTA' "
                           "WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        // Still GTA at the end: nothing after the refused row was written.
        Aberta a = abreEm(1, lote11(), id);
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        if (exclusao) {
            (*prompter)->answers = {ui::Answer::Yes};
            test::filho<QToolButton>(a.janela, "b_excluiAnomalia")->click();
        } else {
            novaLinha(a, QStringLiteral("DIF"), QStringLiteral("A"), QStringLiteral("HEMATOMA"));
            test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        }
        // The trigger's text reaches the user unchanged, as an Error.
        QCOMPARE((*prompter)->records.last().kind, ui::PromptKind::Error);
        QCOMPARE((*prompter)->records.last().text, QStringLiteral("anomalia recusada pelo teste"));
        QCOMPARE(guardadas(id), exclusao ? QStringLiteral("HEMATOMA DIF A 0") : QString());
        // The list matches what is stored: the old row on removal, no row on save.
        QCOMPARE(rs.recordCount(), exclusao ? 1 : 0);
        QCOMPARE(
            valor(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO FROM KORBE_PEC.REGISTRO_ABATE "
                                 "WHERE ID_REGISTRO_ABATE = %1")
                      .arg(id)),
            QStringLiteral("GTA"));
        QVERIFY(test::filho<QFrame>(a.janela, "cxGridGTA")->isEnabled());
    }

    // A row the user's rights forbid (RESTRITO may neither insert nor delete): the server's
    // refusal is shown in its words and the record stays as stored.
    void recusaPeloDireitoDoUsuario_data() {
        QTest::addColumn<bool>("exclusao");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("gravação") << false << "Usuário RESTRITO sem permissão para incluir";
        QTest::newRow("exclusão") << true << "Usuário RESTRITO sem permissão para excluir";
    }
    void recusaPeloDireitoDoUsuario() {
        QFETCH(bool, exclusao);
        QFETCH(QString, mensagem);
        // A lot of company 2 with sequence 2, records 3 and 4.
        const double idLote = lote(2, QStringLiteral("L.SEQUENCIA = 2"));
        const QString id = registro(idLote, exclusao ? 4 : 3);
        poeAnomalias(id, exclusao ? QStringList{"HEMATOMA NULL A"} : QStringList{});
        const QString antes = retrato(id);
        // Opened as "restrito" instead of the supervisor the other tests use.
        Aberta a = DetalheDemo::abreEm(QStringLiteral("restrito"), 2, idLote, id);
        if (exclusao) {
            (*prompter)->answers = {ui::Answer::Yes};
            test::filho<QToolButton>(a.janela, "b_excluiAnomalia")->click();
        } else {
            novaLinha(a, QStringLiteral("-"), QStringLiteral("A"), QStringLiteral("HEMATOMA"));
            test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        }
        // Checked first so that reading last() below is valid.
        QVERIFY(!(*prompter)->records.isEmpty());
        QCOMPARE((*prompter)->records.last().kind, ui::PromptKind::Error);
        QCOMPARE((*prompter)->records.last().text, mensagem);
        // The refusal leaves the record as it was before the window opened.
        QCOMPARE(retrato(id), antes);
    }

    // A save cut off by the server after its row was written leaves nothing behind.
    void conexaoPerdida() {
        // Record 34 of lot 11.
        const QString id = registro(lote11(), 34);
        poeAnomalias(id, {});
        // The trigger ends the session's own backend when the record's main reason is updated, a
        // step the save takes after the anomaly row has been written.
        sql(QStringLiteral(R"(
CREATE FUNCTION KORBE_PEC.TESTE_DERRUBA() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
AS $$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$;
CREATE TRIGGER TESTE_DERRUBA BEFORE UPDATE OF MOTIVO_DESCLASSIFICACAO ON KORBE_PEC.REGISTRO_ABATE
   FOR EACH ROW WHEN (NEW.ID_REGISTRO_ABATE = %1) EXECUTE FUNCTION KORBE_PEC.TESTE_DERRUBA();)")
                .arg(id));
        // Dropped at the end even if a comparison fails, so no later run loses its connection.
        auto restaura = qScopeGuard([&] {
            sql(std::string("DROP TRIGGER TESTE_DERRUBA ON KORBE_PEC.REGISTRO_ABATE;"
                            "DROP FUNCTION KORBE_PEC.TESTE_DERRUBA()"));
        });
        Aberta a = abreEm(1, lote11(), id);
        novaLinha(a, QStringLiteral("DIF"), QStringLiteral("A"), QStringLiteral("HEMATOMA"));
        test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        // One Error prompt. Its text comes from the driver, so only its presence is checked.
        QCOMPARE((*prompter)->records.size(), 1);
        QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::Error);
        QVERIFY(!(*prompter)->records.first().text.isEmpty());
        // The anomaly row written earlier in the same save is not stored.
        QCOMPARE(guardadas(id), QString());
    }
};

// Builds the application and runs every private slot in order. init runs before each slot, and
// each _data function feeds its slot one row at a time.
QTEST_MAIN(TstEdicaoAnomalia)
#include "tst_edicao_anomalia.moc"
