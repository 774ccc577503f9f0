// The label command of the lot detail window against the demo database and real ports (a
// listener on the loopback address, files, the private CUPS server's default destination):
// runs over the ticked rows in grid order, classic copies, template labels, the band and piece
// filter, the print marks of each ticked row, the printed rows still ticked and the closing
// count, a file that keeps every label, refusals and a port that fails midway.
#include "DetalheDemo.h"

#include "LabelTestSupport.h"
#include "framework/TF_Mensagem7.h"
#include "labels/EmissaoEtiquetas.h"
#include "platform/data/RecordSet.h"
#include "platform/print/PrinterPort.h"
#include "platform/ui/DataGrid.h"
#include "support/CupsPrivado.h"
#include "support/OuvinteTcp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace korbe;
using test::Aberta;

namespace {

// The pieces and bands of the prompt, in the order of its check boxes.
struct Escolha {
    QString porta;
    QList<bool> marcadas{true, true, true, true, true}; // Traseiro, Ponta, Dianteiro, A, B
};

} // namespace

class TstEmissaoEtiquetas : public QObject, private test::DetalheDemo {
    Q_OBJECT

    double lote11 = 0;
    QTemporaryDir dir;
    test::OuvinteTcp impressora;     // COM1
    test::OuvinteTcp impressoraCups; // behind the CUPS queues (TSPRN)
    test::CupsPrivado cups;
    QString prompt;               // the port prompt's text, as the command set it
    bool promptComPortas = false; // with the port list and the pieces and bands

    QString registro(int n, const QString& coluna = QStringLiteral("ID_REGISTRO_ABATE")) {
        return valor(QStringLiteral("SELECT %1 FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE "
                                    "= %2 ORDER BY SEQUENCIA_ABATE OFFSET %3 LIMIT 1")
                         .arg(coluna)
                         .arg(lote11)
                         .arg(n - 1));
    }
    QString cracha(int n) { return registro(n, QStringLiteral("CRACHA")); }
    // "IMPRIMIU SEGUNDA_VIA" of record n.
    QString marcas(int n) {
        return registro(n, QStringLiteral("COALESCE(IMPRIMIU, 0) || ' ' || COALESCE(SEGUNDA_VIA, "
                                          "0)"));
    }
    void parametros(int layout, int copias) {
        sql(QStringLiteral("UPDATE KORBE_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = %1, "
                           "QUANTIDADE_ETIQUETAS = %2 WHERE CODIGO_EMPRESA = 1")
                .arg(layout)
                .arg(copias));
    }
    // Opens lot 11 on record `atual`, ticks the records given, sets the print marks given
    // ("n:1" printed before) and the prompt's answers.
    Aberta abreMarcando(int atual, const QList<int>& marcados, const Escolha& escolha,
                        const QList<int>& impressos = {}) {
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET IMPRIMIU = 0, SEGUNDA_VIA = 0 "
                           "WHERE ID_LOTE_ABATE = %1")
                .arg(lote11));
        for (int n : impressos)
            sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET IMPRIMIU = 1 WHERE "
                               "ID_REGISTRO_ABATE = %1")
                    .arg(registro(n)));
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, lote11);
        marca(a, marcados, atual);
        (*prompter)->clear();
        (*prompter)->answers = {ui::Answer::Yes};
        (*prompter)->onModal = [this, escolha](QDialog& d) {
            auto& m = dynamic_cast<framework::TF_Mensagem7&>(d);
            m.show();
            prompt = m.Panel1->text();
            promptComPortas = m.ComboBox1->isVisible() && m.pnlParametros->isVisible();
            if (escolha.porta.isEmpty()) {
                m.close();
                return m.result();
            }
            m.ComboBox1->setCurrentText(escolha.porta);
            const QList<QCheckBox*> caixas = {m.chkTraserio, m.chkPontaAgulha, m.chkDianteiro,
                                              m.chkBandaA, m.chkBandaB};
            for (int i = 0; i < caixas.size(); ++i)
                caixas[i]->setChecked(escolha.marcadas[i]);
            m.SpeedButton1->click();
            return m.result();
        };
        return a;
    }
    // What the listener received from the connections made since `antes`.
    QList<QByteArray> recebido(const test::OuvinteTcp& ouvinte, int antes, int novas) {
        if (!ouvinte.esperaConexoes(antes + novas, 5000))
            return ouvinte.conexoes().mid(antes);
        QTest::qWait(100); // a connection more than expected would show here
        return ouvinte.conexoes().mid(antes);
    }
    static int conta(const QByteArray& texto, const QString& pedaco) {
        return int(texto.count(pedaco.toLatin1()));
    }
    // The ticks the grid's selection column shows for records 1..n ("1" a ticked box, "0" an
    // empty one).
    QString marcasDaGrade(const Aberta& a, int n) {
        const ui::DataGrid* g = test::filho<ui::DataGrid>(a.janela, "DTVGta");
        const data::RecordSet& rs = a.janela->Dados().cds_Brincos();
        const int id = rs.fieldIndex(QStringLiteral("ID_REGISTRO_ABATE"));
        QStringList mostradas;
        for (int i = 1; i <= n; ++i) {
            const QString procurado = registro(i);
            int linha = -1;
            for (int r = 0; r < rs.recordCount() && linha < 0; ++r)
                if (rs.valueAt(r, id).toString() == procurado)
                    linha = g->viewRow(r);
            const QModelIndex celula = g->model()->index(
                linha, g->viewColumnOf(test::filho<ui::GridColumn>(a.janela, "cbEtiquetas")));
            mostradas << (celula.data(Qt::CheckStateRole).toInt() == Qt::Checked
                              ? QStringLiteral("1")
                              : QStringLiteral("0"));
        }
        return mostradas.join(QLatin1Char(' '));
    }

