// The search dialog and the lookup button on their own: the statement rules, the dialog over a
// demo catalogue (search among the fetched rows and through the database, sort, OK and cancel)
// and the button (choice, cancel, F3, the check of a typed code).
//
// Statements are captured where they leave the process: this program provides its own PQexec and
// PQexecParams, which note the text and the parameter values and hand the call on to libpq's.
#include "framework/PesquisaGlobal.h"
#include "framework/TF_PesquisaGlobal_kb.h"
#include "framework/TkbPesquisa.h"
#include "platform/data/Connection.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/DataGrid.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/TextosHostis.h"

#include <dlfcn.h>
#include <libpq-fe.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <string>
#include <vector>

namespace {

// One statement as it left the process: its text and, per parameter, the value read as UTF-8 text,
// or nullopt where the value array or that entry is null.
struct Enviado {
    QString sql;
    QList<std::optional<QString>> valores;
};
// Every statement sent through the two wrappers below, in call order. It is shared by all tests,
// so init() clears it and some tests clear it again to count from a known point; statements are
// recorded before libpq runs them, so ones the server refuses are counted too.
std::vector<Enviado> enviados;

using ExecParamsFn = PGresult* (*)(PGconn*, const char*, int, const Oid*, const char* const*,
                                   const int*, const int*, int);
using ExecFn = PGresult* (*)(PGconn*, const char*);

} // namespace

// With C linkage in the test program, this definition is found before libpq's, so the framework's
// parameterised statements land here. The bound values are noted beside the text, which lets a
// test prove that typed text travelled as a parameter and not inside the SQL.
extern "C" PGresult* PQexecParams(PGconn* conn, const char* command, int nParams,
                                  const Oid* paramTypes, const char* const* paramValues,
                                  const int* paramLengths, const int* paramFormats,
                                  int resultFormat) {
    // RTLD_NEXT finds the next PQexecParams in the library search order, past this one; being
    // static, the lookup happens on the first call only.
    static auto real = reinterpret_cast<ExecParamsFn>(dlsym(RTLD_NEXT, "PQexecParams"));
    // The parameters are recorded in position order, so valores[0] corresponds to $1.
    Enviado e{QString::fromUtf8(command), {}};
    for (int i = 0; i < nParams; ++i)
        e.valores << (paramValues && paramValues[i]
                          ? std::optional<QString>(QString::fromUtf8(paramValues[i]))
                          : std::nullopt);
    // The statement is noted before the real call, so it is in enviados even if the server rejects
    // it.
    enviados.push_back(e);
    return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                resultFormat);
}

// Same capture for statements without parameters, such as the dialog's opening statement when
// every row is fetched at once.
extern "C" PGresult* PQexec(PGconn* conn, const char* query) {
    static auto real = reinterpret_cast<ExecFn>(dlsym(RTLD_NEXT, "PQexec"));
    enviados.push_back({QString::fromUtf8(query), {}});
    return real(conn, query);
}

using namespace korbe;
using framework::CaixaPesquisa;
using framework::pgStyle;
using framework::TF_PesquisaGlobal_kb;
using framework::TkbPesquisa;
using framework::TOperador;

namespace {

// Six reason rows. 'CT' and 'ct' differ only in case, and 'FR' has a NULL ativo, which the
// COALESCE in kMotivos counts as active. 'XX' is inactive and never listed. So kMotivos yields
// five rows: AB, CT, FR, HM, ct.
const char* kDemo = R"SQL(
CREATE SCHEMA pesquisa_demo;
CREATE TABLE pesquisa_demo.motivo (
    sigla     varchar(10) PRIMARY KEY,
    descricao varchar(60) NOT NULL,
    pontos    numeric(6),
    ativo     numeric(1));
INSERT INTO pesquisa_demo.motivo VALUES
    ('AB', 'ABSCESSO', 10, 1), ('CT', 'CONTUSÃO', 20, 1), ('FR', 'FRATURA', 30, NULL),
    ('ct', 'contusão leve', 21, 1), ('HM', 'HEMATOMA', 12, 1), ('XX', 'INATIVO', 99, 0);
)SQL";

// The statement every dialog test opens. Each column carries a caption in double quotes, which the
// dialog shows as its header. Columns are counted from 1: Sigla, Descrição, Pontos.
const QString kMotivos =
    QStringLiteral("SELECT SIGLA \"Sigla\", DESCRICAO \"Descrição\", PONTOS \"Pontos\"\n"
                   "FROM PESQUISA_DEMO.MOTIVO\nWHERE COALESCE(ATIVO, 1) = 1");

// The codes of a record set's rows in the order the grid shows them.
QStringList codigosDaGrade(TF_PesquisaGlobal_kb& d) {
    // viewOrder() gives record rows in the order the grid displays them. Column 0 of the record
    // set is the code, so this reflects any sort or filter the grid applied.
    QStringList out;
    for (int row : d.cxGrid1DBTableView1->viewOrder())
        out << d.cdsPesquisa->valueAt(row, 0).toString();
    return out;
}

// The text of each statement sent from index inicio on, for counting and for failure messages.
QStringList enviadosDesde(size_t inicio) {
    QStringList out;
    for (size_t i = inicio; i < enviados.size(); ++i)
        out << enviados[i].sql;
    return out;
}

// A window with the lookup button, its return box, a description label and another box.
struct JanelaComPesquisa : QWidget {
    // Receives the chosen code, as column 1 of kMotivos.
    QLineEdit* codigo;
    // Receives the chosen row's description, from column 2.
    QLabel* descricao;
    // A second box for focus to leave to or come from, so that focus moves and exits from the code
    // box can be observed.
    QLineEdit* outro;
    // The button is parented to the window like the other widgets, so they are all destroyed with
    // it.
    TkbPesquisa* botao;
    // Points the button at the shared connection and kMotivos, returning column 1 into codigo and
    // column 2 into the label.
    explicit JanelaComPesquisa(data::Connection& conn) {
        auto* lay = new QVBoxLayout(this);
        codigo = new QLineEdit(this);
        descricao = new QLabel(this);
        outro = new QLineEdit(this);
        botao = new TkbPesquisa(this);
        botao->setObjectName(QStringLiteral("kbPesquisa1"));
        lay->addWidget(codigo);
        lay->addWidget(descricao);
        lay->addWidget(outro);
        lay->addWidget(botao);
        framework::TValtorna& o = botao->ValtornaOptions();
        o.setConnection(&conn);
        o.setSQL(kMotivos);
        o.setResult(1);
        o.setResultDesc(2);
        o.setReturn(codigo);
        o.setDescription(descricao);
    }
    // Returns whether the window became active within QTest's wait. Focus and exit checks only
    // work on an active window, so callers verify this.
    bool mostra() {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
};

// A modal handler that chooses the row with a code (or cancels when it is empty).
std::function<int(QDialog&)> escolhe(const QString& codigo) {
    // The prompter hands over the dialog as a QDialog; the cast is sound because these handlers
    // are only set while a TF_PesquisaGlobal_kb runs modal.
    return [codigo](QDialog& w) {
        auto& d = static_cast<TF_PesquisaGlobal_kb&>(w);
        w.show();
        QCoreApplication::processEvents();
        // locate() makes the row whose SIGLA matches the current one, so OK returns it. A code
        // that is not listed falls back to cancelling, the same as an empty code.
        if (codigo.isEmpty() || !d.cdsPesquisa->locate(QStringLiteral("SIGLA"), codigo))
            d.B_Cancela->click();
        else
            d.B_OK->click();
        // The click has already ended the dialog with Accepted or Rejected; that result is what
        // the prompter reports back to the code running the dialog modal.
        return w.result();
    };
}

// Processing events after show() lets layout and visibility settle before the test reads widget
// state.
void mostra(QDialog& d) {
    d.show();
    QCoreApplication::processEvents();
}

} // namespace

