// The printer graphics upload: "&Carregar GRF" on the detail window, the package window with the
// layout's packages ticked, the file window sending to a file, a network printer (a listener on
// the loopback address) and the private CUPS server's default destination, the send log, the
// port window and the workstation's PORT.INI, and the workstation name of the log.
#include "DetalheDemo.h"
#include "session/SessionTestSupport.h"
#include "support/CupsPrivado.h"
#include "support/OuvinteTcp.h"
#include "support/TextosHostis.h"

#include "labels/ImpressaoEtiqueta.h"
#include "labels/ImpressaoGRF.h"
#include "labels/TF_ImpressaoGRF7.h"
#include "labels/TF_ImpressaoGRF7_Enviar.h"
#include "labels/TF_PortaImpressao7.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/print/CodePage.h"
#include "platform/print/PrinterPort.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridGroupBox.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace korbe;
using labels::TF_ImpressaoGRF7;
using labels::TF_ImpressaoGRF7_Enviar;
using labels::TF_PortaImpressao7;
using print::PortTarget;
using test::Aberta;
using test::EnvGuard;

namespace {

// Returns the marker "<ausente>" when the file cannot be opened, so a missing file never compares
// equal to expected content, not even to empty content.
QByteArray leArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Truncate replaces the whole file. QVERIFY inside this void helper returns only from the helper,
// so a failed open records the failure but the caller goes on.
void escreveArquivo(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// SELECIONADO of every row, in order ("1,0,1").
QString marcas(data::RecordSet& rs) {
    // Looks the column up by field name for each row and joins the values with commas. An empty
    // record set gives an empty string.
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.valueAt(r, rs.fieldIndex(QStringLiteral("SELECIONADO"))).toString();
    return out.join(u',');
}

// Values are trimmed, so padding around a status does not affect the comparisons. An empty record
// set gives an empty list.
QStringList status(data::RecordSet& rs) {
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.valueAt(r, rs.fieldIndex(QStringLiteral("STATUS"))).toString().trimmed();
    return out;
}

// A click on the tick of a row, as the user does.
void clicaMarca(ui::DataGrid& grade, int linha) {
    // Maps the record row to its view row and the field to its view column, because grouping can
    // make the view order differ from the record order. The click lands on the centre of that
    // cell's rectangle, in viewport coordinates.
    const QModelIndex caixa = grade.model()->index(
        grade.viewRow(linha),
        grade.viewColumnOf(grade.columnByField(QStringLiteral("SELECIONADO"))));
    QTest::mouseClick(grade.viewport(), Qt::LeftButton, {}, grade.visualRect(caixa).center());
}

// SkipEmptyParts drops the empty piece after a trailing newline, so an empty memo gives an empty
// list.
QStringList linhas(const QPlainTextEdit& memo) {
    return memo.toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// QTest::addColumn needs a registered metatype, so PortTarget::Kind can only be a data column of
// destino_data after this declaration.
Q_DECLARE_METATYPE(PortTarget::Kind)

class TstImpressaoGrf : public QObject, private test::DetalheDemo {
    Q_OBJECT

    QTemporaryDir dir;
    // Both guards are created in initTestCase and held by the object, so the PORT.INI folder and
    // the ClientName value stay set for every test function.
    std::unique_ptr<EnvGuard> pastaIni, estacao;
    // The private CUPS server. Its queue forwards jobs to impressoraCups.
    test::CupsPrivado cups;
    test::OuvinteTcp impressoraCups;
    // A listener used directly as a network printer port, written as its "host:port" address.
    // Later tests count its connections from a saved starting point, because earlier tests leave
    // connections on it too.
    test::OuvinteTcp impressoraRede;
    // The opened detail window that every test clicks "&Carregar GRF" on. It is reset in
    // cleanupTestCase before the demo ends.
    Aberta aberta;

    // Handlers that the onModal hook dispatches to by dialog type. init clears them, so a handler
    // left by one test never runs in the next.
    std::function<void(TF_ImpressaoGRF7&)> naJanelaPacotes;
    std::function<void(TF_ImpressaoGRF7_Enviar&)> naJanelaArquivos;
    std::function<void(TF_PortaImpressao7&)> naJanelaPorta;

    // Lies in the folder given by KORBE_PORTA_INI_DIR; arquivoDePorta checks that
    // labels::ArquivoPortaIni returns this same path.
    QString portaIni() const { return dir.filePath(QStringLiteral("PORT.INI")); }
    // The name is put straight into the SQL text. It is only called with the fixed file names of
    // the demo data.
    QString grf(const QString& nome) {
        return valor(QStringLiteral("SELECT arquivo FROM korbe_pcp.arquivos_grf "
                                    "WHERE nome_arquivo = '%1'")
                         .arg(nome));
    }
    // The whole send log as one string: the fields of a row joined by '|', rows joined by ';' in
    // id order. The last field is 't' when data_impressao is set. An empty log is compared with an
    // empty QString in portaQueNaoAbre.
    QString registros() {
        return valor(QStringLiteral(
            "SELECT string_agg(concat_ws('|', id_arquivos_grf, descricao_pacote, nome_arquivo, "
            "usuario_impressao, estacao_trabalho, porta_impressao, "
            "data_impressao IS NOT NULL), ';' ORDER BY id_arquivos_grf_impressao) "
            "FROM korbe_pcp.arquivos_grf_impressao"));
    }
    // "&Carregar GRF" on the detail window, the package window handed to `f`.
    void carregaGrf(const std::function<void(TF_ImpressaoGRF7&)>& f) {
        // Fails the test if the click never brought up a package window. Capturing the locals by
        // reference works because the click runs the modal hook, and with it `f`, before click()
        // returns.
        bool aberta_ = false;
        naJanelaPacotes = [&](TF_ImpressaoGRF7& p) {
            aberta_ = true;
            f(p);
        };
        test::filho<QToolButton>(aberta.janela, "B_CarregarGRF")->click();
        QVERIFY(aberta_);
    }
    // "&Arquivos" with the port in PORT.INI; `f` gets the file window.
    void arquivos(TF_ImpressaoGRF7& p, const QString& porta,
                  const std::function<void(TF_ImpressaoGRF7_Enviar&)>& f) {
        // Written before the click, because the file window receives this port as sPorta, as
        // envioParaArquivo and portaHostil check.
        labels::GravaPortaIni(porta);
        bool vista = false;
        naJanelaArquivos = [&](TF_ImpressaoGRF7_Enviar& a) {
            vista = true;
            f(a);
        };
        p.btnConfirmar->click();
        QVERIFY(vista);
    }

private Q_SLOTS:
    // The environment is set before the demo starts. The CUPS queue "zebra" points at
    // impressoraCups, and that is where prnECupsEGeneric expects a "PRN" job to arrive.
    void initTestCase() {
        QVERIFY(dir.isValid());
        pastaIni = std::make_unique<EnvGuard>("KORBE_PORTA_INI_DIR", QFile::encodeName(dir.path()));
        estacao = std::make_unique<EnvGuard>("ClientName", QByteArray("estGrf01"));
        // Exceptions from the CUPS setup are caught and turned into QFAIL, so a failure is
        // reported as a test failure with its message.
        try {
            cups.inicia();
            cups.criaFila(QStringLiteral("zebra"),
                          QStringLiteral("socket://%1/?waiteof=false")
                              .arg(QString::fromLatin1(impressoraCups.endereco())),
                          true);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        // The demo data gets package 3 with AVULSO.GRF. No layout refers to it, so it is listed in
        // the package window but starts unticked.
        iniciaDemo("grf");
        // A package no layout needs.
        sql(std::string("INSERT INTO korbe_pcp.pacote_grf VALUES (3, 'Avulso');"
                        "INSERT INTO korbe_pcp.arquivos_grf VALUES (4, 3, 'AVULSO.GRF', "
                        "'~DGR:AVULSO.GRF,00002,001,FF00');"));
        // Company 1's label layout is 2, which needs packages 1 and 2.
        aberta = abre(QStringLiteral("supervisor"), 1, 1, lote(1));
        (*prompter)->onModal = [this](QDialog& d) {
            // Shown and laid out before any handler runs, because the handlers click widgets,
            // compute visual rectangles and check isVisible.
            d.show();
            QCoreApplication::processEvents();
            // Picks the handler by the dialog's dynamic type. A dialog with no matching handler
            // set is only shown and hidden again.
            if (auto* p = qobject_cast<TF_ImpressaoGRF7*>(&d); p && naJanelaPacotes)
                naJanelaPacotes(*p);
            else if (auto* a = qobject_cast<TF_ImpressaoGRF7_Enviar*>(&d); a && naJanelaArquivos)
                naJanelaArquivos(*a);
            else if (auto* t = qobject_cast<TF_PortaImpressao7*>(&d); t && naJanelaPorta)
                naJanelaPorta(*t);
            // The 0 returned is the modal result seen by the code that opened the dialog. The
            // handler has already done its work inside this call.
            d.hide();
            return 0;
        };
    }
    void cleanupTestCase() {
        // The window is released before encerraDemo, so it does not outlive the demo that backs
        // it.
        aberta = Aberta();
        encerraDemo();
    }
    // Resets each test: the prompt records are cleared, PORT.INI is removed (semArquivoDePorta
    // relies on its absence), the log is truncated so registros() shows only this test's rows, and
    // the handlers are dropped.
    void init() {
        (*prompter)->clear();
        QFile::remove(portaIni());
        sql(std::string("TRUNCATE korbe_pcp.arquivos_grf_impressao"));
        naJanelaPacotes = nullptr;
        naJanelaArquivos = nullptr;
        naJanelaPorta = nullptr;
    }

    // Names that are accepted come back upper-cased. Empty, blank-only, "Console", " abc " with
    // its blanks, a name with '?' and one with a non-ASCII letter all fall back to the upper-cased
    // host name.
    void nomeEstacao_data() {
        QTest::addColumn<QByteArray>("clientName");
        QTest::addColumn<QString>("esperado");
        const QString maquina = QSysInfo::machineHostName().toUpper();
        QTest::newRow("nome do cliente") << QByteArray("estGrf01") << "ESTGRF01";
        QTest::newRow("quatro letras") << QByteArray("abcd") << "ABCD";
        QTest::newRow("longo") << QByteArray("balanca-da-desossa-02") << "BALANCA-DA-DESOSSA-02";
        QTest::newRow("vazio") << QByteArray() << maquina;
        QTest::newRow("brancos") << QByteArray("    ") << maquina;
        QTest::newRow("console") << QByteArray("Console") << maquina;
        QTest::newRow("três letras entre brancos") << QByteArray("  abc  ") << maquina;
        QTest::newRow("interrogação") << QByteArray("est?01") << maquina;
        // The literal is split so that "01" is not read as part of the \x escape, which would
        // otherwise take in every following hex digit.
        QTest::newRow("ÿ") << QByteArray("est\xc3\xbf"
                                         "01")
                           << maquina;
    }
    void nomeEstacao() {
        QFETCH(QByteArray, clientName);
        QFETCH(QString, esperado);
        // The guard is local, so this value covers only one row. The later tests expect ESTGRF01
        // in the log again.
        EnvGuard guarda("ClientName", clientName);
        QCOMPARE(labels::NomeEstacaoValidado(), esperado);
    }

    void arquivoDePorta() {
        // init has just removed PORT.INI, so the file must not exist yet.
        QVERIFY(!labels::ExistePortaIni());
        QCOMPARE(labels::ArquivoPortaIni(), portaIni());
        labels::GravaPortaIni(QStringLiteral("LPT1"));
        // The stored form is "[PORTA] " followed by the port, with no line end.
        QCOMPARE(leArquivo(portaIni()), QByteArray("[PORTA] LPT1"));
        QCOMPARE(labels::LePortaIni(), QStringLiteral("LPT1"));
        // In the workstation's code page, replaced as a whole.
        labels::GravaPortaIni(QStringLiteral("Impressão"));
        // The ã is stored as the single byte E3, not the two bytes UTF-8 would use.
        QCOMPARE(leArquivo(portaIni()), QByteArray("[PORTA] Impress\xE3o"));
        QCOMPARE(labels::LePortaIni(), QStringLiteral("Impressão"));
        // Only the first line counts: seven characters dropped, the rest trimmed.
        escreveArquivo(portaIni(), "[PORTA]   COM2  \r\n[PORTA] LPT3\r\n");
        // Trace: the first line is "[PORTA]   COM2  "; dropping seven characters leaves "   COM2
        // ", which trims to "COM2". The second line is ignored.
        QCOMPARE(labels::LePortaIni(), QStringLiteral("COM2"));
        escreveArquivo(portaIni(), "1234567COM3\nLPT1");
        // The first seven characters are dropped whatever they are, so "1234567" counts as a
        // header just as "[PORTA]" does.
        QCOMPARE(labels::LePortaIni(), QStringLiteral("COM3"));
    }

    // PRN and TSPRN go to the CUPS default with an empty path. LPT2 and COM1 go to the device
    // files from the port table. "host:port" is a network target with that host. A path is a file
    // target on itself.
    void destino_data() {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<PortTarget::Kind>("tipo");
        QTest::addColumn<QString>("onde");
        QTest::newRow("PRN") << "PRN" << PortTarget::Kind::CupsDefault << "";
        QTest::newRow("TSPRN") << "TSPRN" << PortTarget::Kind::CupsDefault << "";
        QTest::newRow("LPT2 da tabela") << "LPT2" << PortTarget::Kind::File << "/dev/lp1";
        QTest::newRow("COM1 da tabela") << "COM1" << PortTarget::Kind::File << "/dev/ttyS0";
        QTest::newRow("impressora de rede")
            << "127.0.0.1:9100" << PortTarget::Kind::Network << "127.0.0.1";
        QTest::newRow("caminho") << "/tmp/grf.txt" << PortTarget::Kind::File << "/tmp/grf.txt";
    }
    void destino() {
        QFETCH(QString, porta);
        QFETCH(PortTarget::Kind, tipo);
        QFETCH(QString, onde);
        const PortTarget t = labels::DestinoGRF(porta);
        QCOMPARE(t.kind, tipo);
        // For a network target the host is compared; for the others the path is, so the CUPS rows
        // also require an empty path.
        QCOMPARE(tipo == PortTarget::Kind::Network ? t.host : t.path, onde);
    }

    // The layout's packages ticked, the layout listed, the mark buttons, the tool bar and the
    // id list of the command released on leaving.
    void janelaDePacotes() {
        carregaGrf([&](TF_ImpressaoGRF7& p) {
            QCOMPARE(p.windowTitle(), QStringLiteral("Impressão Etiquetas GRF"));
            // Only the first three tool bar items are checked, and in this order.
            QVERIFY(p.itensDaBarra().mid(0, 3) ==
                    (QList<QWidget*>{p.btnConfirmar, p.btnPorta, p.B_Sair}));
            QCOMPARE(p.btnConfirmar->text(), QStringLiteral("&Arquivos"));
            QCOMPARE(p.btnConfirmar->toolTip(), QStringLiteral("Envia .GRF para a Impressora"));
            QCOMPARE(p.btnPorta->toolTip(), QStringLiteral("Porta Impressora"));
            QCOMPARE(p.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
            QVERIFY(p.btnConfirmar->isEnabled());
            QCOMPARE(p.PageControl1->currentWidget(), p.tabPacotes);
            // Packages 1 and 2 belong to layout 2 and start ticked. Package 3 starts unticked.
            QCOMPARE(ids(*p.cds_Grf, QStringLiteral("ID_PACOTE_GRF")), QStringLiteral("1,2,3"));
            QCOMPARE(marcas(*p.cds_Grf), QStringLiteral("1,1,0"));
            QCOMPARE(p.cds_Grf->currentRow(), 0);
            // The click on row 2 ticks package 3. isEditing being false shows the change was
            // posted at once.
            clicaMarca(*p.grdGRFDBTV, 2);
            QCOMPARE(marcas(*p.cds_Grf), QStringLiteral("1,1,1"));
            QVERIFY(!p.cds_Grf->isEditing());
            QCOMPARE(ids(*p.cds_Layout, QStringLiteral("ID_LAYOUT_EXP")), QStringLiteral("2"));

            p.b_InverterSelecao->click();
            QCOMPARE(marcas(*p.cds_Grf), QStringLiteral("0,0,0"));
            p.b_InverterSelecao->click();
            QCOMPARE(marcas(*p.cds_Grf), QStringLiteral("1,1,1"));
            // Trace: 1,1,1 inverts to 0,0,0 and back to 1,1,1. Clearing and then inverting gives
            // 1,1,1. Clicking row 0 gives 0,1,1, and inverting that gives 1,0,0.
            p.b_DesmarcarTodos->click();
            p.b_InverterSelecao->click();
            QCOMPARE(marcas(*p.cds_Grf), QStringLiteral("1,1,1"));
            clicaMarca(*p.grdGRFDBTV, 0);
            p.b_InverterSelecao->click();
            QCOMPARE(marcas(*p.cds_Grf), QStringLiteral("1,0,0"));
            p.b_SelecionarTodos->click();
            QCOMPARE(marcas(*p.cds_Grf), QStringLiteral("1,1,1"));
            p.b_DesmarcarTodos->click();
            QCOMPARE(marcas(*p.cds_Grf), QStringLiteral("0,0,0"));
            // No package ticked: no file to send.
            labels::GravaPortaIni(QStringLiteral("LPT1"));
            p.btnConfirmar->click();
            QCOMPARE((*prompter)->texts(),
                     QStringList{QStringLiteral(
                         "É Necessário selecionar ao menos um pacote com arquivo!")});
            QCOMPARE((*prompter)->modalCount, 1);

            // Esc is the popup's "&Sair": the window closes and releases key 99.
            p.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&p));
            QTest::keyClick(&p, Qt::Key_Escape);
            QVERIFY(!p.isVisible());
        });
        // Runs after the window has closed: no CLAUSULA_IN row with key 99 may remain.
        data::Query chave(conn(), QStringLiteral("SELECT count(*) N FROM KORBE.CLAUSULA_IN "
                                                 "WHERE CHAVE = 99"));
        chave.open();
        QCOMPARE(chave.fieldByName(QStringLiteral("N")).asInteger(), 0);
    }

    // The packages grid groups by a title dragged to its box (the layouts grid has none); the
    // three mark commands expand every group and walk the packages in the grouped order, those
    // of collapsed groups included.
    void pacotesAgrupados() {
        carregaGrf([&](TF_ImpressaoGRF7& p) {
            ui::DataGrid& g = *p.grdGRFDBTV;
            // Only the packages grid has a group box, and it must be visible.
            QVERIFY(g.groupByBox() && g.groupByBox()->isVisible());
            QVERIFY(!p.grdLayout->groupByBox());
            QCOMPARE(marcas(*p.cds_Grf), QStringLiteral("1,1,0"));
            g.setGroupFields({QStringLiteral("DESCRICAO")});
            // Each of the three packages has its own description, so grouping shows three
            // collapsed group rows and no package rows.
            QCOMPARE(g.model()->rowCount(), 3); // three collapsed groups
            // The packages by description, as the groups come.
            QStringList descricoes;
            for (int r = 0; r < p.cds_Grf->recordCount(); ++r)
                descricoes << p.cds_Grf->valueAt(r, p.cds_Grf->fieldIndex("DESCRICAO")).toString();
            QStringList ordenadas = descricoes;
            std::sort(ordenadas.begin(), ordenadas.end(), [](const QString& a, const QString& b) {
                return QString::localeAwareCompare(a, b) < 0;
            });
            // Makes sure the record order is not already sorted, so the next comparison shows the
            // grouping really reordered the rows.
            QVERIFY(ordenadas != descricoes);
            QStringList vistas;
            // viewOrder holds record indexes in display order. Mapping them to descriptions must
            // give the locale-aware sorted list.
            for (int r : g.viewOrder())
                vistas << descricoes.at(r);
            QCOMPARE(vistas, ordenadas);

            // Inverting 1,1,0 gives 0,0,1. The groups are expanded: three group rows plus one
            // package under each makes six rows, with the group rows at 0, 2 and 4.
            p.b_InverterSelecao->click();
            QCOMPARE(marcas(*p.cds_Grf), QStringLiteral("0,0,1"));
            QCOMPARE(g.model()->rowCount(), 6);
            for (int v : {0, 2, 4})
                QVERIFY(g.isGroupRow(v) && g.isGroupExpanded(v));
            // The last package made current is the last one shown.
            QCOMPARE(p.cds_Grf->currentRow(), g.viewOrder().last());
            // With group 0 collapsed again, selecting all still ticks the package inside it and
            // expands it, so there are six rows once more.
            g.setGroupExpanded(0, false);
            p.b_SelecionarTodos->click();
            QCOMPARE(marcas(*p.cds_Grf), QStringLiteral("1,1,1"));
            QCOMPARE(g.model()->rowCount(), 6);
            p.B_Sair->click();
        });
    }

    void semArquivoDePorta() {
        carregaGrf([&](TF_ImpressaoGRF7& p) {
            // init removed PORT.INI, so "&Arquivos" shows an error prompt.
            p.btnConfirmar->click();
            QCOMPARE((*prompter)->texts(),
                     QStringList{QStringLiteral("A porta de impressão não foi selecionada!")});
            QCOMPARE((*prompter)->records.value(0).kind, ui::PromptKind::Error);
            QCOMPARE((*prompter)->modalCount, 1);
        });
    }

    // A port name is a value wherever it goes: PORT.INI gives it back as written, the port
    // table leads it to its file, and the send log stores it as typed, with nothing else changed.
    void portaHostil_data() { test::linhasHostis(); }
    void portaHostil() {
        QFETCH(QString, texto);
        // The port table maps the hostile text to an output file in the temporary folder.
        // KORBE_PORTAS points at the table, and reload makes PortTable read it.
        const QString saida = dir.filePath(QStringLiteral("hostil.grf"));
        const QString tabela = dir.filePath(QStringLiteral("portas.conf"));
        {
            QFile f(tabela);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write((texto + QStringLiteral(" = ") + saida + QLatin1Char('\n')).toUtf8());
        }
        EnvGuard portas("KORBE_PORTAS", QFile::encodeName(tabela));
        print::PortTable::reload();
        const auto recarrega = qScopeGuard([] { print::PortTable::reload(); });
        QFile::remove(saida);
        // Selects the log rows whose port equals the text. Single quotes are doubled for the SQL
        // literal.
        const std::vector<std::pair<std::string, std::string>> envio{
            {"korbe_pcp.arquivos_grf_impressao",
             "porta_impressao = '" + QString(texto).replace('\'', "''").toStdString() + "'"}};
        std::string antes, depois;
        carregaGrf([&](TF_ImpressaoGRF7& p) {
            arquivos(p, texto, [&](TF_ImpressaoGRF7_Enviar& a) {
                QCOMPARE(a.sPorta, texto);
                // Snapshots are taken with the same table and condition just before and just after
                // the click, and they must be equal.
                antes = db->retrato(envio);
                a.btnConfirmar->click();
                depois = db->retrato(envio);
                QCOMPARE((*prompter)->texts(),
                         QStringList{QStringLiteral("Procedimento de Envio concluído!")});
            });
        });
        QVERIFY(!antes.empty());
        QCOMPARE(depois, antes);
        QVERIFY(QFile::exists(saida));
        // Three log rows, one for each ticked file, carry the port exactly as typed.
        QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM korbe_pcp.arquivos_grf_impressao "
                                      "WHERE porta_impressao = '%1'")
                           .arg(QString(texto).replace('\'', "''"))),
                 QStringLiteral("3"));
    }

