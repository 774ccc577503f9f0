// Template (ZPL) labels: the parameter list, the template chosen by the workstation's
// resolution, placeholders filled row by row, each label sent on its own to a network printer
// (a listener on 127.0.0.1), and the layout's use date recorded.
#include "LabelTestSupport.h"

#include "framework/SharedRoutines.h"
#include "labels/ImpressaoEtiqueta.h"
#include "labels/ModeloEtiqueta.h"
#include "labels/ParametrosEtiqueta.h"
#include "support/OuvinteTcp.h"

#include <QProgressBar>
#include <QSysInfo>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace korbe;
using korbe::test::EnvGuard;
using korbe::test::OuvinteTcp;
using korbe::test::sqlTexto;
using korbe::test::TestDatabase;

namespace {

// Kept as UTF-8 bytes and turned into QString where used.
const char* const ConsultaTeste = R"(SELECT id AS "ID", peca AS "PECA", hex AS "HEX", lado AS "LADO"
  FROM teste.etiqueta
 WHERE id <= :ATE
 ORDER BY id)";

} // namespace

// Runs template labels end to end: layout 901 is edited per case, labels go through the port table
// to a local listener, and each case reads back only the connections its run produced.
class TstModeloEtiqueta : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TGlobal_Library> lib;
    // Makes the workstation name resolve to ESTTESTE01, the station whose parametro_balanca row
    // defineLayout writes.
    std::unique_ptr<EnvGuard> estacao;
    QTemporaryDir dir;
    // Collects the data of each connection it accepts, in order; the port table points LPT1 at it.
    OuvinteTcp impressora;

    data::Connection& conn() { return lib->DBXConnection; }

    // The test layout 901 with these templates and query, and the workstation's resolution
    // code (null: no row).
    void defineLayout(const QString& t203, const QString& t300 = QStringLiteral("R300"),
                      const QString& t600 = QStringLiteral("R600"),
                      const QString& codigo = QStringLiteral("1"),
                      const QString& sql = QString::fromUtf8(ConsultaTeste)) {
        // Also clears data_ultima_utilizacao so usoRegistrado shows only this run. The station row
        // is replaced; a null codigo leaves none, so the default resolution applies.
        db->exec("UPDATE korbe_ven.layout_exp SET layout_etiqueta = " + sqlTexto(t203) +
                 ", layout_etiqueta_300dpi = " + sqlTexto(t300) +
                 ", layout_etiqueta_600dpi = " + sqlTexto(t600) + ", sql = " + sqlTexto(sql) +
                 ", data_ultima_utilizacao = NULL WHERE id_layout_exp = 901");
        db->exec("DELETE FROM korbe_pcp.parametro_balanca WHERE estacao = 'ESTTESTE01'");
        if (!codigo.isNull())
            db->exec("INSERT INTO korbe_pcp.parametro_balanca VALUES (1, 'ESTTESTE01', " +
                     sqlTexto(codigo) + ")");
    }

    // The server returns the boolean as text, so true reads as "t".
    bool usoRegistrado(int layout = 901) {
        return db->exec("SELECT data_ultima_utilizacao IS NOT NULL FROM korbe_ven.layout_exp "
                        "WHERE id_layout_exp = " +
                        std::to_string(layout)) == "t";
    }

    // Prints layout 901 (or `layout`) with the caller's query bound to ATE; returns the failure's
    // text ("" on success) and the labels that reached the printer, in order.
    QString imprime(QList<QByteArray>* etiquetas, int ate = 3, const QString& sql = QString(),
                    double layout = 901, const QString& porta = QStringLiteral("LPT1"),
                    QProgressBar* gauge = nullptr) {
        // Connections already received are skipped, so earlier cases' labels do not leak in.
        const int antes = impressora.conexoes().size();
        // The caller's query: ImprimeLayoutEtiqueta takes its parameters. An empty sql here makes
        // the run use the layout's own statement.
        data::Query q(conn(), QString::fromUtf8(ConsultaTeste));
        q.paramByName(QStringLiteral("ATE")).setAsInteger(ate);
        QString erro;
        try {
            // A false return without an exception is reported as the text "false".
            if (!labels::ImprimeLayoutEtiqueta(gauge, q, porta, sql, layout))
                erro = QStringLiteral("false");
        } catch (const std::exception& e) {
            erro = data::errorText(e);
        }
        // A last label marks the end of what this run sent.
        labels::EnviaImpressora(QStringLiteral("FIM"), QStringLiteral("LPT1"));
        // Polls every 5 ms for up to 10 seconds for the FIM connection.
        const QDeadlineTimer prazo(10000);
        QList<QByteArray> todas = impressora.conexoes();
        while (!todas.mid(antes).contains("FIM\r\n") && !prazo.hasExpired()) {
            QThread::msleep(5);
            todas = impressora.conexoes();
        }
        *etiquetas = todas.mid(antes, todas.indexOf("FIM\r\n", antes) - antes);
        return erro;
    }