// QTest runs each private slot as a test, calling init() before and cleanup() after each one, and
// once per data row for slots with a _data companion.
class TestPesquisa : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // statement rules
    void extraiCampos_data();
    void extraiCampos();
    void predicado_data();
    void predicado();
    void filtroPesquisa_data();
    void filtroPesquisa();
    void comandoPesquisa_data();
    void comandoPesquisa();

    // the dialog
    void abreOCatalogoComUmComando();
    void estiloSimplesMostraSoAGrade();
    void pesquisaEmMemoriaAoDigitar_data();
    void pesquisaEmMemoriaAoDigitar();
    void textoNaoNumericoEmCampoNumerico();
    void pesquisaNoBancoSoComEnter_data();
    void pesquisaNoBancoSoComEnter();
    void localizarPeloBotaoEPeloMenu();
    void ordenacaoNoBancoEnviaADirecaoMostrada();
    void ordenacaoEmMemoriaNaoVaiAoBanco();
    void okECancela_data();
    void okECancela();
    void comandoRecusadoAbreAGradeVazia();
    void pesquisaAposAberturaRecusada_data();
    void pesquisaAposAberturaRecusada();

    // the lookup button
    void escolhaPreencheReturnEDescricao();
    void cancelarMantemReturnERodaOnClick();
    void opcoesChegamAoDialogo();
    void f3NoReturnAbreAPesquisa_data();
    void f3NoReturnAbreAPesquisa();
    void saidaDoReturnConfereOCodigo_data();
    void saidaDoReturnConfereOCodigo();

    // hostile text
    void textoHostil_data();
    void textoHostil();

private:
    // Only valid between init() and cleanup(), while prompter_ holds a ScopedPrompter.
    test::ScriptedPrompter& p() { return **prompter_; }
    // Each dialog test builds its own dialog on the connection shared by the whole run.
    std::unique_ptr<TF_PesquisaGlobal_kb> novoDialogo() {
        return std::make_unique<TF_PesquisaGlobal_kb>(*conn_);
    }

    // The test database lives for the whole run; one connection to it is opened once in
    // initTestCase.
    std::unique_ptr<test::TestDatabase> db_;
    std::unique_ptr<data::Connection> conn_;
    // Recreated for every test, so onModal, records and modalCount never carry over from one test
    // or data row to the next.
    std::unique_ptr<test::ScopedPrompter> prompter_;
};

// Creates the database and loads the demo schema before the connection opens, so the connection
// sees the tables. The admin connection string is used for both.
void TestPesquisa::initTestCase() {
    db_ = std::make_unique<test::TestDatabase>("pesquisa");
    db_->exec(kDemo);
    conn_ = std::make_unique<data::Connection>();
    conn_->setServer(QString::fromStdString(db_->adminConninfo()));
    conn_->open();
}

// A fresh prompter and an empty capture list for each test and data row.
void TestPesquisa::init() {
    prompter_ = std::make_unique<test::ScopedPrompter>();
    enviados.clear();
}

void TestPesquisa::cleanup() {
    prompter_.reset();
}

// ---------------------------------------------------------------- statement rules

void TestPesquisa::extraiCampos_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("campos");
    QTest::addColumn<QString>("select");
    // Each caption is taken out with its quotes, and the space before it stays: CODIGO "Código",
    // becomes CODIGO , .
    QTest::newRow("two captions") << "SELECT CODIGO \"Código\", NOME \"Nome\" FROM T"
                                  << QStringList{"Código", "Nome"}
                                  << "SELECT CODIGO , NOME  FROM T";
    // "X" is both a column caption and an ORDER BY target. It appears once in Campos, and every
    // quoted occurrence is stripped from Select, even the one in ORDER BY.
    QTest::newRow("a caption twice is listed once and removed everywhere")
        << "SELECT A \"X\", B \"Y\" FROM T ORDER BY \"X\"" << QStringList{"X", "Y"}
        << "SELECT A , B  FROM T ORDER BY ";
    QTest::newRow("no double quotes")
        << "SELECT A, B FROM T" << QStringList{} << "SELECT A, B FROM T";
    // Only closed quote pairs leave Select, so the unterminated "Bravo stays in the text while
    // Campos still receives a shortened name.
    QTest::newRow("a caption running to the end loses its last character")
        << "SELECT A \"Alfa\", B \"Bravo" << QStringList{"Alfa", "Brav"} << "SELECT A , B \"Bravo";
}

void TestPesquisa::extraiCampos() {
    QFETCH(QString, sql);
    QFETCH(QStringList, campos);
    QFETCH(QString, select);
    // One call yields both the caption list and the statement with the captions removed.
    const framework::CamposPesquisa r = framework::ExtraiCampos(sql);
    QCOMPARE(r.Campos, campos);
    QCOMPARE(r.Select, select);
}

void TestPesquisa::predicado_data() {
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("valor");
    const QString t = QStringLiteral("  CONT ");
    // The three LIKE operators trim the text ("  CONT " becomes CONT) and place % at the end, at
    // the start or at both ends.
    QTest::newRow("Iniciado") << "Iniciado"
                              << "LIKE"
                              << "CONT%";
    QTest::newRow("Finalizado") << "Finalizado"
                                << "LIKE"
                                << "%CONT";
    QTest::newRow("Contendo") << "Contendo"
                              << "LIKE"
                              << "%CONT%";
    // The six comparison operators pass through unchanged, with the trimmed text as the value.
    for (const char* op : {"=", "<", "<=", ">", ">=", "<>"})
        QTest::newRow(op) << op << op << "CONT";
}

void TestPesquisa::predicado() {
    QFETCH(QString, operador);
    QFETCH(QString, op);
    QFETCH(QString, valor);
    const framework::Comparacao c = framework::Predicado(operador, QStringLiteral("  CONT "));
    QCOMPARE(c.op, op);
    QCOMPARE(c.valor, valor);
    // Checked on every row: three LIKE names plus six comparisons make nine operators. Positions
    // count from 1 in Open: Iniciado 1, Finalizado 2, Contendo 3, = 4, < 5, <= 6, > 7, >= 8, <> 9.
    QCOMPARE(framework::OperadoresPesquisa().size(), 9);
}

void TestPesquisa::filtroPesquisa_data() {
    QTest::addColumn<bool>("numerico");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("filtro");
    // The in-memory filter puts the field name in brackets and the text inside a single-quoted
    // literal.
    QTest::newRow("text, Contendo") << false << "Contendo"
                                    << "CON"
                                    << "[F] LIKE '%CON%'";
    // D'AGUA becomes 'D''AGUA', so the quote stays inside the literal.
    QTest::newRow("a quote is doubled") << false << "="
                                        << "D'AGUA"
                                        << "[F] = 'D''AGUA'";
    // The doubled quote keeps X' OR 1=1 as part of the pattern, which then gets the Iniciado
    // wildcard.
    QTest::newRow("a quote cannot end the literal") << false << "Iniciado"
                                                    << "X' OR 1=1"
                                                    << "[F] LIKE 'X'' OR 1=1%'";
    // On a numeric field, Contendo becomes equality and the text keeps its leading space, giving '
    // 12'.
    QTest::newRow("numeric, Contendo: equality with the untrimmed text") << true << "Contendo"
                                                                         << " 12"
                                                                         << "[F] = ' 12'";
    // Other operators on a numeric field trim the text: " 12 " gives '12'.
    QTest::newRow("numeric, >=") << true << ">="
                                 << " 12 "
                                 << "[F] >= '12'";
}