    // A typed path: every file written to it in turn, each after the one before, each sent file
    // unticked and logged with the user, the workstation and the port.
    void envioParaArquivo() {
        const QString caminho = dir.filePath(QStringLiteral("saida.grf"));
        // Removed first, so the content check below sees only what this send wrote.
        QFile::remove(caminho);
        carregaGrf([&](TF_ImpressaoGRF7& p) {
            arquivos(p, caminho, [&](TF_ImpressaoGRF7_Enviar& a) {
                QCOMPARE(a.windowTitle(), QStringLiteral("Selecionar Arquivos"));
                QCOMPARE(a.sPorta, caminho);
                data::RecordSet& itens = *p.cds_GrfItem;
                // The items are the files of the ticked packages 1 and 2: LOGOKORBE.GRF, SIF.GRF
                // and TRACES.GRF, all ticked.
                QCOMPARE(ids(itens, QStringLiteral("ID_ARQUIVOS_GRF")), QStringLiteral("1,2,3"));
                QCOMPARE(marcas(itens), QStringLiteral("1,1,1"));
                // A click on a tick changes it and posts the row at once.
                clicaMarca(*a.grdArquivos, 1);
                QCOMPARE(marcas(itens), QStringLiteral("1,0,1"));
                QVERIFY(!itens.isEditing());
                clicaMarca(*a.grdArquivos, 1);
                QCOMPARE(marcas(itens), QStringLiteral("1,1,1"));
                QVERIFY(!itens.isEditing());
                a.btnConfirmar->click();
                // One memo line for each file, in item order.
                QCOMPARE(linhas(*a.Memo1),
                         (QStringList{QStringLiteral("SUCESSO: Arquivo LOGOKORBE.GRF OK!"),
                                      QStringLiteral("SUCESSO: Arquivo SIF.GRF OK!"),
                                      QStringLiteral("SUCESSO: Arquivo TRACES.GRF OK!")}));
                // Each sent file is unticked and gets its status, and the current row returns to
                // the first item.
                QCOMPARE(marcas(itens), QStringLiteral("0,0,0"));
                QCOMPARE(status(itens), QStringList(3, QStringLiteral("Enviado com sucesso!")));
                QCOMPARE(itens.currentRow(), 0);
                QCOMPARE((*prompter)->texts(),
                         QStringList{QStringLiteral("Procedimento de Envio concluído!")});
                QCOMPARE((*prompter)->records.value(0).kind, ui::PromptKind::Information);

                // Nothing ticked any more.
                (*prompter)->clear();
                a.btnConfirmar->click();
                QCOMPARE(
                    (*prompter)->texts(),
                    QStringList{QStringLiteral("É Necessário selecionar ao menos um arquivo!")});
                // The memo was emptied by the second click before the refusal, so no lines remain
                // from the first send.
                QVERIFY(a.Memo1->toPlainText().isEmpty());
            });
        });
        // The three graphics are appended one after another in item order; none overwrites the one
        // before.
        QCOMPARE(QString::fromUtf8(leArquivo(caminho)), grf(QStringLiteral("LOGOKORBE.GRF")) +
                                                            grf(QStringLiteral("SIF.GRF")) +
                                                            grf(QStringLiteral("TRACES.GRF")));
        // The user is upper-cased from the "supervisor" login, the workstation comes from
        // ClientName, and 't' means data_impressao was set.
        const QString fim =
            QStringLiteral("|SUPERVISOR|ESTGRF01|") + caminho + QStringLiteral("|t");
        QCOMPARE(registros(), QStringLiteral("1|Logotipo Korbe|LOGOKORBE.GRF") + fim +
                                  QStringLiteral(";2|Selos SIF e exportação|SIF.GRF") + fim +
                                  QStringLiteral(";3|Selos SIF e exportação|TRACES.GRF") + fim);
    }