private Q_SLOTS:
    void initTestCase() {
        iniciaDemo("emissao");
        lote11 = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        QVERIFY(dir.isValid());
        try {
            cups.inicia();
            const QString uri = QStringLiteral("socket://%1/?waiteof=false")
                                    .arg(QString::fromLatin1(impressoraCups.endereco()));
            cups.criaFila(QStringLiteral("etiquetas"), uri, true);
            // a text printer's queue, whose driver filters text jobs
            cups.criaFila(QStringLiteral("texto"), uri, false,
                          QString::fromLatin1(test::CupsPrivado::TextoGenerico));
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QDir(dir.path()).mkpath(QStringLiteral("lpt"));
        test::usaTabelaDePortas(dir, "COM1 = " + impressora.endereco() +
                                         "\nLPT2 = " + QFile::encodeName(dir.filePath("lpt/lp1")) +
                                         "\nLPT3 = " + QFile::encodeName(dir.filePath("lp3.prn")) +
                                         "\nCOM3 = 127.0.0.1:1\n");
        qputenv("ClientName", "ESTACAO01"); // its scale row: 203 dpi
    }
    void cleanupTestCase() { encerraDemo(); }
    void init() { (*prompter)->clear(); }

    // Classic labels: one run per ticked row in the grid's order, each on a connection of its
    // own; every copy writes all the rows of the layout, row by row; the chosen pieces and bands
    // only. The runs of records already printed are marked as second copies.
    void classico_data() {
        QTest::addColumn<int>("copias");
        QTest::addColumn<QList<bool>>("marcadas");
        QTest::addColumn<int>("porCopia");
        QTest::addColumn<QStringList>("presentes");
        QTest::addColumn<QStringList>("ausentes");
        QTest::newRow("3 cópias, tudo") << 3 << QList<bool>{true, true, true, true, true} << 6
                                        << QStringList{"BANDA: A", "BANDA: B"} << QStringList{};
        QTest::newRow("Dianteiro e banda B")
            << 1 << QList<bool>{false, false, true, false, true} << 1
            << QStringList{"BANDA: B", "Dianteiro"}
            << QStringList{"BANDA: A", "Traseiro", "Ponta De Agulha"};
        QTest::newRow("Traseiro e Ponta, banda A, 2 cópias")
            << 2 << QList<bool>{true, true, false, true, false} << 2
            << QStringList{"BANDA: A", "Traseiro", "Ponta De Agulha"}
            << QStringList{"BANDA: B", "Dianteiro"};
    }
    void classico() {
        QFETCH(int, copias);
        QFETCH(QList<bool>, marcadas);
        QFETCH(int, porCopia);
        QFETCH(QStringList, presentes);
        QFETCH(QStringList, ausentes);
        parametros(1, copias);
        Aberta a = abreMarcando(1, {4, 2}, {QStringLiteral("COM1"), marcadas});
        QCOMPARE(test::filho<QToolButton>(a.janela, "b_Imprime")->toolTip(),
                 QStringLiteral("Imprime Etiquetas."));
        const int antes = int(impressora.conexoes().size());
        test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        QCOMPARE((*prompter)->texts(),
                 QStringList({"Deseja imprimir a(s) etiqueta(s) do(s) registro(s) selecionado(s)?",
                              "2 carcaças impressas com sucesso!"}));
        QCOMPARE(prompt, QStringLiteral("Selecione a porta da Impressora") + QString(17, u' '));
        QVERIFY(promptComPortas);
        QCOMPARE(a.janela->porta, QStringLiteral("COM1"));
        const QList<QByteArray> runs = recebido(impressora, antes, 2);
        QCOMPARE(runs.size(), 2);
        const int linhas[] = {2, 4}; // the grid's order
        for (int i = 0; i < 2; ++i) {
            const QByteArray& r = runs[i];
            QCOMPARE(conta(r, QStringLiteral("CRACHA: ") + cracha(linhas[i])), copias * porCopia);
            QCOMPARE(conta(r, QStringLiteral("CRACHA: ")), copias * porCopia);
            // Each copy the same, in the layout's row order.
            const qsizetype parte = r.size() / copias;
            for (int c = 1; c < copias; ++c)
                QCOMPARE(r.mid(c * parte, parte), r.left(parte));
            for (const QString& p : presentes)
                QVERIFY2(r.contains(p.toLatin1()), qPrintable(p));
            for (const QString& p : ausentes)
                QVERIFY2(!r.contains(p.toLatin1()), qPrintable(p));
        }
        QCOMPARE(marcas(2), QStringLiteral("1 0"));
        QCOMPARE(marcas(4), QStringLiteral("1 0"));
        QCOMPARE(marcas(1), QStringLiteral("0 0"));
        // The marks are shown, the record that was current is current again, no progress left.
        QCOMPARE(a.janela->Dados().cds_Brincos().fieldByName("ID_REGISTRO_ABATE").asString(),
                 registro(1));
        a.janela->Dados().cds_Brincos().moveTo(1);
        QCOMPARE(a.janela->Dados().cds_Brincos().fieldByName("IMPRIMIU").asInteger(), 1);
        QVERIFY(test::filho<QLabel>(a.janela, "lblEtiquetas")->isHidden());
        QVERIFY(test::filho<QProgressBar>(a.janela, "Gauge1")->isHidden());
        QVERIFY(a.janela->Etiquetas().layout.TempSQL.isEmpty());
    }

    // Template labels: one label per row of the filtered query, each sent on its own; the
    // copies do not apply. A query without a BANDA column is never filtered.
    void modelo_data() {
        QTest::addColumn<QList<bool>>("marcadas");
        QTest::addColumn<bool>("semBanda");
        QTest::addColumn<int>("porRegistro");
        QTest::newRow("tudo") << QList<bool>{true, true, true, true, true} << false << 6;
        QTest::newRow("Dianteiro e banda B")
            << QList<bool>{false, false, true, false, true} << false << 1;
        QTest::newRow("Dianteiro e banda B, sem coluna BANDA")
            << QList<bool>{false, false, true, false, true} << true << 6;
    }
    void modelo() {
        QFETCH(QList<bool>, marcadas);
        QFETCH(bool, semBanda);
        QFETCH(int, porRegistro);
        parametros(2, 3);
        if (semBanda)
            sql(QStringLiteral("UPDATE KORBE_VEN.LAYOUT_EXP SET SQL = replace(SQL, 'B.BANDA AS "
                               "banda', 'B.BANDA AS lado') WHERE ID_LAYOUT_EXP = 2"));
        const auto volta = qScopeGuard([this, semBanda] {
            if (semBanda)
                sql(QStringLiteral("UPDATE KORBE_VEN.LAYOUT_EXP SET SQL = replace(SQL, "
                                   "'B.BANDA AS lado', 'B.BANDA AS banda') WHERE ID_LAYOUT_EXP = "
                                   "2"));
        });
        Aberta a = abreMarcando(3, {2, 5}, {QStringLiteral("COM1"), marcadas});
        const int antes = int(impressora.conexoes().size());
        test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        const QList<QByteArray> etiquetas = recebido(impressora, antes, 2 * porRegistro);
        QCOMPARE(etiquetas.size(), 2 * porRegistro);
        for (int i = 0; i < etiquetas.size(); ++i) {
            const QString esperado = cracha(i < porRegistro ? 2 : 5);
            QVERIFY(etiquetas[i].startsWith("^XA"));
            QVERIFY2(etiquetas[i].contains(("CRACHA " + esperado).toUtf8()),
                     etiquetas[i].constData());
            if (porRegistro == 1)
                QVERIFY(etiquetas[i].contains("BANDA B - Dianteiro"));
        }
        QCOMPARE(marcas(2), QStringLiteral("1 0"));
        QCOMPARE(marcas(5), QStringLiteral("1 0"));
        QCOMPARE(marcas(3), QStringLiteral("0 0"));
    }

    // The command ends saying how many carcasses it printed, over the list read again, in which
    // the records it printed are still ticked (and only those: not one printed before).
    void fimDaImpressao_data() {
        QTest::addColumn<QList<int>>("marcados");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("grade");
        QTest::newRow("uma carcaça") << QList<int>{2} << "1 carcaça impressa com sucesso!"
                                     << "0 1 0 0 0 0";
        QTest::newRow("três carcaças") << QList<int>{5, 2, 4} << "3 carcaças impressas com sucesso!"
                                       << "0 1 0 1 1 0";
    }
    void fimDaImpressao() {
        QFETCH(QList<int>, marcados);
        QFETCH(QString, mensagem);
        QFETCH(QString, grade);
        parametros(2, 1);
        Aberta a = abreMarcando(3, marcados, {QStringLiteral("COM1")}, {1});
        QCOMPARE(marcasDaGrade(a, 6), grade);
        const int antes = int(impressora.conexoes().size());
        test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        QCOMPARE(recebido(impressora, antes, 6 * int(marcados.size())).size(), 6 * marcados.size());
        QCOMPARE(marcasDaGrade(a, 6), grade);
        QCOMPARE((*prompter)->texts(),
                 QStringList({"Deseja imprimir a(s) etiqueta(s) do(s) registro(s) selecionado(s)?",
                              mensagem}));
        QCOMPARE((*prompter)->records.last().kind, ui::PromptKind::Information);
        QCOMPARE(a.janela->Dados().cds_Brincos().fieldByName("ID_REGISTRO_ABATE").asString(),
                 registro(3));
    }

    // A port that leads to a regular file keeps every label of the command, in order: the runs
    // of a classic layout and each label of a template layout open it again.
    void arquivoGuardaTodas_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("marcador");
        QTest::newRow("clássico") << 1 << "CRACHA: ";
        QTest::newRow("modelo") << 2 << "CRACHA ";
    }
    void arquivoGuardaTodas() {
        QFETCH(int, layout);
        QFETCH(QString, marcador);
        parametros(layout, 1);
        const QString arquivo = dir.filePath(QStringLiteral("lp3.prn"));
        QFile::remove(arquivo);
        Aberta a = abreMarcando(1, {4, 2}, {QStringLiteral("LPT3")});
        test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray impresso = f.readAll();
        QCOMPARE(conta(impresso, marcador + cracha(2)), 6);
        QCOMPARE(conta(impresso, marcador + cracha(4)), 6);
        QCOMPARE(conta(impresso, marcador), 12);
        // The grid's order: every label of the second record before those of the fourth.
        QVERIFY(impresso.lastIndexOf((marcador + cracha(2)).toLatin1()) <
                impresso.indexOf((marcador + cracha(4)).toLatin1()));
        if (layout == 2)
            QCOMPARE(conta(impresso, QStringLiteral("^XA")), 12);
        QCOMPARE((*prompter)->texts().value(1),
                 QStringLiteral("2 carcaças impressas com sucesso!"));
    }

    // The reprint flag is the ticked row's own, whichever record the grid has current.
    void segundaVia_data() {
        QTest::addColumn<int>("atual");
        QTest::newRow("atual não impresso") << 1;
        QTest::newRow("atual já impresso") << 6;
    }
    void segundaVia() {
        QFETCH(int, atual);
        parametros(2, 1);
        Aberta a = abreMarcando(atual, {2, 3},
                                {QStringLiteral("COM1"), {true, true, true, true, true}}, {2, 6});
        const int antes = int(impressora.conexoes().size());
        test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        QCOMPARE(recebido(impressora, antes, 12).size(), 12);
        QCOMPARE(marcas(2), QStringLiteral("1 1")); // printed before: second copy
        QCOMPARE(marcas(3), QStringLiteral("1 0")); // first print
        QCOMPARE(marcas(6), QStringLiteral("1 0")); // not ticked
        QCOMPARE(registro(2, QStringLiteral("USUARIO_SEGUNDA_VIA")), QStringLiteral("SUPERVISOR"));
        QVERIFY(!registro(2, QStringLiteral("DATA_IMP_SEGUNDA_VIA")).isEmpty());
    }

    // A layout that selects by weighing prints each ticked carcass's own label.
    void porPesagem() {
        parametros(2, 1);
        sql(QStringLiteral("UPDATE KORBE_VEN.LAYOUT_EXP SET SQL = replace(SQL, 'AND R.CRACHA = "
                           ":CRACHA', 'AND R.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM') WHERE "
                           "ID_LAYOUT_EXP = 2"));
        const auto volta = qScopeGuard([this] {
            sql(QStringLiteral("UPDATE KORBE_VEN.LAYOUT_EXP SET SQL = replace(SQL, 'AND "
                               "R.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM', 'AND R.CRACHA = "
                               ":CRACHA') WHERE ID_LAYOUT_EXP = 2"));
        });
        // The first three carcasses of the lot weighed: the current one and two ticked.
        const QList<int> pesadas = {1, 2, 3};
        for (int n : pesadas)
            sql(QStringLiteral(
                    "WITH R AS (UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = "
                    "nextval('korbe_pec.sq_carcaca_pesagem') WHERE ID_REGISTRO_ABATE = %1 AND "
                    "COALESCE(ID_CARCACA_PESAGEM, 0) = 0 RETURNING ID_CARCACA_PESAGEM, "
                    "ID_REGISTRO_ABATE) INSERT INTO KORBE_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, "
                    "ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_PESAGEM, PESO_BANDA_A, PESO_BANDA_B) "
                    "SELECT ID_CARCACA_PESAGEM, ID_REGISTRO_ABATE, 1, LOCALTIMESTAMP(0), 120, 121 "
                    "FROM R")
                    .arg(registro(n)));
        Aberta a = abreMarcando(pesadas[0], {pesadas[1], pesadas[2]},
                                {QStringLiteral("COM1"), {false, false, true, true, false}});
        const int antes = int(impressora.conexoes().size());
        test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        const QList<QByteArray> etiquetas = recebido(impressora, antes, 2);
        QCOMPARE(etiquetas.size(), 2);
        QVERIFY(etiquetas[0].contains(("CRACHA " + cracha(pesadas[1])).toUtf8()));
        QVERIFY(etiquetas[1].contains(("CRACHA " + cracha(pesadas[2])).toUtf8()));
    }

    // The command stops with its message, printing and marking nothing.
    void recusas_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("dialogos");
        QTest::newRow("sem permissão")
            << "permissao"
            << "Atenção! Usuário sem permissão para imprimir Etiquetas através deste "
               "programa!\rVerifique as permissões do Usuário no Cadastro de Entidades Aba "
               "\"Permissões\" - \"Produção\""
            << 0;
        QTest::newRow("não confirmado") << "nao" << QString() << 0;
        QTest::newRow("porta não escolhida") << "fechado" << QString() << 1;
        QTest::newRow("nenhum registro marcado")
            << "nenhum"
            << "É necessário selecionar o(s) registro(s) que deseja imprimir as etiquetas." << 1;
        QTest::newRow("sem parâmetros")
            << "parametros"
            << "É necessário informar o layout e quantidade de etiquetas a ser impressa no "
               "programa \"Parâmetros Compra de Gado\" !"
            << 1;
        QTest::newRow("layout inativo")
            << "inativo"
            << "O Layout (2) parametrizado nos Parâmetros de Compra Gado, encontrasse "
               "\"Inativo\", alterar o Layout no cadastro de Parâmetros de Compra Gado!"
            << 1;
    }
    void recusas() {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        QFETCH(int, dialogos);
        parametros(2, 1);
        if (caso == "permissao")
            sql(QStringLiteral("UPDATE KORBE_RH.FUNCIONARIO SET PERMITE_IMP_ETQ_MAN_BRINCO = 0 "
                               "WHERE USERNAME = 'SUPERVISOR'"));
        if (caso == "parametros")
            sql(QStringLiteral("CREATE TABLE teste_parametros AS SELECT * FROM "
                               "KORBE_PEC.PARAMETROS WHERE CODIGO_EMPRESA = 1; DELETE FROM "
                               "KORBE_PEC.PARAMETROS WHERE CODIGO_EMPRESA = 1"));
        if (caso == "inativo")
            sql(QStringLiteral(
                "UPDATE KORBE_VEN.LAYOUT_EXP SET ATIVO = 0 WHERE ID_LAYOUT_EXP = 2"));
        const auto volta = qScopeGuard([this] {
            sql(QStringLiteral(
                "UPDATE KORBE_RH.FUNCIONARIO SET PERMITE_IMP_ETQ_MAN_BRINCO = 1 WHERE USERNAME = "
                "'SUPERVISOR'; UPDATE KORBE_VEN.LAYOUT_EXP SET ATIVO = 1 WHERE ID_LAYOUT_EXP = 2; "
                "DO $$ BEGIN IF to_regclass('teste_parametros') IS NOT NULL THEN INSERT INTO "
                "KORBE_PEC.PARAMETROS SELECT * FROM teste_parametros; DROP TABLE "
                "teste_parametros; END IF; END $$"));
        });
        Aberta a = abreMarcando(1, caso == "nenhum" ? QList<int>{} : QList<int>{2},
                                {caso == "fechado" ? QString() : QStringLiteral("COM1")});
        if (caso == "nao")
            (*prompter)->answers = {ui::Answer::No};
        a.janela->porta = QStringLiteral("COM1"); // an earlier choice
        const int antes = int(impressora.conexoes().size());
        test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        QCOMPARE((*prompter)->modalCount, dialogos);
        QStringList textos = (*prompter)->texts();
        if (caso != "permissao")
            QCOMPARE(textos.takeFirst(),
                     QStringLiteral(
                         "Deseja imprimir a(s) etiqueta(s) do(s) registro(s) selecionado(s)?"));
        QCOMPARE(textos, mensagem.isEmpty() ? QStringList{} : QStringList{mensagem});
        if (caso == "permissao") {
            QCOMPARE((*prompter)->records.first().caption, QStringLiteral("Atenção"));
            QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::SystemBox);
        }
        QTest::qWait(100);
        QCOMPARE(int(impressora.conexoes().size()), antes);
        QCOMPARE(marcas(2), QStringLiteral("0 0"));
        QVERIFY(test::filho<QLabel>(a.janela, "lblEtiquetas")->isHidden());
    }

    // A port that fails after one printed row: that row printed and marked, the next neither,
    // the port's error shown.
    void portaFalhaNoMeio() {
        parametros(1, 1);
        Aberta a = abreMarcando(1, {2, 3}, {QStringLiteral("LPT2")});
        const QString id2 = registro(2);
        // Once the first run has marked its record, the printer's folder goes away.
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, this, [&] {
            if (valor(QStringLiteral("SELECT IMPRIMIU FROM KORBE_PEC.REGISTRO_ABATE WHERE "
                                     "ID_REGISTRO_ABATE = %1")
                          .arg(id2)) == QLatin1String("1")) {
                QFile::rename(dir.filePath("lpt"), dir.filePath("lpt-impressa"));
                vigia.stop();
            }
        });
        vigia.start(0);
        test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        QVERIFY(!vigia.isActive());
        QFile f(dir.filePath("lpt-impressa/lp1"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray impresso = f.readAll();
        QCOMPARE(conta(impresso, "CRACHA: " + cracha(2)), 6);
        QCOMPARE(conta(impresso, "CRACHA: "), 6);
        QCOMPARE(marcas(2), QStringLiteral("1 0"));
        QCOMPARE(marcas(3), QStringLiteral("0 0"));
        QStringList textos = (*prompter)->texts();
        QCOMPARE(textos.size(), 2);
        // the module's text, then the system's reason
        QCOMPARE(textos[1], print::mensagemAbrirPorta(QStringLiteral("LPT2")) + "\n\n" +
                                QString::fromLocal8Bit(std::strerror(ENOENT)));
        QCOMPARE((*prompter)->records[1].kind, ui::PromptKind::Error);
        // The first record's mark is shown, and the grid keeps it ticked, the failed one not.
        QCOMPARE(marcasDaGrade(a, 3), QStringLiteral("0 1 0"));
        a.janela->Dados().cds_Brincos().moveTo(1);
        QCOMPARE(a.janela->Dados().cds_Brincos().fieldByName("IMPRIMIU").asInteger(), 1);
        QVERIFY(test::filho<QLabel>(a.janela, "lblEtiquetas")->isHidden());
        QFile::rename(dir.filePath("lpt-impressa"), dir.filePath("lpt"));
    }

    // A template label that cannot be sent marks nothing.
    void modeloNaoEnviado() {
        parametros(2, 1);
        Aberta a = abreMarcando(1, {2}, {QStringLiteral("COM3")}); // nobody listens there
        test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        QCOMPARE((*prompter)->texts().value(1),
                 print::mensagemAbrirConexao(QStringLiteral("COM3")) + "\n\n" +
                     QString::fromLocal8Bit(std::strerror(ECONNREFUSED)));
        QCOMPARE(marcas(2), QStringLiteral("0 0"));
    }

    // TSPRN: the classic lines on the CUPS default destination, one job per run, reaching the
    // queue's device as the module writes them to a file port, accents in the code page
    // included, also through a queue whose driver would filter a text job.
    void padraoDoCups_data() {
        QTest::addColumn<QString>("fila");
        QTest::newRow("fila crua") << "etiquetas";
        QTest::newRow("fila com driver de texto") << "texto";
    }
    void padraoDoCups() {
        QFETCH(QString, fila);
        parametros(1, 1);
        const QString arquivo = dir.filePath(QStringLiteral("lp3.prn"));
        QFile::remove(arquivo);
        {
            Aberta a = abreMarcando(1, {2}, {QStringLiteral("LPT3")});
            test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        }
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray escrito = f.readAll();
        QVERIFY(escrito.contains("FRIGOR\xCD"
                                 "FICO KORBE"));
        QVERIFY(escrito.contains(" PE\xC7"
                                 "A: "));

        cups.definePadrao(fila);
        const auto volta = qScopeGuard([this] { cups.definePadrao(QStringLiteral("etiquetas")); });
        Aberta a = abreMarcando(1, {2}, {QStringLiteral("TSPRN")});
        const int antes = int(impressoraCups.conexoes().size());
        test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        QCOMPARE((*prompter)->texts().value(1), QStringLiteral("1 carcaça impressa com sucesso!"));
        const QList<QByteArray> jobs = recebido(impressoraCups, antes, 1);
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0], escrito);
        QCOMPARE(conta(jobs[0], "CRACHA: " + cracha(2)), 6);
        QCOMPARE(marcas(2), QStringLiteral("1 0"));
    }

    // The port prompt belongs to the detail window, and the window is drawn again as soon as
    // the prompt is gone, before the run shows its progress.
    void promptDaJanela() {
        parametros(2, 1);
        Aberta a = abreMarcando(1, {2}, {QStringLiteral("COM1")});
        QVERIFY(a.janela->isVisible());
        // What the window goes through once the prompt has closed.
        struct Depois : QObject {
            QWidget* janela = nullptr;
            QWidget* progresso = nullptr;
            bool fechado = false;
            QStringList eventos;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (fechado && o == janela && e->type() == QEvent::Paint)
                    eventos << QStringLiteral("pintura");
                if (fechado && o == progresso && e->type() == QEvent::Show)
                    eventos << QStringLiteral("progresso");
                return false;
            }
        } depois;
        depois.janela = a.janela.get();
        depois.progresso = test::filho<QLabel>(a.janela, "lblEtiquetas");
        a.janela->installEventFilter(&depois);
        test::filho<QLabel>(a.janela, "lblEtiquetas")->installEventFilter(&depois);
        QWidget* dono = nullptr;
        const auto responde = (*prompter)->onModal;
        (*prompter)->onModal = [&](QDialog& d) {
            dono = d.parentWidget();
            const int r = responde(d);
            depois.fechado = true;
            return r;
        };
        test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        QCOMPARE(dono, a.janela.get());
        QVERIFY(promptComPortas);
        QVERIFY2(!depois.eventos.isEmpty() && depois.eventos.first() == QLatin1String("pintura"),
                 qPrintable(depois.eventos.join(u' ')));
        QCOMPARE((*prompter)->texts().value(1), QStringLiteral("1 carcaça impressa com sucesso!"));
    }

    // The run's parameters go with their types (DATA_ABATE a date, EMPRESA and
    // ID_CARCACA_PESAGEM numbers, CRACHA and BANDA texts), as the layouts' queries were written:
    // a parameter alone in the select list is a date column, and TO_CHAR of it is the date's.
    void parametrosComTipo_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("troca");
        QTest::addColumn<QString>("por");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("clássico, parâmetro como coluna")
            << 1 << "R.DATA_ABATE AS \"DATA_ABATE\""
            << ":DATA_ABATE AS \"DATA_ABATE\""
            << "ABATE: " + diaDemo.toString(QStringLiteral("dd/MM/yyyy")) + "\r\n";
        QTest::newRow("modelo, TO_CHAR do parâmetro")
            << 2 << "TO_CHAR(R.DATA_ABATE, 'DD/MM/YYYY')"
            << "TO_CHAR(:DATA_ABATE, 'DD/MM/YYYY') || ' ' || pg_typeof(:EMPRESA) || ' ' || "
               "pg_typeof(:ID_CARCACA_PESAGEM) || ' ' || pg_typeof(:CRACHA)"
            << "ABATE " + diaDemo.toString(QStringLiteral("dd/MM/yyyy")) +
                   " numeric numeric text   BRINCO";
    }
    void parametrosComTipo() {
        QFETCH(int, layout);
        QFETCH(QString, troca);
        QFETCH(QString, por);
        QFETCH(QString, esperado);
        parametros(layout, 1);
        const auto sqlLayout = [this, layout](const QString& de, const QString& para) {
            sql(QStringLiteral("UPDATE KORBE_VEN.LAYOUT_EXP SET SQL = replace(SQL, %1, %2) "
                               "WHERE ID_LAYOUT_EXP = %3")
                    .arg(QString::fromStdString(test::sqlTexto(de)),
                         QString::fromStdString(test::sqlTexto(para)))
                    .arg(layout));
        };
        sqlLayout(troca, por);
        const auto volta = qScopeGuard([&] { sqlLayout(por, troca); });
        Aberta a =
            abreMarcando(1, {2}, {QStringLiteral("COM1"), {true, false, false, true, false}});
        const int antes = int(impressora.conexoes().size());
        test::filho<QToolButton>(a.janela, "b_Imprime")->click();
        QCOMPARE((*prompter)->texts().value(1), QStringLiteral("1 carcaça impressa com sucesso!"));
        const QList<QByteArray> saida = recebido(impressora, antes, 1);
        QCOMPARE(saida.size(), 1);
        QVERIFY2(saida[0].contains(esperado.toUtf8()), saida[0].constData());
    }
};

QTEST_MAIN(TstEmissaoEtiquetas)
#include "tst_emissao_etiquetas.moc"