void TestPesquisa::filtroPesquisa() {
    QFETCH(bool, numerico);
    QFETCH(QString, operador);
    QFETCH(QString, texto);
    QFETCH(QString, filtro);
    QCOMPARE(framework::FiltroPesquisa(QStringLiteral("F"), numerico, operador, texto), filtro);
}

void TestPesquisa::comandoPesquisa_data() {
    QTest::addColumn<int>("caixa");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("valor");
    // Maiusculas wraps the column in Upper() after casting it to text. The value here is only
    // trimmed and wrapped in %, not upper-cased: " con " gives %con%.
    QTest::newRow("upper case, LIKE") << int(CaixaPesquisa::Maiusculas) << "Contendo"
                                      << "WHERE Upper(CAST(\"Descrição\" AS text)) LIKE :VALOR"
                                      << "%con%";
    // Minusculas uses Lower(), and = adds no wildcards.
    QTest::newRow("lower case, =") << int(CaixaPesquisa::Minusculas) << "="
                                   << "WHERE Lower(CAST(\"Descrição\" AS text)) = :VALOR"
                                   << "con";
    // Identico with a LIKE operator still casts to text, since LIKE needs text.
    QTest::newRow("as typed, LIKE: compared as text")
        << int(CaixaPesquisa::Identico) << "Finalizado"
        << "WHERE CAST(\"Descrição\" AS text) LIKE :VALOR"
        << "%con";
    // Identico with a comparison compares in the column's own type, with no cast.
    QTest::newRow("as typed, <: in the column's type") << int(CaixaPesquisa::Identico) << "<"
                                                       << "WHERE \"Descrição\" < :VALOR"
                                                       << "con";
}

void TestPesquisa::comandoPesquisa() {
    QFETCH(int, caixa);
    QFETCH(QString, operador);
    QFETCH(QString, where);
    QFETCH(QString, valor);
    // A caption-bearing statement, with an empty order field.
    framework::ComandoPesquisa c(QStringLiteral("SELECT 1 \"Descrição\""), QString());
    // The statement sits inside a subquery named PESQUISA, followed by two marker comments that
    // the filter and the order are written after.
    QCOMPARE(c.texto(), QStringLiteral("SELECT * FROM (\nSELECT 1 \"Descrição\"\n) PESQUISA\n"
                                       "/* Clausula WHERE */\n/* Clausula ORDER BY */"));
    // The filter line goes right after the WHERE marker, with the value as the named :VALOR
    // placeholder.
    c.defineFiltro(QStringLiteral("Descrição"), CaixaPesquisa(caixa), operador,
                   QStringLiteral(" con "));
    // Sort fields are written in list order, each with its direction.
    c.defineOrdenacao({{QStringLiteral("Descrição"), Qt::DescendingOrder},
                       {QStringLiteral("Sigla"), Qt::AscendingOrder}});
    QCOMPARE(c.texto(), QStringLiteral("SELECT * FROM (\nSELECT 1 \"Descrição\"\n) PESQUISA\n"
                                       "/* Clausula WHERE */\n%1\n/* Clausula ORDER BY */\n"
                                       "ORDER BY \"Descrição\" DESC, \"Sigla\" ASC")
                            .arg(where));
    // valor() is what gets bound to :VALOR, so the text never enters texto().
    QCOMPARE(c.valor().toString(), valor);
    // Every sort removed: no ORDER BY at all.
    c.defineOrdenacao({});
    QVERIFY(!c.texto().contains(QStringLiteral("ORDER BY \"")));
    QVERIFY(c.texto().endsWith(QStringLiteral("/* Clausula ORDER BY */")));
    // An order field given at the start, quoted.
    QVERIFY(framework::ComandoPesquisa(QStringLiteral("SELECT 1"), QStringLiteral(" Sigla "))
                .texto()
                .endsWith(QStringLiteral("ORDER BY \"Sigla\"")));
}

// ---------------------------------------------------------------- the dialog

void TestPesquisa::abreOCatalogoComUmComando() {
    // The whole reason catalogue, as the anomaly tab asks for it.
    const QString sql =
        QStringLiteral("SELECT SIGLA \"Sigla\", DESCRICAO \"Descrição\"\n"
                       "FROM KORBE_PEC.MOTIVO_DESCLASSIFICACAO\nWHERE COALESCE(ATIVO, 1) = 1");
    // The number of active reasons, read straight from the database, for comparing with the grid's
    // row count.
    const int catalogo =
        std::stoi(db_->exec("SELECT count(*) FROM korbe_pec.motivo_desclassificacao "
                            "WHERE COALESCE(ativo, 1) = 1"));
    QVERIFY(catalogo > 0);
    // Clears the count statement above, so only the dialog's statements are recorded.
    enviados.clear();
    auto d = novoDialogo();
    int linhas = -1;
    QStringList cabecalhos, campos;
    size_t aoMostrar = 0;
    QList<bool> estado;
    QString campo, operador;
    // Runs while Open has the dialog modal; aoMostrar counts what Open sent before showing it.
    p().onModal = [&](QDialog& w) {
        aoMostrar = enviados.size();
        mostra(w);
        linhas = d->cxGrid1DBTableView1->model()->rowCount();
        for (int c = 0; c < d->cxGrid1DBTableView1->model()->columnCount(); ++c)
            cabecalhos << d->cxGrid1DBTableView1->model()->headerData(c, Qt::Horizontal).toString();
        for (int i = 0; i < d->ComboBox1->count(); ++i)
            campos << d->ComboBox1->itemText(i);
        // Panel1 visible; B_Localiza visible but disabled because the search text is empty;
        // B_Tabela hidden; the Localizar menu item enabled.
        estado = {d->Panel1->isVisible(), d->B_Localiza->isVisible(), d->B_Localiza->isEnabled(),
                  d->B_Tabela->isVisible(), d->Localizar1->isEnabled()};
        campo = d->ComboBox1->currentText();
        operador = d->ComboBox2->currentText();
        return int(QDialog::Rejected);
    };
    // Result column 1, default field 2 and operator 3 (Contendo), packet -1 (every row fetched at
    // once), and no order field. A Rejected dialog makes Open return a null QVariant.
    const QVariant v = d->Open(sql, 1, 2, 3, pgStyle::pgWordSearch, -1, QString());
    QVERIFY(v.isNull());
    // Opening the dialog: one statement, every row of the catalogue.
    QVERIFY2(aoMostrar == 1, qPrintable(enviadosDesde(0).join("\n----\n")));
    // When every row is fetched at once, the opening statement has its captions stripped and is
    // wrapped on one line without markers. The grid still shows the captions, as the header check
    // below shows.
    QCOMPARE(enviados.front().sql,
             QStringLiteral("SELECT * FROM (SELECT SIGLA , DESCRICAO \nFROM "
                            "KORBE_PEC.MOTIVO_DESCLASSIFICACAO\nWHERE COALESCE(ATIVO, 1) = 1) "
                            "PESQUISA"));
    QCOMPARE(enviados.size(), size_t(1)); // showing and closing ask nothing more
    QCOMPARE(linhas, catalogo);
    QCOMPARE(cabecalhos, (QStringList{"Sigla", "Descrição"}));
    QCOMPARE(campos, (QStringList{"Sigla", "Descrição"}));
    // The search panel and find button are shown, the button disabled while the search text is
    // empty, B_Tabela hidden, and the Localizar item enabled.
    QCOMPARE(estado, (QList<bool>{true, true, false, false, true}));
    // Default field 2 is the second caption, Descrição; operator 3 is Contendo.
    QCOMPARE(campo, QStringLiteral("Descrição"));
    QCOMPARE(operador, QStringLiteral("Contendo"));
    qInfo("search dialog over %d reasons: %d statement(s) to open", catalogo, int(aoMostrar));
}

