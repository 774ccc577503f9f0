// Classic label layouts: fields turned into one statement, and each row of its result into the
// lines of one label, against the real database.
#include "LabelTestSupport.h"

#include "framework/SharedRoutines.h"
#include "labels/LayoutEtiqueta.h"
#include "platform/print/PrinterPort.h"

#include <QtTest>

#include <memory>

using namespace korbe;
using korbe::labels::LayoutEtiqueta;
using korbe::test::sqlTexto;
using korbe::test::TestDatabase;

namespace {

// A field of the test layout. Registers are told apart by `registro`; `ordemRegistro` is their
// ORDEM (two registers may share one).
struct Campo {
    // Each distinct value becomes register row 9000 + registro of layout 900, so registro 10 is
    // row 9010.
    int registro;
    // Written as the register's third column; the case "dois registros de mesma ORDEM" shows that
    // two registers with an equal value here print as one line.
    int ordemRegistro;
    // The field's position inside its register; pieces of one line follow this order.
    int ordem;
    // Only "V" and "C" are used here: a "V" field names a column of the layout's query in
    // conteudo, and a "C" field prints conteudo as a quoted constant.
    QString tipo;
    // A TO_CHAR format for dates and numbers; empty means none, and a numeric column without one
    // prints nothing.
    QString formato;
    // The width each piece is padded or cut to; empty is written as SQL NULL, which makes the
    // statement fail on the server.
    QString tamanho;
    // Column name for "V" fields, literal text for "C" fields; apostrophes and double quotes in it
    // are exercised by the data rows.
    QString conteudo;
};

// The layout's query: every kind of column, and two names with double quotes in them.
const QString ConsultaTeste = QStringLiteral(
    R"(SELECT seq AS "SEQ", peca AS "PECA", peso AS "PESO", abate AS "ABATE", lado AS "LADO",
       codigo AS "CODIGO", grande AS "GRANDE", peca AS "PE""CA",
       lado AS "X"", current_user AS ""Y"
  FROM teste.etiqueta
 WHERE id <= :ATE
 ORDER BY id)");

} // namespace

// Registers the list type so QTest::addColumn and QFETCH can carry it as row data.
Q_DECLARE_METATYPE(QList<Campo>)

class TstLayoutEtiqueta : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    // Installed as Global_Library in initTestCase; the global is cleared before this is destroyed.
    std::unique_ptr<TGlobal_Library> lib;

    // The connection belongs to lib, so it is only valid between initTestCase and cleanupTestCase.
    data::Connection& conn() { return lib->DBXConnection; }

    // Drops the register rows of layout 900 and writes a register row the first time each registro
    // appears, then one field row per Campo. For example, {1,…} and {10,…} create rows 9001 and
    // 9010.
    void defineCampos(const QList<Campo>& campos) {
        db->exec("DELETE FROM korbe_ven.layout_exp_registro WHERE id_layout_exp = 900");
        QList<int> criados;
        for (const Campo& c : campos) {
            if (!criados.contains(c.registro)) {
                db->exec("INSERT INTO korbe_ven.layout_exp_registro VALUES (" +
                         std::to_string(9000 + c.registro) + ", 900, " +
                         std::to_string(c.ordemRegistro) + ")");
                criados << c.registro;
            }
            // Text values go through sqlTexto, so a constant such as D'Ávila keeps its apostrophe;
            // an empty tamanho becomes a bare NULL.
            db->exec("INSERT INTO korbe_ven.layout_exp_campo (id_layout_exp_registro, ordem, tipo, "
                     "formato, tamanho, conteudo, nome) VALUES (" +
                     std::to_string(9000 + c.registro) + ", " + std::to_string(c.ordem) + ", " +
                     sqlTexto(c.tipo) + ", " + sqlTexto(c.formato) + ", " +
                     (c.tamanho.isEmpty() ? std::string("NULL") : c.tamanho.toStdString()) + ", " +
                     sqlTexto(c.conteudo) + ", 'campo')");
        }
    }

    // What a label run does with a classic layout: the layout's query opened with its
    // parameters, the fields built, the final statement opened, each row rendered. One entry
    // per label, its lines joined by "\n".
    QStringList imprime(const QString& S, int ate, QString* tempSql = nullptr) {
        // The object name matters: FieldNotFound messages begin with it, as colunaInexistente
        // checks.
        data::Query Q_SQL(conn());
        Q_SQL.setObjectName(QStringLiteral("Q_SQL"));
        Q_SQL.setSql(S);
        // ATE limits the rows to id <= ate, so the data rows, which pass 3, expect three labels.
        Q_SQL.paramByName(QStringLiteral("ATE")).setAsInteger(ate);
        Q_SQL.open();
        LayoutEtiqueta layout(conn());
        // Loads layout 900's fields into Q_Campos; each MontaCampoLayout call handles the current
        // field against the already open first query, adding a piece to TempSQL.
        layout.abreCampos(900);
        for (; !layout.Q_Campos.eof(); layout.Q_Campos.next())
            layout.MontaCampoLayout(Q_SQL);
        // Read before sqlFinal, because textoDoComando compares the pieces alone.
        if (tempSql)
            *tempSql = layout.TempSQL;
        // The final statement wraps S as a subquery, so ATE must be bound again after setSql
        // before opening.
        Q_SQL.setSql(layout.sqlFinal(S));
        Q_SQL.paramByName(QStringLiteral("ATE")).setAsInteger(ate);
        Q_SQL.open();
        QStringList etiquetas;
        for (; !Q_SQL.eof(); Q_SQL.next())
            etiquetas << LayoutEtiqueta::linhas(Q_SQL).join(QLatin1Char('\n'));
        return etiquetas;
    }