private Q_SLOTS:
    void initTestCase() {
        db = std::make_unique<TestDatabase>("modelo");
        test::criaValoresDeEtiqueta(*db);
        db->exec("INSERT INTO korbe_ven.layout_exp (id_layout_exp, descricao, sql, ativo, "
                 "novo_layout) VALUES (901, 'teste ZPL', 'SELECT 1', 1, 1), "
                 "(902, 'clássico', 'SELECT 1', 1, 0)");
        // The lowercase letters check that the name is upper-cased before the station lookup.
        estacao = std::make_unique<EnvGuard>("ClientName", QByteArray("esttEste01"));
        // LPT1 maps to the listener's address; cleanup unsets KORBE_PORTAS and reloads the table.
        test::usaTabelaDePortas(dir, "LPT1 = " + impressora.endereco() + "\n");
        lib = std::make_unique<TGlobal_Library>();
        Global_Library = lib.get();
        // Opens the connection after the global library is installed.
        test::configure(*lib, *db, QStringLiteral("1"));
        conn().open();
    }

    // Releases in the reverse order of setup, then restores the port table.
    void cleanupTestCase() {
        Global_Library = nullptr;
        lib.reset();
        db.reset();
        estacao.reset();
        qunsetenv("KORBE_PORTAS");
        print::PortTable::reload();
    }

    // Each placeholder <<COLUMN>> is replaced by the row's value and every label gets CR LF
    // appended. Row 2 has a null PECA, so it fills with nothing.
    void preenchimento_data() {
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QList<QByteArray>>("esperado");
        QTest::newRow("marcador usado três vezes")
            << "<<PECA>>/<<PECA>>/<<PECA>>"
            << QList<QByteArray>{"Traseiro/Traseiro/Traseiro\r\n", "//\r\n",
                                 "Ponta De Agulha/Ponta De Agulha/Ponta De Agulha\r\n"};
        // <<peca>> has no match in this case alone, so it stays untouched while <<ID>> is filled.
        QTest::newRow("outra caixa sozinha não é trocada")
            << "<<peca>> <<ID>>"
            << QList<QByteArray>{"<<peca>> 1\r\n", "<<peca>> 2\r\n", "<<peca>> 3\r\n"};
        // Once <<PECA>> is present, <<Peca>> is filled too. Row 2 is left with only a space, so it
        // is not sent and two labels arrive.
        QTest::newRow("com a forma exata presente, as duas são trocadas")
            << "<<Peca>> <<PECA>>"
            << QList<QByteArray>{"Traseiro Traseiro\r\n",
                                 "Ponta De Agulha Ponta De Agulha\r\n"}; // row 2 is blank
        // Unknown names and an unclosed <<ID stay as written.
        QTest::newRow("marcador sem coluna fica como está")
            << "<<NADA>> <<ID>> <<ID"
            << QList<QByteArray>{"<<NADA>> 1 <<ID\r\n", "<<NADA>> 2 <<ID\r\n",
                                 "<<NADA>> 3 <<ID\r\n"};
        // <<UNICODE HEX>> turns the HEX column into text with HexParaTexto and sends it as UTF-8,
        // like the template's own accented text.
        QTest::newRow("UNICODE em UTF-8")
            << "^XA^CI28^FD<<UNICODE HEX>>^FS^FDPeça: <<PECA>>^FS^XZ"
            << QList<QByteArray>{"^XA^CI28^FDA\xC3\xA7\xC3\xA3o^FS^FDPe\xC3\xA7"
                                 "a: Traseiro^FS^XZ\r\n",
                                 "^XA^CI28^FD^FS^FDPe\xC3\xA7"
                                 "a: ^FS^XZ\r\n",
                                 "^XA^CI28^FDDianteiro^FS^FDPe\xC3\xA7"
                                 "a: Ponta De Agulha^FS^XZ\r\n"};
        // A label made only of whitespace is not sent; labels that are sent keep the template's
        // whitespace.
        QTest::newRow("etiqueta em branco não é enviada")
            << "\r\n  <<PECA>>\t"
            << QList<QByteArray>{"\r\n  Traseiro\t\r\n", "\r\n  Ponta De Agulha\t\r\n"};
    }
    void preenchimento() {
        QFETCH(QString, modelo);
        QFETCH(QList<QByteArray>, esperado);
        defineLayout(modelo);
        QList<QByteArray> etiquetas;
        QCOMPARE(imprime(&etiquetas), QString());
        QCOMPARE(etiquetas, esperado);
        QVERIFY(usoRegistrado());
    }

    // Codes 1, 2 and 3 pick the 203, 300 and 600 dpi template, and no station row means 203. Code
    // 4 sends nothing, yet the run succeeds and records its use.
    void resolucao_data() {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QList<QByteArray>>("esperado");
        QTest::newRow("1: 203 dpi") << "1" << QList<QByteArray>{"R203 1\r\n"};
        QTest::newRow("2: 300 dpi") << "2" << QList<QByteArray>{"R300 1\r\n"};
        QTest::newRow("3: 600 dpi") << "3" << QList<QByteArray>{"R600 1\r\n"};
        QTest::newRow("sem linha da estação: 203 dpi")
            << QString() << QList<QByteArray>{"R203 1\r\n"};
        QTest::newRow("4: nada é enviado, sem erro") << "4" << QList<QByteArray>{};
    }
    void resolucao() {
        QFETCH(QString, codigo);
        QFETCH(QList<QByteArray>, esperado);
        defineLayout(QStringLiteral("R203 <<ID>>"), QStringLiteral("R300 <<ID>>"),
                     QStringLiteral("R600 <<ID>>"), codigo);
        QList<QByteArray> etiquetas;
        QCOMPARE(imprime(&etiquetas, 1), QString());
        QCOMPARE(etiquetas, esperado);
        QVERIFY(usoRegistrado());
    }

    // Refusals before the template is loaded: nothing sent, no use recorded.
    void layoutRecusado_data() {
        QTest::addColumn<double>("layout");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("t203");
        QTest::addColumn<QString>("t300");
        QTest::addColumn<QString>("t600");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("mensagem");
        const QString sql = QString::fromUtf8(ConsultaTeste);
        QTest::newRow("layout inexistente")
            << 999.0 << sql << "x"
            << "x"
            << "x"
            << "1"
            << "Layout Etiqueta (999) não localizado. Por favor verifique.";
        QTest::newRow("layout clássico não é modelo")
            << 902.0 << sql << "x"
            << "x"
            << "x"
            << "1"
            << "Layout Etiqueta (902) não localizado. Por favor verifique.";
        // Spaces and line breaks alone count as empty SQL.
        QTest::newRow("comando SQL em branco")
            << 901.0 << " \r\n "
            << "x"
            << "x"
            << "x"
            << "1"
            << "O campo Comando SQL do Layout Etiqueta (901) está vazio. Por favor verifique.";
        QTest::newRow("ZPL 203 em branco") << 901.0 << sql << "  "
                                           << "x"
                                           << "x"
                                           << "1"
                                           << "O campo Código ZPL 203 dpi do Layout Etiqueta (901) "
                                              "está vazio. Por favor verifique.";
        // A null 300 dpi template is refused only because code 2 selects it.
        QTest::newRow("ZPL 300 nulo") << 901.0 << sql << "x" << QString() << "x"
                                      << "2"
                                      << "O campo Código ZPL 300 dpi do Layout Etiqueta (901) está "
                                         "vazio. Por favor verifique.";
        // A tab and a control character alone also count as empty.
        QTest::newRow("ZPL 600 em branco") << 901.0 << sql << "x"
                                           << "x"
                                           << "\t\x01"
                                           << "3"
                                           << "O campo Código ZPL 600 dpi do Layout Etiqueta (901) "
                                              "está vazio. Por favor verifique.";
    }
    void layoutRecusado() {
        QFETCH(double, layout);
        QFETCH(QString, sql);
        QFETCH(QString, t203);
        QFETCH(QString, t300);
        QFETCH(QString, t600);
        QFETCH(QString, codigo);
        QFETCH(QString, mensagem);
        defineLayout(t203, t300, t600, codigo, sql);
        QList<QByteArray> etiquetas;
        // Passes no SQL, so the layout's own statement, set by defineLayout, is the one checked.
        QCOMPARE(imprime(&etiquetas, 3, QString(), layout), mensagem);
        QVERIFY(etiquetas.isEmpty());
        QVERIFY(!usoRegistrado());
    }

    // Failures after the template is loaded: the use date is recorded all the same, and the
    // gauge is hidden.
    void falhaDepoisDoModelo_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("enviadas");
        // The layout's SQL asks for a parameter the caller's query does not have; the message
        // shows its name in upper case.
        QTest::newRow("parâmetro não previsto")
            << "SELECT id AS \"ID\" FROM teste.etiqueta WHERE id <= :ATE AND lado = :Lado_Peca"
            << "LPT1"
            << "Parâmetro (LADO_PECA) informado no SQL do Layout de Etiqueta (901) não previsto "
               "na Rotina de Impressão"
            << 0;
        // A server error reaches the caller with the database's own text.
        QTest::newRow("comando errado") << "SELECT nada FROM teste.etiqueta WHERE id <= :ATE"
                                        << "LPT1"
                                        << "column \"nada\" does not exist" << 0;
        // A port path in a missing folder fails on open with the system's ENOENT text.
        QTest::newRow("porta que não abre")
            << QString() << dir.filePath(QStringLiteral("nao/existe"))
            << "Problemas ao abrir a porta " + dir.filePath(QStringLiteral("nao/existe")) +
                   " da impressora !\n\n" + QString::fromLocal8Bit(std::strerror(ENOENT))
            << 0;
    }
    void falhaDepoisDoModelo() {
        QFETCH(QString, sql);
        QFETCH(QString, porta);
        QFETCH(QString, mensagem);
        QFETCH(int, enviadas);
        defineLayout(QStringLiteral("<<ID>>"));
        QProgressBar gauge;
        // Shown first, so isHidden can prove that the failure path hid it.
        gauge.show();
        QList<QByteArray> etiquetas;
        QCOMPARE(imprime(&etiquetas, 3, sql, 901, porta, &gauge), mensagem);
        QCOMPARE(etiquetas.size(), enviadas);
        QVERIFY(usoRegistrado());
        QVERIFY(gauge.isHidden());
    }

    // ATE 0 selects no rows: nothing is sent, yet the run succeeds and the use is recorded.
    void semLinhas() {
        defineLayout(QStringLiteral("<<ID>>"));
        QProgressBar gauge;
        QList<QByteArray> etiquetas;
        QCOMPARE(imprime(&etiquetas, 0, QString(), 901, QStringLiteral("LPT1"), &gauge), QString());
        QVERIFY(etiquetas.isEmpty());
        QVERIFY(usoRegistrado());
        QVERIFY(gauge.isHidden());
    }

    // The caller's statement replaces the layout's, so every label carries its constant.
    void sqlDoChamadorSubstituiODoLayout() {
        defineLayout(QStringLiteral("<<PECA>>"));
        QList<QByteArray> etiquetas;
        QCOMPARE(imprime(&etiquetas, 3,
                         QStringLiteral("SELECT 'Dianteiro' AS \"PECA\" FROM teste.etiqueta "
                                        "WHERE id <= :ATE")),
                 QString());
        QCOMPARE(etiquetas, (QList<QByteArray>{"Dianteiro\r\n", "Dianteiro\r\n", "Dianteiro\r\n"}));
    }

    // The one-pass filling gives what the replacements one after the other give, also where a
    // value or the template's text makes placeholders appear along the way.
    void preenchimentoDeUmaVez_data() {
        // Each case checks both filling paths against results worked out one replacement after
        // another. <<C>>|<<B>> gives y|y because C's value is <<B>>, and in <<<E>><B>> the null E
        // leaves <<B>>, which becomes y.
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("outra caixa com a exata") << "<<A>> <<a>> <<B>> <<Z>>"
                                                 << "x x y <<Z>>";
        QTest::newRow("colunas de nomes com caixas diferentes") << "<<Peca>>/<<PECA>>"
                                                                << "P1/P1";
        QTest::newRow("valor que traz um marcador") << "<<C>>|<<B>>"
                                                    << "y|y";
        QTest::newRow("nulo que junta um marcador novo") << "<<<E>><B>>"
                                                         << "y";
        // Both placeholders read HEX: one decoded, the other raw.
        QTest::newRow("UNICODE e simples da mesma coluna") << "<<UNICODE HEX>>-<<HEX>>"
                                                           << "AB-41004200";
        QTest::newRow("marcadores colados") << "<<A>><<E>><<B>>"
                                            << "xy";
        QTest::newRow("sem marcador") << "^XA^FDsem nada^FS^XZ"
                                      << "^XA^FDsem nada^FS^XZ";
        // A lone >> or an unclosed << is left as text.
        QTest::newRow("fechamento sem abertura") << "A>> <<A>> <<B"
                                                 << "A>> x <<B";
    }
    void preenchimentoDeUmaVez() {
        QFETCH(QString, modelo);
        QFETCH(QString, esperado);
        // One row with mixed-case names, a null and a value that contains a placeholder.
        data::Query linha(conn(),
                          QStringLiteral(R"(SELECT 'x' AS "A", '<<B>>' AS "C", 'P1' AS "PECA",
                                                           'P2' AS "Peca", NULL::text AS "E",
                                                           '41004200' AS "HEX", 'y' AS "B")"));
        linha.open();
        QCOMPARE(labels::preencheModelo(modelo, linha), esperado);
        // The same template and row must give the same text through the free function and through
        // the class.
        QCOMPARE(labels::ModeloEtiqueta(modelo).preenche(linha), esperado);
    }

    // Add returns the new index even for a name that differs only in case. Lookups ignore case and
    // return the first entry, so valor is 0042. A missing name gives nullptr.
    void parametros() {
        labels::TParametrosEtiquetaList lista;
        auto p = std::make_unique<labels::TParametrosEtiqueta>();
        p->nome = QStringLiteral("Cracha");
        p->valor = QStringLiteral("0042");
        QCOMPARE(lista.Add(std::move(p)), 0);
        auto q = std::make_unique<labels::TParametrosEtiqueta>();
        q->nome = QStringLiteral("CRACHA");
        QCOMPARE(lista.Add(std::move(q)), 1);
        QVERIFY(lista.GetParam(QStringLiteral("cRACHA")));
        QCOMPARE(lista.GetParam(QStringLiteral("cRACHA"))->valor, QVariant(QStringLiteral("0042")));
        QCOMPARE(lista.Params(QStringLiteral("CRACHA")), lista.Items(0));
        QCOMPARE(lista.GetParam(QStringLiteral("BANDA")), nullptr);
    }

    // The print query binds each parameter with the type it has in the caller's query, also
    // when its value is null: a parameter alone or in a function of several types has it.
    void parametrosComTipo_data() {
        QTest::addColumn<QString>("como");
        QTest::addColumn<QByteArray>("esperado");
        QTest::newRow("data") << "data" << QByteArray("date 2026-12-14\r\n");
        QTest::newRow("data e hora")
            << "dataHora" << QByteArray("timestamp without time zone 2026-12-14 07:05:00\r\n");
        QTest::newRow("número") << "numero" << QByteArray("numeric 131.5\r\n");
        QTest::newRow("número nulo") << "numeroNulo" << QByteArray("numeric \r\n");
        QTest::newRow("inteiro") << "inteiro" << QByteArray("bigint 42\r\n");
        QTest::newRow("texto") << "texto" << QByteArray("text 0042\r\n");
        QTest::newRow("texto vazio") << "textoVazio" << QByteArray("text \r\n");
    }
    // Sets P on the caller's query in the way each row names; the print statement then takes it
    // from there.
    void parametrosComTipo() {
        QFETCH(QString, como);
        QFETCH(QByteArray, esperado);
        defineLayout(QStringLiteral("<<TIPO>> <<TEXTO>>"));
        data::Query chamador(conn(), QStringLiteral("SELECT :P"));
        data::Param& p = chamador.paramByName(QStringLiteral("P"));
        if (como == QLatin1String("data"))
            p.setAsDate(QDate(2026, 12, 14));
        else if (como == QLatin1String("dataHora"))
            p.setAsDateTime(QDateTime(QDate(2026, 12, 14), QTime(7, 5)));
        else if (como == QLatin1String("numero"))
            p.setAsFloat(131.5);
        else if (como == QLatin1String("numeroNulo"))
            p.setValue(QVariant(QMetaType::fromType<double>()));
        else if (como == QLatin1String("inteiro"))
            p.setAsInteger(42);
        else if (como == QLatin1String("texto"))
            p.setAsString(QStringLiteral("0042"));
        else
            p.setAsString(QString());
        const int antes = impressora.conexoes().size();
        try {
            // Runs without a gauge; any exception fails the case with its text.
            QVERIFY(labels::ImprimeLayoutEtiqueta(
                nullptr, chamador, QStringLiteral("LPT1"),
                QStringLiteral("SELECT pg_typeof(:P)::text AS \"TIPO\", :P::text AS \"TEXTO\""),
                901));
        } catch (const std::exception& e) {
            QFAIL(qPrintable(data::errorText(e)));
        }
        // Waits until one more connection has arrived before reading it.
        QVERIFY(impressora.esperaConexoes(antes + 1));
        QCOMPARE(impressora.conexoes().value(antes), esperado);
    }

    // Each 4 hex digits are one UTF-16 unit, low byte first ("41004200" gives AB). Decoding stops
    // at the first pair that is not hex, and leftover digits or a lone byte are dropped.
    void hexParaTexto_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("texto");
        QTest::newRow("AB") << "41004200"
                            << "AB";
        QTest::newRow("minúsculas") << "e900e700"
                                    << "éç";
        QTest::newRow("dígito ímpar ignorado") << "410042000"
                                               << "AB";
        QTest::newRow("byte ímpar ignorado") << "410042"
                                             << "A";
        QTest::newRow("para no primeiro par que não é hexa") << "41004G004300"
                                                             << "A";
        QTest::newRow("sinal não é dígito") << "+1004200"
                                            << "";
        // Two units that form a surrogate pair decode to a single character.
        QTest::newRow("par de substitutos") << "3DD804DC" << QString::fromUcs4(U"\U0001F404");
        QTest::newRow("vazio") << ""
                               << "";
    }
    void hexParaTexto() {
        QFETCH(QString, hex);
        QFETCH(QString, texto);
        QCOMPARE(labels::HexParaTexto(hex), texto);
    }

    // A usable ClientName is upper-cased and cut to 15 characters; the rows that expect computador
    // fall back to the host name, cut and upper-cased the same way.
    void nomeEstacao_data() {
        QTest::addColumn<QByteArray>("clientName");
        QTest::addColumn<QString>("esperado");
        const QString computador = QSysInfo::machineHostName().left(15).toUpper();
        QTest::newRow("ClientName") << QByteArray("balanca02") << "BALANCA02";
        QTest::newRow("só 15 caracteres") << QByteArray("estacao-da-desossa") << "ESTACAO-DA-DESO";
        QTest::newRow("Console") << QByteArray("Console") << computador;
        QTest::newRow("curto") << QByteArray(" abc ") << computador;
        QTest::newRow("em branco") << QByteArray("   ") << computador;
        QTest::newRow("ausente") << QByteArray() << computador;
    }
    void nomeEstacao() {
        QFETCH(QByteArray, clientName);
        QFETCH(QString, esperado);
        // An empty optional removes the variable, for the "ausente" row.
        EnvGuard g("ClientName",
                   clientName.isNull() ? std::nullopt : std::optional<QByteArray>(clientName));
        QCOMPARE(labels::NomeEstacao(), esperado);
    }

    // The demo plant's template layout for one carcass: six labels (two sides, three pieces),
    // real ZPL for each resolution, accented text in UTF-8, nothing left unfilled.
    void etiquetaZplDaDemonstracao_data() {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QByteArray>("largura");
        QTest::newRow("203 dpi") << "1" << QByteArray("^PW812");
        QTest::newRow("300 dpi") << "2" << QByteArray("^PW1218");
        QTest::newRow("600 dpi") << "3" << QByteArray("^PW2436");
    }
    void etiquetaZplDaDemonstracao() {
        QFETCH(QString, codigo);
        QFETCH(QByteArray, largura);
        // Sets the station's resolution directly, since this case prints layout 2, not 901.
        db->exec("DELETE FROM korbe_pcp.parametro_balanca WHERE estacao = 'ESTTESTE01'");
        db->exec("INSERT INTO korbe_pcp.parametro_balanca VALUES (1, 'ESTTESTE01', " +
                 sqlTexto(codigo) + ")");
        // Picks a company 1 record whose owner name has a character outside printable ASCII, so
        // the UTF-8 output is checked with real data.
        data::Query rec(
            conn(), QStringLiteral("SELECT R.CRACHA, R.DATA_ABATE, EN.NOME FROM "
                                   "KORBE_PEC.REGISTRO_ABATE R JOIN KORBE_PEC.LOTE_ABATE L ON "
                                   "L.ID_LOTE_ABATE = R.ID_LOTE_ABATE JOIN "
                                   "KORBE_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = "
                                   "L.ID_ORDEM_COMPRA_GADO JOIN KORBE_VEN.ENTIDADE EN ON "
                                   "EN.ID_ENTIDADE = OC.ID_ENTIDADE_PROPRIETARIO WHERE "
                                   "R.CODIGO_EMPRESA = 1 AND R.ID_CARCACA_PESAGEM IS NOT NULL "
                                   "AND EN.NOME ~ '[^ -~]' ORDER BY R.ID_REGISTRO_ABATE LIMIT 1"));
        rec.open();
        QVERIFY(!rec.isEmpty());
        // Layout 2's active SQL serves as both the caller's query and the print statement.
        data::Query Q_SQL(conn(),
                          LookupValor(QStringLiteral("KORBE_VEN.LAYOUT_EXP"), QStringLiteral("SQL"),
                                      QStringLiteral("ID_LAYOUT_EXP"), QStringLiteral("2"),
                                      QStringLiteral("ATIVO = 1"))
                              .toString());
        Q_SQL.paramByName(QStringLiteral("DATA_ABATE")).setValue(rec.field(1).value());
        Q_SQL.paramByName(QStringLiteral("EMPRESA")).setAsFloat(1);
        Q_SQL.paramByName(QStringLiteral("CRACHA")).setAsString(rec.field(0).asString());
        const int antes = impressora.conexoes().size();
        QVERIFY(
            labels::ImprimeLayoutEtiqueta(nullptr, Q_SQL, QStringLiteral("LPT1"), Q_SQL.sql(), 2));
        // Waits for the six labels before slicing them.
        QVERIFY(impressora.esperaConexoes(antes + 6));
        const QList<QByteArray> etiquetas = impressora.conexoes().mid(antes);
        QCOMPARE(etiquetas.size(), 6);
        const QByteArray pecas[] = {"Traseiro", "Ponta De Agulha", "Dianteiro"};
        // Labels 0 to 2 are band A and 3 to 5 band B, each in piece order, so i % 3 selects the
        // piece.
        for (int i = 0; i < 6; ++i) {
            const QByteArray& e = etiquetas.at(i);
            QVERIFY2(e.startsWith("^XA\n^CI28\n" + largura + "\n"), e.constData());
            QVERIFY(e.endsWith("^XZ\r\n"));
            QVERIFY(!e.contains("<<"));
            QVERIFY(e.contains("FRIGOR\xC3\x8D"
                               "FICO KORBE"));
            QVERIFY(e.contains("PECUARISTA: " + rec.field(2).asString().toUtf8() + "^FS"));
            QVERIFY(e.contains("BANDA " + QByteArray(i < 3 ? "A" : "B") + " - " + pecas[i % 3]));
            QVERIFY(e.contains("^BC"));
            // The barcode data is the badge, the band letter and the piece number 1 to 3.
            QVERIFY(e.contains(rec.field(0).asString().toUtf8() + (i < 3 ? "A" : "B") +
                               QByteArray::number(i % 3 + 1) + "^FS"));
        }
    }
};

QTEST_MAIN(TstModeloEtiqueta)
#include "tst_modelo_etiqueta.moc"