// pgSingle shows the grid only: no search panel, no find button or menu item, and Tag stays 0.
void TestPesquisa::estiloSimplesMostraSoAGrade() {
    auto d = novoDialogo();
    QList<bool> estado;
    p().onModal = [&](QDialog& w) {
        mostra(w);
        estado = {d->Panel1->isVisible(), d->B_Localiza->isVisible(), d->Localizar1->isEnabled(),
                  d->Tag == 0};
        return int(QDialog::Rejected);
    };
    // An order field written as an unquoted name means the column the server folded.
    d->Open(kMotivos, 1, 1, 1, pgStyle::pgSingle, -1, QStringLiteral(" SIGLA "));
    // " SIGLA " is trimmed, lower-cased and quoted as "sigla", since the server folds unquoted
    // names to lower case. With packet -1 it follows PESQUISA on the same line.
    QVERIFY(enviados.front().sql.endsWith(QStringLiteral(") PESQUISA ORDER BY \"sigla\"")));
    QCOMPARE(p().records.size(), 0);
    QCOMPARE(estado, (QList<bool>{false, false, false, true}));
}

void TestPesquisa::pesquisaEmMemoriaAoDigitar_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<int>("operador");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("codigos");
    // RadioMaiuscula upper-cases the typed text to CONTUS and compares it with the column as
    // stored, so only CONTUSÃO (CT) matches, not 'contusão leve'.
    QTest::newRow("Contendo, upper case: the column keeps its case")
        << 2 << 3 << "RadioMaiuscula"
        << "contus" << QStringList{"CT"};
    // RadioMinuscula turns CONTUS into contus, which matches only the lower-case row.
    QTest::newRow("Contendo, lower case") << 2 << 3 << "RadioMinuscula"
                                          << "CONTUS" << QStringList{"ct"};
    QTest::newRow("Iniciado, as typed") << 2 << 1 << "RadioIdentico"
                                        << "contu" << QStringList{"ct"};
    // MA is the end of HEMATOMA alone.
    QTest::newRow("Finalizado") << 2 << 2 << "RadioMaiuscula"
                                << "ma" << QStringList{"HM"};
    // Codes are compared by character code, so lower-case 'ct' sorts after 'HM' and both pass >=
    // HM.
    QTest::newRow(">= on a code") << 1 << 8 << "RadioMaiuscula"
                                  << "HM" << QStringList{"HM", "ct"};
    // On Pontos, Contendo means equality, so 20 finds CT and not ct (21).
    QTest::newRow("numeric column, Contendo: equality") << 3 << 3 << "RadioMaiuscula"
                                                        << "20" << QStringList{"CT"};
    // <= 12 keeps AB (10) and HM (12).
    QTest::newRow("numeric column, <=") << 3 << 6 << "RadioMaiuscula"
                                        << "12" << QStringList{"AB", "HM"};
    QTest::newRow("a quote in the text is a plain character") << 2 << 3 << "RadioMaiuscula"
                                                              << "' OR 'A'='A" << QStringList{};
    // An empty text filters nothing: all five active rows; XX stays out through the statement's
    // WHERE.
    QTest::newRow("empty text: every row") << 2 << 3 << "RadioMaiuscula"
                                           << "" << QStringList{"AB", "CT", "FR", "HM", "ct"};
}

void TestPesquisa::pesquisaEmMemoriaAoDigitar() {
    QFETCH(int, campo);
    QFETCH(int, operador);
    QFETCH(QString, radio);
    QFETCH(QString, texto);
    QFETCH(QStringList, codigos);
    auto d = novoDialogo();
    QStringList vistos;
    size_t aposAbrir = 0;
    bool localizar = false;
    p().onModal = [&](QDialog& w) {
        mostra(w);
        aposAbrir = enviados.size();
        d->findChild<QRadioButton*>(radio)->setChecked(true);
        // Setting "1" first guarantees that the next setText changes the text and emits the change
        // the dialog filters on, even when texto is empty.
        d->Word_Search->setText(QStringLiteral("1"));
        d->Word_Search->setText(texto); // filters as the user types
        // The find button follows the text: enabled only when it is not empty.
        localizar = d->B_Localiza->isEnabled();
        vistos = codigosDaGrade(*d);
        return int(QDialog::Rejected);
    };
    d->Open(kMotivos + QStringLiteral(" ORDER BY SIGLA"), 1, campo, operador, pgStyle::pgWordSearch,
            -1, QString());
    // Only which rows are shown is under test, not their order.
    vistos.sort();
    codigos.sort();
    QCOMPARE(vistos, codigos);
    QCOMPARE(localizar, !texto.isEmpty());
    // Filtering while typing works on the fetched rows and sends no statement.
    QCOMPARE(enviados.size(), aposAbrir); // searched among the fetched rows
    QVERIFY(p().records.isEmpty());
}

void TestPesquisa::textoNaoNumericoEmCampoNumerico() {
    auto d = novoDialogo();
    p().onModal = [&](QDialog& w) {
        mostra(w);
        d->Word_Search->setText(QStringLiteral("vinte"));
        return int(QDialog::Rejected);
    };
    d->Open(kMotivos, 1, 3, 3, pgStyle::pgWordSearch, -1, QString());
    QCOMPARE(p().records.size(), 1);
    QCOMPARE(p().records.front().kind, ui::PromptKind::Error);
}

void TestPesquisa::pesquisaNoBancoSoComEnter_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<int>("operador");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QStringList>("codigos");
    // The dialog upper-cases the value before binding it (contus becomes %CONTUS%). Upper() on the
    // column then matches both CONTUSÃO and CONTUSÃO LEVE.
    QTest::newRow("Contendo, upper case") << 2 << 3 << "RadioMaiuscula"
                                          << "contus"
                                          << "WHERE Upper(CAST(\"Descrição\" AS text)) LIKE $1"
                                          << "%CONTUS%" << QStringList{"CT", "ct"};
    // As typed, con% finds only 'contusão leve'.
    QTest::newRow("Iniciado, as typed") << 2 << 1 << "RadioIdentico"
                                        << "con"
                                        << "WHERE CAST(\"Descrição\" AS text) LIKE $1"
                                        << "con%" << QStringList{"ct"};
    // " 30 " is trimmed to 30 and compared in the numeric type. FR has 30, with a NULL ativo that
    // counts as active.
    QTest::newRow("= on a number, as typed") << 3 << 4 << "RadioIdentico"
                                             << " 30 "
                                             << "WHERE \"Pontos\" = $1"
                                             << "30" << QStringList{"FR"};
    // Cast to text, %2% matches 20, 21 and 12: CT, ct and HM.
    QTest::newRow("Contendo on a number") << 3 << 3 << "RadioMaiuscula"
                                          << "2"
                                          << "WHERE Upper(CAST(\"Pontos\" AS text)) LIKE $1"
                                          << "%2%" << QStringList{"CT", "HM", "ct"};
    // The hostile text is only upper-cased and bound as $1, so no code equals it.
    QTest::newRow("the text never changes the statement")
        << 1 << 4 << "RadioMaiuscula"
        << "x' OR '1'='1"
        << "WHERE Upper(CAST(\"Sigla\" AS text)) = $1"
        << "X' OR '1'='1" << QStringList{};
}