    // A port that cannot be created fails every file on its own, and nothing is logged.
    void portaQueNaoAbre() {
        // The folder "nao" does not exist, so the file cannot be created.
        const QString caminho = dir.filePath(QStringLiteral("nao/existe.grf"));
        carregaGrf([&](TF_ImpressaoGRF7& p) {
            arquivos(p, caminho, [&](TF_ImpressaoGRF7_Enviar& a) {
                a.btnConfirmar->click();
                QCOMPARE(linhas(*a.Memo1),
                         (QStringList{QStringLiteral("FALHA: Acesso Negado. Arquivo LOGOKORBE.GRF"),
                                      QStringLiteral("FALHA: Acesso Negado. Arquivo SIF.GRF"),
                                      QStringLiteral("FALHA: Acesso Negado. Arquivo TRACES.GRF")}));
                // Failed files keep their tick, so the user can send them again.
                QCOMPARE(status(*p.cds_GrfItem), QStringList(3, QStringLiteral("Falhou")));
                QCOMPARE(marcas(*p.cds_GrfItem), QStringLiteral("1,1,1"));
                QCOMPARE((*prompter)->texts(),
                         QStringList{QStringLiteral("Procedimento de Envio concluído com falhas, "
                                                    "verifique e tente novamente!")});
                QCOMPARE((*prompter)->records.value(0).kind, ui::PromptKind::Warning);
            });
        });
        // A failed send writes no log row.
        QCOMPARE(registros(), QString());
    }