private Q_SLOTS:
    void initTestCase() {
        // Database and sample rows for this suite; layout 900 is inserted with novo_layout 0, the
        // classic kind that defineCampos fills.
        db = std::make_unique<TestDatabase>("layout");
        test::criaValoresDeEtiqueta(*db);
        db->exec("INSERT INTO korbe_ven.layout_exp (id_layout_exp, descricao, sql, ativo, "
                 "novo_layout) VALUES (900, 'teste', 'SELECT 1', 1, 0)");
        lib = std::make_unique<TGlobal_Library>();
        // Set before configure and before the connection opens.
        Global_Library = lib.get();
        test::configure(*lib, *db, QStringLiteral("2"));
        conn().open();
    }

    void cleanupTestCase() {
        // Cleared first so the global never points at the library being destroyed.
        Global_Library = nullptr;
        lib.reset();
        db.reset();
    }

    // Every row compares three labels, for ids 1 to 3. The second sample row has PECA, PESO and
    // ABATE null but SEQ 8 and LADO B.
    void etiquetas_data() {
        QTest::addColumn<QList<Campo>>("campos");
        QTest::addColumn<QStringList>("esperado");
        const QString V = QStringLiteral("V");
        const QString C = QStringLiteral("C");
        QTest::newRow("sem campos: uma linha vazia por linha da consulta")
            << QList<Campo>{} << QStringList{"", "", ""};
        // Pieces for these two columns are left out without any error, so every label is an empty
        // line.
        QTest::newRow("tipos não impressos ficam de fora em silêncio")
            << QList<Campo>{{1, 1, 1, V, {}, "3", "CODIGO"}, {1, 1, 2, V, {}, "3", "GRANDE"}}
            << QStringList{"", "", ""};
        QTest::newRow("constante e número formatado")
            << QList<Campo>{{1, 1, 1, C, {}, "5", "SEQ: "}, {1, 1, 2, V, "FM000000", "6", "SEQ"}}
            << QStringList{"SEQ: 000007", "SEQ: 000008", "SEQ: 123456"};
        // Row 1 pads Traseiro to 10 before |X|; the null PECA of row 2 adds nothing, so |X| starts
        // that line; row 3 cuts "Ponta De Agulha" to 10.
        QTest::newRow("nulo encosta as peças seguintes")
            << QList<Campo>{{1, 1, 1, V, {}, "10", "PECA"}, {1, 1, 2, C, {}, "3", "|X|"}}
            << QStringList{"Traseiro  |X|", "|X|", "Ponta De A|X|"};
        QTest::newRow("valor cortado na largura")
            << QList<Campo>{{1, 1, 1, V, {}, "4", "PECA"}} << QStringList{"Tras", "", "Pont"};
        // The final statement uses ',' for decimals and '.' for thousands: 131.5 gives 131,50, and
        // row 3 is rounded to two places as 1.234,57.
        QTest::newRow("milhar, vírgula decimal e arredondamento")
            << QList<Campo>{{1, 1, 1, V, "FM9G990D00", "9", "PESO"}}
            << QStringList{"131,50", "", "1.234,57"};
        // The weight does not fit 99D9, so TO_CHAR yields a run of # characters.
        QTest::newRow("número largo demais vira #")
            << QList<Campo>{{1, 1, 1, V, "FM99D9", "8", "PESO"}}
            << QStringList{"#####", "", "#####"};
        QTest::newRow("número sem formato não sai")
            << QList<Campo>{{1, 1, 1, V, {}, "5", "SEQ"}, {1, 1, 2, C, {}, "3", "fim"}}
            << QStringList{"fim", "fim", "fim"};
        QTest::newRow("data e hora")
            << QList<Campo>{{1, 1, 1, V, "DD/MM/YYYY HH24:MI", "16", "ABATE"}}
            << QStringList{"14/12/2026 07:05", "", "02/01/2026 23:59"};
        QTest::newRow("data cortada") << QList<Campo>{{1, 1, 1, V, "DD/MM/YYYY", "5", "ABATE"}}
                                      << QStringList{"14/12", "", "02/01"};
        // The line is the 4-wide constant, then LADO padded to 3, then "x" padded to 6; trimming
        // both ends leaves "A  x".
        QTest::newRow("brancos do começo e do fim aparados")
            << QList<Campo>{{1, 1, 1, C, {}, "4", "  "},
                            {1, 1, 2, V, {}, "3", "LADO"},
                            {1, 1, 3, C, {}, "6", "x"}}
            << QStringList{"A  x", "B  x", "A  x"};
        // Registers with ORDEM 1 and 10 print in numeric order, one line each.
        QTest::newRow("registros 1 e 10 são duas linhas")
            << QList<Campo>{{1, 1, 1, V, {}, "1", "LADO"}, {10, 10, 1, C, {}, "3", "dez"}}
            << QStringList{"A\ndez", "B\ndez", "A\ndez"};
        // Two registers with the same ORDEM merge their pieces into one line.
        QTest::newRow("dois registros de mesma ORDEM são uma linha")
            << QList<Campo>{{1, 2, 1, C, {}, "2", "um"}, {2, 2, 2, C, {}, "4", "dois"}}
            << QStringList{"umdois", "umdois", "umdois"};
        QTest::newRow("aspas simples na constante")
            << QList<Campo>{{1, 1, 1, C, {}, "8", "D'Ávila"}}
            << QStringList{"D'Ávila", "D'Ávila", "D'Ávila"};
        // Row 2's first line has only a null piece, yet it stays as an empty line before "fim".
        QTest::newRow("linha vazia também sai")
            << QList<Campo>{{1, 1, 1, V, {}, "10", "PECA"}, {2, 2, 1, C, {}, "3", "fim"}}
            << QStringList{"Traseiro\nfim", "\nfim", "Ponta De A\nfim"};
        // Double quotes inside column names are quoted so each name stays one identifier. The
        // second name is a single column holding LADO, so the row is Traseiro padded to 12, then
        // A.
        QTest::newRow("aspas duplas no nome da coluna não mudam o comando")
            << QList<Campo>{{1, 1, 1, V, {}, "12", "PE\"CA"},
                            {1, 1, 2, V, {}, "1", "X\", current_user AS \"Y"}}
            << QStringList{"Traseiro    A", "B", "Ponta De AguA"};
        // The character with no code in the code page prints as '?'.
        QTest::newRow("caractere fora da página de código vira ?")
            << QList<Campo>{{1, 1, 1, C, {}, "6", "Boi 牛"}}
            << QStringList{"Boi ?", "Boi ?", "Boi ?"};
    }
    // Replaces layout 900's fields with this row's, prints ids 1 to 3 and compares the labels.
    void etiquetas() {
        QFETCH(QList<Campo>, campos);
        QFETCH(QStringList, esperado);
        defineCampos(campos);
        QCOMPARE(imprime(ConsultaTeste, 3), esperado);
    }

    // The statement's exact shape for each kind of piece.
    void textoDoComando() {
        // Two registers expose the exact text: numbers get TRIM and NLS options, dates keep a
        // space before the comma, constants double their apostrophe, a new register is preceded by
        // "\r", and the alias X1 or X2 follows the register's ORDEM.
        defineCampos({{1, 1, 1, "C", {}, "1", "A"},
                      {1, 1, 2, "V", "FM0", "2", "SEQ"},
                      {2, 2, 1, "V", "DD", "2", "ABATE"},
                      {2, 2, 2, "C", {}, "3", "b'c"},
                      {2, 2, 3, "V", {}, "3", "PECA"}});
        QString tempSql;
        imprime(ConsultaTeste, 1, &tempSql);
        QCOMPARE(tempSql, QStringLiteral("SELECT RPAD('A', 1) AS X1"
                                         ", RPAD(TRIM(TO_CHAR(\"SEQ\", 'FM0', "
                                         "'NLS_NUMERIC_CHARACTERS='',.''')), 2) AS X1"
                                         ", RPAD(TO_CHAR(\"ABATE\" , 'DD'), 2) AS X2"
                                         "\r, RPAD('b''c', 3) AS X2"
                                         ", RPAD(\"PECA\", 3) AS X2"));
        // With no pieces, sqlFinal selects one NULL line per row, which is what the "sem campos"
        // data row sees.
        LayoutEtiqueta vazio(conn());
        QCOMPARE(vazio.sqlFinal(QStringLiteral("SELECT 1")),
                 QStringLiteral("SELECT NULL LINHA FROM (SELECT 1) ETQ"));
        // With pieces present, they are followed by three spaces and the subquery aliased ETQ.
        vazio.TempSQL = QStringLiteral("SELECT 'x' AS X1");
        QCOMPARE(vazio.sqlFinal(QStringLiteral("SELECT 1")),
                 QStringLiteral("SELECT 'x' AS X1   FROM (SELECT 1) ETQ"));
    }

    // A "V" field naming no column of the query must throw FieldNotFound; reaching QFAIL means the
    // run went through.
    void colunaInexistente() {
        defineCampos({{1, 1, 1, "V", {}, "3", "NAO_EXISTE"}});
        try {
            imprime(ConsultaTeste, 3);
            QFAIL("built");
        } catch (const data::FieldNotFound& e) {
            QCOMPARE(e.message(), QStringLiteral("Q_SQL: Field 'NAO_EXISTE' not found"));
        }
    }

    // An empty width is stored as NULL, and only the server rejects it, so the failure is DbError.
    void larguraVaziaFalhaNoServidor() {
        defineCampos({{1, 1, 1, "C", {}, {}, "x"}});
        QVERIFY_THROWS_EXCEPTION(data::DbError, imprime(ConsultaTeste, 3));
    }

    // The demo plant's classic layout, written to a file port: Windows-1252 lines with CR LF,
    // one label per band and piece.
    void etiquetaClassicaDaDemonstracao() {
        // Takes the first slaughter record of company 2 that has a carcass weighing; its badge and
        // date feed layout 1's parameters.
        data::Query rec(
            conn(), QStringLiteral("SELECT R.CRACHA, R.DATA_ABATE FROM KORBE_PEC.REGISTRO_ABATE R "
                                   "JOIN KORBE_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = "
                                   "R.ID_CARCACA_PESAGEM WHERE R.CODIGO_EMPRESA = 2 ORDER BY "
                                   "R.ID_REGISTRO_ABATE LIMIT 1"));
        rec.open();
        QVERIFY(!rec.isEmpty());
        const QString cracha = rec.field(0).asString();
        const QVariant data = rec.field(1).value();

        // Layout 1's SQL, read only when the row is active.
        const QString S = LookupValor(QStringLiteral("KORBE_VEN.LAYOUT_EXP"), QStringLiteral("SQL"),
                                      QStringLiteral("ID_LAYOUT_EXP"), QStringLiteral("1"),
                                      QStringLiteral("ATIVO = 1"))
                              .toString();
        // Binds the three parameters; called again after setSql because the wrapped statement
        // needs them too.
        const auto liga = [&](data::Query& q) {
            q.paramByName(QStringLiteral("DATA_ABATE")).setValue(data);
            q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(2);
            q.paramByName(QStringLiteral("CRACHA")).setAsString(cracha);
        };
        data::Query Q_SQL(conn(), S);
        Q_SQL.setObjectName(QStringLiteral("Q_SQL"));
        liga(Q_SQL);
        Q_SQL.open();
        // This layout encodes its lines in Windows-1252 when escreve writes them.
        LayoutEtiqueta layout(conn(), print::CodePage(QStringLiteral("WINDOWS-1252")));
        layout.abreCampos(1);
        for (; !layout.Q_Campos.eof(); layout.Q_Campos.next())
            layout.MontaCampoLayout(Q_SQL);
        Q_SQL.setSql(layout.sqlFinal(S));
        liga(Q_SQL);
        Q_SQL.open();
        // Six rows: two bands with three pieces each.
        QCOMPARE(Q_SQL.recordCount(), 6);

        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("LPT1.txt"));
        print::PrinterPort porta(arquivo, print::PortTable());
        porta.open();
        for (; !Q_SQL.eof(); Q_SQL.next())
            layout.escreve(porta, LayoutEtiqueta::linhas(Q_SQL));
        porta.close();
        // limpa empties TempSQL, so the layout can be built again from scratch.
        layout.limpa();
        QVERIFY(layout.TempSQL.isEmpty());

        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QList<QByteArray> linhas = bytes.split('\n');
        // Six labels of seven lines; splitting on '\n' leaves one empty piece after the final CR
        // LF, hence 43.
        QCOMPARE(linhas.size(), 6 * 7 + 1);
        QVERIFY(bytes.endsWith("\r\n"));
        // The literal is split after the \x escape so the next letter is not read as more hex
        // digits.
        QVERIFY2(linhas.first().startsWith("FRIGOR\xCD"
                                           "FICO KORBE       SIF: "),
                 linhas.first());
        QCOMPARE(linhas.at(4), QByteArray("BANDA: A  PE\xC7"
                                          "A: Traseiro\r"));
        QCOMPARE(linhas.at(7 + 4), QByteArray("BANDA: A  PE\xC7"
                                              "A: Ponta De Agulha\r"));
        QCOMPARE(linhas.at(5 * 7 + 4), QByteArray("BANDA: B  PE\xC7"
                                                  "A: Dianteiro\r"));
        QVERIFY(linhas.at(1).startsWith("SEQ.: 0"));
        // Built from the same date that was bound, formatted as dd/MM/yyyy.
        QCOMPARE(linhas.at(2), "ABATE: " + data.toDate().toString("dd/MM/yyyy").toLatin1() + "\r");
        QVERIFY2(linhas.at(3).startsWith("DESTINO: ") && linhas.at(3).size() > 11, linhas.at(3));
        QVERIFY(linhas.at(6).startsWith("BRINCO: "));
        QVERIFY(linhas.at(5).startsWith("PESO: ") && linhas.at(5).endsWith(" KG\r"));
    }
};

QTEST_MAIN(TstLayoutEtiqueta)
#include "tst_layout_etiqueta.moc"