void TestPesquisa::pesquisaNoBancoSoComEnter() {
    QFETCH(int, campo);
    QFETCH(int, operador);
    QFETCH(QString, radio);
    QFETCH(QString, texto);
    QFETCH(QString, where);
    QFETCH(QString, valor);
    QFETCH(QStringList, codigos);
    auto d = novoDialogo();
    QStringList antes, depois;
    size_t aposDigitar = 0, aposAbrir = 0;
    bool gradeComFoco = false, aberto = false;
    p().onModal = [&](QDialog& w) {
        mostra(w);
        aposAbrir = enviados.size();
        d->findChild<QRadioButton*>(radio)->setChecked(true);
        d->Word_Search->setText(texto);
        antes = codigosDaGrade(*d);
        // Typing in database mode must not send anything; this count is compared with aposAbrir.
        aposDigitar = enviados.size();
        d->Word_Search->setFocus();
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
        // Focus can only be checked while the window is active; if it is not, the check is skipped
        // rather than failed.
        gradeComFoco = d->cxGrid1DBTableView1->hasFocus() || !w.isActiveWindow();
        depois = codigosDaGrade(*d);
        aberto = w.isVisible(); // Enter searched, it did not choose
        return int(QDialog::Rejected);
    };
    // Packet 50 selects database mode: searches run as statements and rows are not filtered in
    // memory.
    QVERIFY(d->Open(kMotivos, 1, campo, operador, pgStyle::pgWordSearch, 50, QString()).isNull());
    QCOMPARE(p().records.size(), 0);
    QCOMPARE(aposAbrir, size_t(1));
    // In database mode the opening statement keeps its captions and carries both markers, with
    // nothing after them yet.
    QCOMPARE(enviados.front().sql, QStringLiteral("SELECT * FROM (\n") + kMotivos +
                                       QStringLiteral("\n) PESQUISA\n/* Clausula WHERE */\n"
                                                      "/* Clausula ORDER BY */"));
    QCOMPARE(antes.size(), 5);        // typing alone does not search
    QCOMPARE(aposDigitar, aposAbrir); // nor asks the database
    QCOMPARE(enviados.size(), aposAbrir + 1);
    const Enviado& e = enviados.back();
    QVERIFY2(e.sql.contains(QStringLiteral("/* Clausula WHERE */\n") + where + "\n"),
             qPrintable(e.sql));
    // The trimmed typed text must not appear anywhere in the statement; it only arrives as
    // valores[0].
    QVERIFY(!e.sql.contains(texto.trimmed()));
    QCOMPARE(e.valores.size(), 1);
    QCOMPARE(e.valores.front().value_or(QString()), valor);
    depois.sort();
    QCOMPARE(depois, codigos);
    QVERIFY(gradeComFoco);
    QVERIFY(aberto);
}

void TestPesquisa::localizarPeloBotaoEPeloMenu() {
    auto d = novoDialogo();
    QList<bool> habilitado;
    QList<int> linhas;
    size_t aposAbrir = 0, aposBotao = 0, aposMenu = 0;
    p().onModal = [&](QDialog& w) {
        mostra(w);
        aposAbrir = enviados.size();
        habilitado << d->B_Localiza->isEnabled();
        // "hema" matches HEMATOMA only, so one row.
        d->Word_Search->setText(QStringLiteral("hema"));
        habilitado << d->B_Localiza->isEnabled();
        d->B_Localiza->click();
        aposBotao = enviados.size();
        linhas << d->cdsPesquisa->recordCount();
        // "sso" matches ABSCESSO only.
        d->Word_Search->setText(QStringLiteral("sso"));
        d->Localizar1->trigger(); // "&Localizar" F3
        aposMenu = enviados.size();
        linhas << d->cdsPesquisa->recordCount();
        d->Word_Search->clear();
        habilitado << d->B_Localiza->isEnabled();
        return int(QDialog::Rejected);
    };
    // Packet 100: searching through the database, field Descrição, Contendo.
    d->Open(kMotivos, 1, 2, 3, pgStyle::pgWordSearch, 100, QString());
    QCOMPARE(habilitado, (QList<bool>{false, true, false}));
    // The button and the menu item each send exactly one statement.
    QCOMPARE(aposBotao, aposAbrir + 1);
    QCOMPARE(aposMenu, aposBotao + 1);
    QCOMPARE(linhas, (QList<int>{1, 1}));
    // The last statement is the menu's search, and its bound value was upper-cased to %SSO%.
    QCOMPARE(enviados[aposMenu - 1].valores.front().value_or(QString()), QStringLiteral("%SSO%"));
    QCOMPARE(enviados.size(), aposMenu); // clearing the text asks nothing
}

void TestPesquisa::ordenacaoNoBancoEnviaADirecaoMostrada() {
    auto d = novoDialogo();
    QStringList statements;
    QList<QStringList> ordens;
    Qt::SortOrder mostrada = Qt::AscendingOrder;
    bool semIndicador = false;
    p().onModal = [&](QDialog& w) {
        mostra(w);
        ui::DataGrid* g = d->cxGrid1DBTableView1;
        // A search first: the sort keeps it.
        d->RadioIdentico->setChecked(true);
        d->Word_Search->setText(QStringLiteral("O"));
        d->Pesquisar1Click();
        // Only statements sent from here on, the ones the sorts cause, are checked.
        const size_t inicio = enviados.size();
        // Header clicks: ascending, then descending.
        const int col = g->viewColumnOf(g->columnByField(QStringLiteral("Sigla")));
        // A click 5 pixels inside the Sigla header section.
        const int x = g->horizontalHeader()->sectionViewportPosition(col) + 5;
        QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        ordens << codigosDaGrade(*d);
        QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        ordens << codigosDaGrade(*d);
        mostrada = g->horizontalHeader()->sortIndicatorOrder();
        // Sorting by Pontos descending gives CT 20, HM 12, AB 10.
        g->sortByField(QStringLiteral("Pontos"), Qt::DescendingOrder);
        ordens << codigosDaGrade(*d);
        // Ctrl+click on the sorted header removes the sort.
        const int pontos = g->viewColumnOf(g->columnByField(QStringLiteral("Pontos")));
        // The point is mapped to window coordinates because the Ctrl+click is sent to the window
        // handle, not to a widget.
        const QPoint noCabecalho = g->horizontalHeader()->viewport()->mapTo(
            &w, QPoint(g->horizontalHeader()->sectionViewportPosition(pontos) + 5, 5));
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::ControlModifier, noCabecalho);
        semIndicador = !g->horizontalHeader()->isSortIndicatorShown();
        ordens << codigosDaGrade(*d);
        statements = enviadosDesde(inicio);
        return int(QDialog::Rejected);
    };
    // Packet 20: every sort goes to the database.
    d->Open(kMotivos, 1, 2, 3, pgStyle::pgWordSearch, 20, QString());
    QCOMPARE(p().records.size(), 0);
    // Four statements: two header clicks, the Pontos sort, and the removal.
    QCOMPARE(statements.size(), 4);
    QCOMPARE(mostrada, Qt::DescendingOrder);
    QVERIFY(semIndicador);
    // The named placeholder appears as $1 in what reaches libpq; every sort statement keeps the
    // earlier search's filter.
    const QString where = QStringLiteral("/* Clausula WHERE */\n"
                                         "WHERE CAST(\"Descrição\" AS text) LIKE :VALOR\n")
                              .replace(QStringLiteral(":VALOR"), QStringLiteral("$1"));
    for (const QString& s : statements)
        QVERIFY2(s.contains(where), qPrintable(s));
    QVERIFY(
        statements[0].endsWith(QStringLiteral("/* Clausula ORDER BY */\nORDER BY \"Sigla\" ASC")));
    QVERIFY(
        statements[1].endsWith(QStringLiteral("/* Clausula ORDER BY */\nORDER BY \"Sigla\" DESC")));
    QVERIFY(statements[2].endsWith(
        QStringLiteral("/* Clausula ORDER BY */\nORDER BY \"Pontos\" DESC")));
    // Every sort removed: no ORDER BY.
    QVERIFY(statements[3].endsWith(QStringLiteral("/* Clausula ORDER BY */")));
    QVERIFY(!statements[3].contains(QStringLiteral("ORDER BY \"")));
    // The rows come in the order the database sent (the grid does not sort them again).
    QCOMPARE(ordens[0], (QStringList{"AB", "CT", "HM"}));
    QCOMPARE(ordens[1], (QStringList{"HM", "CT", "AB"}));
    QCOMPARE(ordens[2], (QStringList{"CT", "HM", "AB"}));
}