    // A network printer: one connection per file. A log insert that fails after the send
    // reports that row failed and leaves it ticked; the others go on; sending again sends only
    // the failed one.
    void falhaNoRegistro() {
        // The trigger rejects only log rows for SIF.GRF, so that file reaches the printer and then
        // its log insert fails.
        sql(std::string(R"(
CREATE FUNCTION korbe_pcp.teste_recusa() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN RAISE EXCEPTION 'registro recusado'; END $$;
CREATE TRIGGER teste_recusa BEFORE INSERT ON korbe_pcp.arquivos_grf_impressao
    FOR EACH ROW WHEN (NEW.nome_arquivo = 'SIF.GRF') EXECUTE FUNCTION korbe_pcp.teste_recusa();)"));
        const QString porta = QString::fromLatin1(impressoraRede.endereco());
        // The listener is shared with janelaDePorta, so only connections after this count are
        // checked.
        const int antes = impressoraRede.conexoes().size();
        carregaGrf([&](TF_ImpressaoGRF7& p) {
            arquivos(p, porta, [&](TF_ImpressaoGRF7_Enviar& a) {
                data::RecordSet& itens = *p.cds_GrfItem;
                a.btnConfirmar->click();
                // SIF.GRF gets two lines: a success for the send, then a failure carrying the
                // database message for the log.
                QCOMPARE(linhas(*a.Memo1),
                         (QStringList{QStringLiteral("SUCESSO: Arquivo LOGOKORBE.GRF OK!"),
                                      QStringLiteral("SUCESSO: Arquivo SIF.GRF OK!"),
                                      QStringLiteral("FALHA: registro recusado. Arquivo SIF.GRF"),
                                      QStringLiteral("SUCESSO: Arquivo TRACES.GRF OK!")}));
                QCOMPARE(status(itens), (QStringList{QStringLiteral("Enviado com sucesso!"),
                                                     QStringLiteral("Falhou"),
                                                     QStringLiteral("Enviado com sucesso!")}));
                QCOMPARE(marcas(itens), QStringLiteral("0,1,0"));
                // Three connections, one per file, each carrying exactly that graphic's text.
                QVERIFY(impressoraRede.esperaConexoes(antes + 3));
                QCOMPARE(impressoraRede.conexoes().mid(antes),
                         (QList<QByteArray>{grf(QStringLiteral("LOGOKORBE.GRF")).toUtf8(),
                                            grf(QStringLiteral("SIF.GRF")).toUtf8(),
                                            grf(QStringLiteral("TRACES.GRF")).toUtf8()}));
                QCOMPARE((*prompter)->texts().value(0),
                         QStringLiteral("Procedimento de Envio concluído com falhas, verifique e "
                                        "tente novamente!"));

                // Only the trigger is dropped; the function stays in the database.
                sql(std::string("DROP TRIGGER teste_recusa ON korbe_pcp.arquivos_grf_impressao"));
                (*prompter)->clear();
                // Only SIF.GRF is still ticked, so one more connection is made and one more row is
                // logged.
                a.btnConfirmar->click();
                QCOMPARE(linhas(*a.Memo1),
                         QStringList{QStringLiteral("SUCESSO: Arquivo SIF.GRF OK!")});
                QCOMPARE(marcas(itens), QStringLiteral("0,0,0"));
                QVERIFY(impressoraRede.esperaConexoes(antes + 4));
                QCOMPARE(impressoraRede.conexoes().mid(antes + 3),
                         QList<QByteArray>{grf(QStringLiteral("SIF.GRF")).toUtf8()});
                QCOMPARE((*prompter)->texts(),
                         QStringList{QStringLiteral("Procedimento de Envio concluído!")});
            });
        });
        // LOGOKORBE.GRF and TRACES.GRF were logged by the first click and SIF.GRF by the second,
        // hence this order.
        QCOMPARE(valor(QStringLiteral("SELECT string_agg(nome_arquivo, ',' ORDER BY "
                                      "id_arquivos_grf_impressao) FROM "
                                      "korbe_pcp.arquivos_grf_impressao")),
                 QStringLiteral("LOGOKORBE.GRF,TRACES.GRF,SIF.GRF"));
    }

    // "PRN" is the CUPS default destination here (one text job a file); "GENERIC" is refused.
    void prnECupsEGeneric() {
        const int antes = impressoraCups.conexoes().size();
        carregaGrf([&](TF_ImpressaoGRF7& p) {
            // Inverting 1,1,0 gives 0,0,1.
            p.b_InverterSelecao->click(); // only package 3 ticked
            arquivos(p, QStringLiteral("PRN"), [&](TF_ImpressaoGRF7_Enviar& a) {
                a.btnConfirmar->click();
                QCOMPARE(linhas(*a.Memo1),
                         QStringList{QStringLiteral("SUCESSO: Arquivo AVULSO.GRF OK!")});
            });
            // The job reaches impressoraCups through the CUPS queue as exactly the graphic's text.
            // The server log is shown if it does not arrive.
            QVERIFY2(impressoraCups.esperaConexoes(antes + 1), qPrintable(cups.log()));
            QCOMPARE(impressoraCups.conexoes().value(antes),
                     QByteArray("~DGR:AVULSO.GRF,00002,001,FF00"));

            (*prompter)->clear();
            // "GENERIC" still opens the file window. It is refused only when sending, with an
            // error prompt and then the warning summary.
            arquivos(p, QStringLiteral("GENERIC"), [&](TF_ImpressaoGRF7_Enviar& a) {
                a.btnConfirmar->click();
                QCOMPARE(linhas(*a.Memo1),
                         QStringList{QStringLiteral(
                             "FALHA: Porta inválida! (GENERIC). Arquivo AVULSO.GRF")});
                QCOMPARE((*prompter)->texts(),
                         (QStringList{QStringLiteral("Porta inválida! (GENERIC)"),
                                      QStringLiteral("Procedimento de Envio concluído com falhas, "
                                                     "verifique e tente novamente!")}));
                QCOMPARE((*prompter)->records.value(0).kind, ui::PromptKind::Error);
            });
        });
        // Only the PRN send is logged. The refused GENERIC send leaves no row.
        QCOMPARE(registros(), QStringLiteral("4|Avulso|AVULSO.GRF|SUPERVISOR|ESTGRF01|PRN|t"));
    }

    // The port window: the ten names, the port of PORT.INI shown, a typed port stored, an
    // empty one refused.
    void janelaDePorta() {
        // COM3 is stored first so the combo box starts with it.
        labels::GravaPortaIni(QStringLiteral("COM3"));
        carregaGrf([&](TF_ImpressaoGRF7& p) {
            naJanelaPorta = [&](TF_PortaImpressao7& t) {
                QCOMPARE(t.windowTitle(), QStringLiteral("Porta Impressão"));
                QStringList nomes;
                for (int i = 0; i < t.ComboBox1->count(); ++i)
                    nomes << t.ComboBox1->itemText(i);
                QCOMPARE(nomes.join(u' '),
                         QStringLiteral("PRN TSPRN LPT1 LPT2 LPT3 LPT4 COM1 COM2 COM3 COM4"));
                QCOMPARE(t.ComboBox1->currentText(), QStringLiteral("COM3"));
                // An empty port keeps the window open and leaves PORT.INI as it was.
                t.ComboBox1->setEditText(QString());
                t.B_OK->click();
                QCOMPARE((*prompter)->texts(),
                         QStringList{QStringLiteral("A porta de impressão não foi selecionada!")});
                QVERIFY(t.isVisible());
                QCOMPARE(leArquivo(portaIni()), QByteArray("[PORTA] COM3"));
                t.ComboBox1->setEditText(QString::fromLatin1(impressoraRede.endereco()));
                t.B_OK->click();
                QVERIFY(!t.isVisible());
            };
            p.btnPorta->click();
            // The accepted address replaces the port in PORT.INI.
            QCOMPARE(leArquivo(portaIni()), "[PORTA] " + impressoraRede.endereco());

            // The typed port is the one "&Arquivos" hands to the file window and sends to.
            const QString endereco = QString::fromLatin1(impressoraRede.endereco());
            const int antes = impressoraRede.conexoes().size();
            bool vista = false;
            // "&Arquivos" reads PORT.INI, so the file window gets the address just typed.
            naJanelaArquivos = [&](TF_ImpressaoGRF7_Enviar& a) {
                vista = true;
                QCOMPARE(a.sPorta, endereco);
                a.btnConfirmar->click();
            };
            p.btnConfirmar->click();
            QVERIFY(vista);
            QVERIFY(impressoraRede.esperaConexoes(antes + 3));
            QCOMPARE(impressoraRede.conexoes().value(antes),
                     grf(QStringLiteral("LOGOKORBE.GRF")).toUtf8());
            // DISTINCT collapses the three rows into a single port, which must be the typed
            // address.
            QCOMPARE(valor(QStringLiteral("SELECT string_agg(DISTINCT porta_impressao, ',') "
                                          "FROM korbe_pcp.arquivos_grf_impressao")),
                     endereco);
        });
    }

    // The demo graphics are well-formed download commands: ~DGR:name,total,row, then exactly
    // `total` bytes of hexadecimal digits, a whole number of rows.
    void graficosDeDemonstracao() {
        // Only graphics of packages that some layout uses are checked.
        data::Query q(conn(),
                      QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM "
                                     "KORBE_PCP.ARQUIVOS_GRF WHERE ID_PACOTE_GRF IN "
                                     "(SELECT ID_PACOTE_GRF FROM KORBE_VEN.LAYOUT_EXP_GRF)"));
        q.open();
        QVERIFY(q.recordCount() >= 2);
        // Trace with the AVULSO.GRF row inserted in initTestCase: total 00002, row 001, data
        // "FF00" has 4 = 2*2 digits, and 2 % 1 == 0.
        const QRegularExpression dg(
            QStringLiteral("^~DGR:([A-Z0-9_]+\\.GRF),(\\d{5}),(\\d{3}),([0-9A-F]+)$"));
        for (; !q.eof(); q.next()) {
            const QString nome = q.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString();
            const auto m = dg.match(q.fieldByName(QStringLiteral("ARQUIVO")).asString());
            QVERIFY2(m.hasMatch(), qPrintable(nome));
            QCOMPARE(m.captured(1), nome);
            const int total = m.captured(2).toInt();
            // Two hex digits per byte, so the data holds twice `total` characters.
            QCOMPARE(m.captured(4).size(), 2 * total);
            QCOMPARE(total % m.captured(3).toInt(), 0);
        }
    }

    // Must run last: it empties the packages.
    void semPacotes() {
        // Deleted in this order because layout links, log rows and files hang off the packages.
        sql(std::string("DELETE FROM korbe_ven.layout_exp_grf; "
                        "DELETE FROM korbe_pcp.arquivos_grf_impressao; "
                        "DELETE FROM korbe_pcp.arquivos_grf; DELETE FROM korbe_pcp.pacote_grf"));
        carregaGrf([&](TF_ImpressaoGRF7& p) {
            QVERIFY(p.cds_Grf->isEmpty());
            // With no packages, "&Arquivos" is disabled.
            QVERIFY(!p.btnConfirmar->isEnabled());
        });
    }
};

// QtTest runs the private slots in declaration order, which is why semPacotes is declared last.
QTEST_MAIN(TstImpressaoGrf)
#include "tst_impressao_grf.moc"