void TestPesquisa::ordenacaoEmMemoriaNaoVaiAoBanco() {
    auto d = novoDialogo();
    QStringList ordem;
    size_t aposAbrir = 0;
    p().onModal = [&](QDialog& w) {
        mostra(w);
        aposAbrir = enviados.size();
        // With every row fetched, the grid sorts in memory by the field's name.
        d->cxGrid1DBTableView1->sortByField(QStringLiteral("PONTOS"), Qt::DescendingOrder);
        ordem = codigosDaGrade(*d);
        return int(QDialog::Rejected);
    };
    d->Open(kMotivos, 1, 2, 3, pgStyle::pgWordSearch, -1, QString());
    QCOMPARE(enviados.size(), aposAbrir);
    // Pontos descending: FR 30, ct 21, CT 20, HM 12, AB 10.
    QCOMPARE(ordem, (QStringList{"FR", "ct", "CT", "HM", "AB"}));
}

void TestPesquisa::okECancela_data() {
    QTest::addColumn<QString>("como");
    QTest::addColumn<QVariant>("esperado");
    // Five ways to accept, each returning the result column (Sigla) of the located row, HM.
    QTest::newRow("B_OK") << "B_OK" << QVariant(QStringLiteral("HM"));
    QTest::newRow("OK menu item") << "OK1" << QVariant(QStringLiteral("HM"));
    QTest::newRow("Enter in the grid") << "Enter" << QVariant(QStringLiteral("HM"));
    QTest::newRow("keypad Enter in the grid") << "keypad Enter" << QVariant(QStringLiteral("HM"));
    QTest::newRow("double click") << "double click" << QVariant(QStringLiteral("HM"));
    // Cancelling returns null even with a row located.
    QTest::newRow("B_Cancela, a row selected") << "B_Cancela" << QVariant();
    QTest::newRow("Esc") << "Esc" << QVariant();
}

void TestPesquisa::okECancela() {
    QFETCH(QString, como);
    QFETCH(QVariant, esperado);
    auto d = novoDialogo();
    bool ativo = false, achou = false;
    p().onModal = [&](QDialog& w) {
        mostra(w);
        w.activateWindow();
        ativo = QTest::qWaitForWindowActive(&w);
        ui::DataGrid* g = d->cxGrid1DBTableView1;
        // Makes HM the current row before any of the actions.
        achou = d->cdsPesquisa->locate(QStringLiteral("SIGLA"), QStringLiteral("HM"));
        g->setFocus();
        if (como == QLatin1String("B_OK"))
            d->B_OK->click();
        else if (como == QLatin1String("OK1"))
            d->OK1->trigger();
        else if (como == QLatin1String("Enter"))
            QTest::keyClick(g, Qt::Key_Return);
        else if (como == QLatin1String("keypad Enter"))
            QTest::keyClick(g, Qt::Key_Enter, Qt::KeypadModifier);
        else if (como == QLatin1String("double click")) {
            // The single click selects the current row's cell before the double click, which
            // accepts.
            const QRect r =
                g->visualRect(g->model()->index(g->viewRow(d->cdsPesquisa->currentRow()), 0));
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
        } else if (como == QLatin1String("B_Cancela"))
            d->B_Cancela->click();
        else
            QTest::keyClick(g, Qt::Key_Escape);
        return w.result();
    };
    const QVariant v = d->Open(kMotivos, 1, 2, 3, pgStyle::pgWordSearch, -1, QString());
    QVERIFY(ativo);
    QVERIFY(achou);
    QCOMPARE(v.isNull(), esperado.isNull());
    if (!esperado.isNull()) {
        QCOMPARE(v.toString(), esperado.toString());
        // LinhaEscolhidaTexto holds the whole chosen row in column order; after a cancel,
        // LinhaEscolhida is empty.
        QCOMPARE(d->LinhaEscolhidaTexto(), (QStringList{"HM", "HEMATOMA", "12"}));
    } else {
        QVERIFY(d->LinhaEscolhida().isEmpty());
    }
    // Open closes the record set after the dialog ends, whatever the outcome.
    QVERIFY(!d->cdsPesquisa->isActive());
}

void TestPesquisa::comandoRecusadoAbreAGradeVazia() {
    auto d = novoDialogo();
    int linhas = -1;
    p().onModal = [&](QDialog& w) {
        mostra(w);
        linhas = d->cxGrid1DBTableView1->model()->rowCount();
        return int(QDialog::Rejected);
    };
    // NADA is not a column, so the server refuses the opening statement.
    const QVariant v = d->Open(QStringLiteral("SELECT NADA \"Nada\" FROM PESQUISA_DEMO.MOTIVO"), 1,
                               1, 3, pgStyle::pgWordSearch, -1, QString());
    QVERIFY(v.isNull());
    // The refusal is reported once as an Error, and the dialog still opens with an empty grid. The
    // server's message names the column in lower case, as it folds unquoted names.
    QCOMPARE(p().modalCount, 1);
    QCOMPARE(linhas, 0);
    QCOMPARE(p().records.size(), 1);
    QCOMPARE(p().records.front().kind, ui::PromptKind::Error);
    QVERIFY(p().records.front().text.contains(QStringLiteral("nada")));
}

// The first opening refused (the table is not there yet); typing asks nothing more, and a later
// search the user asks for (Enter) that succeeds shows its rows under the statement's captions,
// among the fetched rows or through the database.
void TestPesquisa::pesquisaAposAberturaRecusada_data() {
    // -1 searches among the fetched rows; 10 searches through the database.
    QTest::addColumn<int>("pacote");
    QTest::newRow("among the fetched rows") << -1;
    QTest::newRow("through the database") << 10;
}

void TestPesquisa::pesquisaAposAberturaRecusada() {
    QFETCH(int, pacote);
    auto d = novoDialogo();
    int linhas = -1, avisos = -1;
    QStringList titulos;
    p().onModal = [&](QDialog& w) {
        mostra(w);
        // The table appears only after the refused opening, and only for the search that follows.
        db_->exec("CREATE TABLE pesquisa_demo.tardio AS SELECT * FROM pesquisa_demo.motivo");
        d->Word_Search->setText(QStringLiteral("H"));
        // Typing must add no prompt to the one from the refused opening.
        avisos = int(p().records.size());
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
        linhas = d->cxGrid1DBTableView1->model()->rowCount();
        QHeaderView* h = d->cxGrid1DBTableView1->horizontalHeader();
        // Only visible sections are read, so the titles are the statement's captions as the user
        // sees them.
        for (int c = 0; c < h->count(); ++c)
            if (!h->isSectionHidden(c))
                titulos << h->model()->headerData(c, Qt::Horizontal).toString();
        return int(QDialog::Rejected);
    };
    // Field 1 (Sigla) with operator 1 (Iniciado), so "H" matches codes starting with H.
    d->Open(QStringLiteral("SELECT SIGLA \"Sigla\", DESCRICAO \"Descrição\" FROM "
                           "PESQUISA_DEMO.TARDIO"),
            1, 1, 1, pgStyle::pgWordSearch, pacote, QString());
    // Dropped here so the next data row starts again from a missing table.
    db_->exec("DROP TABLE pesquisa_demo.tardio");
    QCOMPARE(avisos, 1); // the refused opening only
    QCOMPARE(p().records.size(), 1);
    QCOMPARE(linhas, 1); // "HM", the only code starting with H
    QCOMPARE(titulos, (QStringList{"Sigla", "Descrição"}));
}

// ---------------------------------------------------------------- the lookup button

void TestPesquisa::escolhaPreencheReturnEDescricao() {
    JanelaComPesquisa j(*conn_);
    QVERIFY(j.mostra());
    // Focus starts elsewhere, so moving it to the return box can be observed.
    j.outro->setFocus();
    int cliques = 0;
    bool focoNoReturn = false;
    QString textoNoClique;
    // OnClick runs after the dialog has ended; by then the code is in the return box and the focus
    // is on it.
    j.botao->OnClick = [&](TkbPesquisa& sender) {
        ++cliques;
        // The window's focus (the window comes back to the front after the dialog).
        focoNoReturn = sender.window()->focusWidget() == sender.ValtornaOptions().Return();
        textoNoClique = sender.ValtornaOptions().Return()->text();
    };
    p().onModal = escolhe(QStringLiteral("CT"));
    QTest::mouseClick(j.botao, Qt::LeftButton);
    QCOMPARE(p().modalCount, 1);
    QCOMPARE(cliques, 1);
    QCOMPARE(textoNoClique, QStringLiteral("CT"));
    QVERIFY(focoNoReturn);
    // The description comes from the chosen row's column 2; no extra statement is needed for it.
    QCOMPARE(j.descricao->text(), QStringLiteral("CONTUSÃO"));
    QCOMPARE(j.botao->ValtornaOptions().UltimoValor().toString(), QStringLiteral("CT"));
    QCOMPARE(p().records.size(), 0);
    // The dialog's one statement; the description came from the chosen row.
    QCOMPARE(enviados.size(), size_t(1));
    // The dialog is gone with the lookup.
    QVERIFY(j.botao->findChildren<TF_PesquisaGlobal_kb*>().isEmpty());
}

void TestPesquisa::cancelarMantemReturnERodaOnClick() {
    JanelaComPesquisa j(*conn_);
    QVERIFY(j.mostra());
    j.codigo->setText(QStringLiteral("AB"));
    j.descricao->setText(QStringLiteral("ABSCESSO"));
    j.outro->setFocus();
    int cliques = 0;
    j.botao->OnClick = [&](TkbPesquisa&) { ++cliques; };
    // An empty code makes escolhe cancel.
    p().onModal = escolhe(QString());
    // Click() is the programmatic path and behaves like a mouse click: the dialog opens and
    // OnClick runs afterwards, even on cancel.
    j.botao->Click();
    QCOMPARE(p().modalCount, 1);
    QCOMPARE(cliques, 1);
    // Cancelling leaves the code, the description and the focus as they were, and UltimoValor
    // stays null.
    QCOMPARE(j.codigo->text(), QStringLiteral("AB"));
    QCOMPARE(j.descricao->text(), QStringLiteral("ABSCESSO"));
    QVERIFY(j.botao->ValtornaOptions().UltimoValor().isNull());
    QCOMPARE(j.focusWidget(), j.outro);
}

void TestPesquisa::opcoesChegamAoDialogo() {
    JanelaComPesquisa j(*conn_);
    framework::TValtorna& o = j.botao->ValtornaOptions();
    // The defaults.
    QCOMPARE(o.PacketRecords(), -1);
    QCOMPARE(o.MsgNotFound(), QStringLiteral("...Não Encontrado"));
    QCOMPARE(o.Default(), 1);
    QCOMPARE(o.Operator(), TOperador::Contendo);
    QCOMPARE(o.Width(), 468);
    QVERIFY(o.Active());
    // Each option changed here should show up in the dialog the button opens.
    o.setWidth(600);
    o.setDefault(2);
    o.setOperator(TOperador::MaiorIgual);
    o.setPacketRecords(10);
    int largura = 0;
    bool emMemoria = true, painel = false;
    QString campo, operador;
    p().onModal = [&](QDialog& w) {
        auto& d = static_cast<TF_PesquisaGlobal_kb&>(w);
        // Read before show(), so the width is applied before the dialog appears.
        largura = w.width();
        emMemoria = d.emMemoria();
        campo = d.ComboBox1->currentText();
        operador = d.ComboBox2->currentText();
        w.show();
        painel = d.Panel1->isVisible();
        return int(QDialog::Rejected);
    };
    j.botao->Click();
    QCOMPARE(largura, 600);
    // Packet 10 puts the dialog in database mode.
    QVERIFY(!emMemoria);
    QVERIFY(painel);
    // Default 2 selects the second field; MaiorIgual shows as >=.
    QCOMPARE(campo, QStringLiteral("Descrição"));
    QCOMPARE(operador, QStringLiteral(">="));
    // The return box gone, the option is cleared.
    delete j.codigo;
    QCOMPARE(o.Return(), nullptr);
}

void TestPesquisa::f3NoReturnAbreAPesquisa_data() {
    QTest::addColumn<bool>("ativo");
    QTest::newRow("Active: F3 looks up") << true;
    QTest::newRow("not Active: the box is left alone") << false;
}

void TestPesquisa::f3NoReturnAbreAPesquisa() {
    QFETCH(bool, ativo);
    JanelaComPesquisa j(*conn_);
    // What watched the box's keys before it became the return box handles F3 first.
    QStringList ordem;
    struct Observador : QObject {
        QStringList* ordem;
        // Notes every F3 press and returns false so the key goes on to the lookup.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3)
                *ordem << QStringLiteral("caixa");
            return false;
        }
    } observador;
    observador.ordem = &ordem;
    // The return box is cleared before the observer is installed and set again after, so the
    // observer is on the box before the button takes it over.
    j.botao->ValtornaOptions().setReturn(nullptr);
    j.codigo->installEventFilter(&observador);
    j.botao->ValtornaOptions().setReturn(j.codigo);
    j.botao->ValtornaOptions().setActive(ativo);
    QVERIFY(j.mostra());
    j.codigo->setFocus();
    int cliques = 0;
    j.botao->OnClick = [&](TkbPesquisa&) {
        ++cliques;
        ordem << QStringLiteral("pesquisa");
    };
    p().onModal = escolhe(QStringLiteral("HM"));
    // With Active set, F3 opens the lookup, whose OnClick is recorded after the observer's entry;
    // without it, only the observer sees the key.
    QTest::keyClick(j.codigo, Qt::Key_F3);
    QCOMPARE(p().modalCount, ativo ? 1 : 0);
    QCOMPARE(cliques, ativo ? 1 : 0);
    QCOMPARE(ordem, (ativo ? QStringList{"caixa", "pesquisa"} : QStringList{"caixa"}));
    j.codigo->removeEventFilter(&observador);
    QCOMPARE(j.codigo->text(), ativo ? QStringLiteral("HM") : QString());
    // Leaving the box with a code the statement does not list.
    QVERIFY(j.mostra());
    j.codigo->setFocus();
    enviados.clear();
    // ZZ is not in kMotivos. Leaving the box checks the code only when Active: one error prompt
    // and two statements, the column lookup and the bound check.
    j.codigo->setText(QStringLiteral("ZZ"));
    j.outro->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(p().records.size(), ativo ? 1 : 0);
    QCOMPARE(enviados.size(), size_t(ativo ? 2 : 0));
}

void TestPesquisa::saidaDoReturnConfereOCodigo_data() {
    QTest::addColumn<QString>("mensagem"); // empty: the default
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("erro"); // empty: found
    QTest::addColumn<QString>("descricao");
    const QString padrao = QStringLiteral("...Não Encontrado");
    // A listed code is accepted and its description fills the label.
    QTest::newRow("listed code") << ""
                                 << "CT"
                                 << ""
                                 << "CONTUSÃO";
    // The check is exact, so 'ct' finds its own lower-case row, not CT.
    QTest::newRow("code compared exactly") << ""
                                           << "ct"
                                           << ""
                                           << "contusão leve";
    // When the code is not found, the message goes both to the error prompt and to the label.
    QTest::newRow("unknown code, default text") << ""
                                                << "ZZ" << padrao << padrao;
    // XX exists but is inactive, so kMotivos's WHERE excludes it and the custom message is shown.
    QTest::newRow("inactive code, own text") << "Motivo não cadastrado"
                                             << "XX"
                                             << "Motivo não cadastrado"
                                             << "Motivo não cadastrado";
    // The quote is part of the bound value, so nothing equals it.
    QTest::newRow("a quote cannot widen the statement") << ""
                                                        << "CT' OR '1'='1" << padrao << padrao;
}

void TestPesquisa::saidaDoReturnConfereOCodigo() {
    QFETCH(QString, mensagem);
    QFETCH(QString, codigo);
    QFETCH(QString, erro);
    QFETCH(QString, descricao);
    JanelaComPesquisa j(*conn_);
    if (!mensagem.isEmpty())
        j.botao->ValtornaOptions().setMsgNotFound(mensagem);
    QVERIFY(j.mostra());
    j.codigo->setFocus();
    j.codigo->setText(codigo);
    int saidas = 0;
    // Connected after the code is typed, so it counts only the exit below.
    connect(j.codigo, &QLineEdit::editingFinished, &j, [&saidas] { ++saidas; });
    enviados.clear();
    j.outro->setFocus();
    QCoreApplication::processEvents();
    // Exactly one exit, which also shows the check does not suppress the box's own signal.
    QCOMPARE(saidas, 1); // the box's own exit handling still runs
    QCOMPARE(j.descricao->text(), descricao);
    if (erro.isEmpty()) {
        QCOMPARE(p().records.size(), 0);
        QVERIFY(j.outro->hasFocus());
    } else {
        QCOMPARE(p().records.size(), 1);
        QCOMPARE(p().records.front().kind, ui::PromptKind::Error);
        QCOMPARE(p().records.front().text, erro);
        // An unknown code keeps focus in the box; a found one lets it move on.
        QVERIFY(j.codigo->hasFocus());
    }
    // The column's name from an empty result, then the code bound as a parameter.
    QCOMPARE(enviados.size(), size_t(2));
    // The first statement reads the result column's name from an empty result (LIMIT 0) of the
    // wrapped statement.
    QVERIFY(enviados[0].sql.endsWith(QStringLiteral("\n) PESQUISA LIMIT 0")));
    // The second statement filters on that caption, "Sigla", and binds the code as $1 with the
    // text unchanged, so 'CT'' OR ...' stays one value.
    QCOMPARE(enviados[1].sql, QStringLiteral("SELECT * FROM (") + kMotivos +
                                  QStringLiteral("\n) PESQUISA WHERE \"Sigla\" = $1"));
    QCOMPARE(enviados[1].valores.size(), 1);
    QCOMPARE(enviados[1].valores.front().value_or(QString()), codigo);
    // An empty box is not checked.
    enviados.clear();
    // An empty box skips the check altogether: no statement is sent and focus moves freely.
    j.codigo->clear();
    j.codigo->setFocus();
    j.outro->setFocus();
    QCOMPARE(enviados.size(), size_t(0));
}

// Defines main, which runs every private slot of TestPesquisa, including the hostile-text slots
// defined further down.
QTEST_MAIN(TestPesquisa)
// ---------------------------------------------------------------- hostile text

void TestPesquisa::textoHostil_data() {
    // The rows come from the shared hostile-text list, as a column named texto.
    test::linhasHostis();
}

// What the user types reaches the database as a value only: the search among the fetched rows,
// the search that asks the database and the check of a typed code find no row, show no error
// and change no table.
void TestPesquisa::textoHostil() {
    // retrato() is a snapshot of the database compared at the end, so any table change made by a
    // search fails the test.
    QFETCH(QString, texto);
    const std::string antes = db_->retrato();
    // Both modes, fetched rows (-1) and through the database (50), each with as-typed and
    // upper-case comparison: four dialogs per text.
    for (const int pacote : {-1, 50}) {
        for (const char* radio : {"RadioIdentico", "RadioMaiuscula"}) {
            auto d = novoDialogo();
            // Starts as a sentinel, so the list stays non-empty if the handler never ran and the
            // comparison fails.
            QStringList vistos{QStringLiteral("não pesquisou")};
            p().onModal = [&](QDialog& w) {
                mostra(w);
                d->findChild<QRadioButton*>(QLatin1String(radio))->setChecked(true);
                d->Word_Search->setText(texto);
                d->Word_Search->setFocus();
                QTest::keyClick(d->Word_Search, Qt::Key_Return);
                vistos = codigosDaGrade(*d);
                return int(QDialog::Rejected);
            };
            // Column 2 (the description), "Contendo".
            d->Open(kMotivos, 1, 2, 3, pgStyle::pgWordSearch, pacote, QString());
            // No row describes itself with hostile text, so every search comes back empty.
            QCOMPARE(vistos, QStringList());
            // An error prompt means the text reached the statement as something other than a
            // value; the joined texts become the failure message.
            QVERIFY2(p().records.isEmpty(), qPrintable(p().texts().join(QLatin1Char('|'))));
        }
    }
    {
        JanelaComPesquisa j(*conn_);
        j.codigo->setText(texto);
        // ValidaCodigo runs the exit check directly. It must not find the code, and it must show
        // only the default not-found text.
        QVERIFY(!j.botao->ValidaCodigo());
        QCOMPARE(p().texts(), QStringList{QStringLiteral("...Não Encontrado")});
    }
    QCOMPARE(db_->retrato(), antes);
}

#include "tst_pesquisa.moc"
