/*
 * Tests the data layer's Query, Connection and Transaction against a real test database.
 * translateNamedParams is the scanner that turns :name parameters into $n placeholders while
 * leaving literals, comments, quoted identifiers, dollar quotes and array slices alone. The other
 * slots cover value binding, the mapping of column types to QMetaType, error texts, lost sessions
 * and reconnection, statements sent ahead, and transactions with savepoints. initTestCase puts the
 * client and the session in different time zones so that any zone conversion of date-time values
 * shows. Most slots share conn, while those that need their own hooks or end a session build a
 * local Connection.
 */
#include "DataTestSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/data/ResultData.h"
#include "platform/data/Transaction.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>

using namespace korbe::data;

class TestQuery : public QObject {
    Q_OBJECT
    std::unique_ptr<korbe::test::TestDatabase> db;
    std::unique_ptr<Connection> conn;

    // Runs sql on the shared connection and returns the first column of the first row as text. It
    // has no DB_CHECK, so a failure leaves the slot as an exception.
    QString scalar(const QString& sql) {
        Query q(*conn, sql);
        q.open();
        return q.field(0).asString();
    }

private Q_SLOTS:
    void initTestCase() {
        // The client and the session run in different zones, both with daylight saving, so a
        // value that went through any zone conversion would come back shifted.
        qputenv("TZ", "America/New_York");
        // tzset makes the C library read the new TZ now rather than keep the zone it read at
        // startup.
        tzset();
        db = std::make_unique<korbe::test::TestDatabase>("data_query");
        conn = korbe::test::adminConnection(*db);
        // afterConnect runs on every new session, so a session made again after a loss also gets
        // the Tokyo zone.
        conn->afterConnect = [](Connection& c) {
            c.execute(QStringLiteral("SET TIME ZONE 'Asia/Tokyo'"));
        };
        DB_CHECK(conn->open());
        // tipos has one column per mapped type for typeMapping. inteiro and momento serve the
        // binding and round-trip slots.
        DB_CHECK(conn->execute(QStringLiteral(
            "CREATE TABLE tipos (n1 numeric(1), n2 numeric(2), n4 numeric(4), n8 numeric(8), "
            "n10 numeric(10), n12_2 numeric(12,2), nfree numeric, i2 smallint, i4 integer, "
            "i8 bigint, f8 double precision, d date, ts timestamp(0), c5 char(5), vc varchar(10), "
            "t text, b boolean);"
            "CREATE TABLE inteiro (i integer);"
            "CREATE TABLE momento (id integer, ts timestamp(0), d date)")));
    }

    void cleanupTestCase() {
        conn.reset();
        db.reset();
    }

    // Names are listed upper-cased in order of first appearance, and a name seen again in any case
    // reuses its number. So ":a, :B, :A" becomes "$1, $2, $1" with names A and B.
    void scanner_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("repeated name, any case") << "select :a, :B, :A"
                                                 << "select $1, $2, $1" << QStringList{"A", "B"};
        // "::" is a cast, so neither colon starts a parameter.
        QTest::newRow("cast") << "select :x::numeric, a::text"
                              << "select $1::numeric, a::text" << QStringList{"X"};
        QTest::newRow("literal with quote") << "select 'it''s :no', :yes"
                                            << "select 'it''s :no', $1" << QStringList{"YES"};
        // In an E'' literal a backslash escapes the quote after it, so the literal runs on past
        // ":no".
        QTest::newRow("escape literal") << "select E'\\' :no', :yes"
                                        << "select E'\\' :no', $1" << QStringList{"YES"};
        QTest::newRow("quoted identifier")
            << "select \"a:no\" from t where x = :p"
            << "select \"a:no\" from t where x = $1" << QStringList{"P"};
        QTest::newRow("line comment") << "select 1 -- :no\n, :yes"
                                      << "select 1 -- :no\n, $1" << QStringList{"YES"};
        QTest::newRow("nested block comment")
            << "select /* :no /* :no */ :no */ :yes"
            << "select /* :no /* :no */ :no */ $1" << QStringList{"YES"};
        // Both the tagged $f$ quote and the plain $$ quote hide their contents from the scanner.
        QTest::newRow("dollar quote") << "select $f$ :no $f$, $$:no$$, :yes"
                                      << "select $f$ :no $f$, $$:no$$, $1" << QStringList{"YES"};
        QTest::newRow("array slice") << "select a[1:2] from t"
                                     << "select a[1:2] from t" << QStringList{};
        QTest::newRow("array slices with names and parens")
            << "select a[x:2], a[f(1):3] from t"
            << "select a[x:2], a[f(1):3] from t" << QStringList{};
        // A name can be all digits: ":1" is the parameter named "1", and both uses become $1.
        QTest::newRow("numbered parameter")
            << "select c from t where k = :1\nand (:1 > 0)"
            << "select c from t where k = $1\nand ($1 > 0)" << QStringList{"1"};
        QTest::newRow("names with _ and digits") << "call p(:id_lote_1, :ID_LOTE_1)"
                                                 << "call p($1, $1)" << QStringList{"ID_LOTE_1"};
        QTest::newRow("comment marker") << "select /*PRG# 7570*/ :a"
                                        << "select /*PRG# 7570*/ $1" << QStringList{"A"};
        // A lone carriage return ends a line comment just as a newline does, and
        // scannerAgainstServer checks that the server agrees.
        QTest::newRow("line comment ended by a lone carriage return")
            << "select 1 -- :no\r, :yes"
            << "select 1 -- :no\r, $1" << QStringList{"YES"};
        // A colon right after "[" is a slice with no lower bound, even with a blank before it, so
        // ":2" and ":n" are not parameters.
        QTest::newRow("slice without lower bound")
            << "select a[:2], a[ :n] from t"
            << "select a[:2], a[ :n] from t" << QStringList{};
        QTest::newRow("slice bounds that are names or expressions")
            << "select a[1:n], a[n-1:n+1], a[lo:hi][1], (b)[x:] from t"
            << "select a[1:n], a[n-1:n+1], a[lo:hi][1], (b)[x:] from t" << QStringList{};
        // Inside brackets, a parameter is still found where it cannot be the slice colon, as in
        // "f(:p, 1)". "[:q + 1" stays as a slice with an empty lower bound, so only P is listed.
        QTest::newRow("parameters inside a slice bound")
            << "select a[f(:p, 1):n], a[:q + 1] from t where k = :p"
            << "select a[f($1, 1):n], a[:q + 1] from t where k = $1" << QStringList{"P"};
        // The brackets of an array constructor, in either case and with or without a blank, are
        // not slices, so their colons start parameters.
        QTest::newRow("array constructor")
            << "select array[:a, :b], ARRAY [:c]"
            << "select array[$1, $2], ARRAY [$3]" << QStringList{"A", "B", "C"};
        // The text sent must read as the scanner read it.
        QTest::newRow("parameter after a dollar") << "select $:z $$:no$$"
                                                  << "select $ $1 $$:no$$" << QStringList{"Z"};
        // "$" can be part of a name, so without the blank "a$$1" would read as one identifier;
        // "b:y" becomes "b $2" the same way.
        QTest::newRow("parameter after a name") << "select a$:z, b:y"
                                                << "select a$ $1, b $2" << QStringList{"Z", "Y"};
        // The name E does not turn the quote after it into an E literal. With standard strings the
        // backslash is plain, so the literal ends at the second quote and :no and :yes are
        // parameters.
        QTest::newRow("parameter named E before a literal")
            << "select :e'\\' :no, :yes'"
            << "select $1'\\' $2, $3'" << QStringList{"E", "NO", "YES"};
    }

    // The translation comes back as bytes (UTF-8), and the names go into the list given as the
    // second argument.
    void scanner() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        QStringList got;
        QCOMPARE(QString::fromUtf8(translateNamedParams(sql, &got)), expected);
        QCOMPARE(got, names);
    }

    // With the server's standard_conforming_strings off, a backslash escapes the next character in
    // every plain literal, so "'\\' :no'" is one literal.
    void scannerBackslashLiterals_data() {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        // With the setting off, "\'" is an escaped quote, so ":no'" is still inside the literal.
        QTest::newRow("off: escaped quote")
            << false << "select 'a\\' :no', :yes" << QStringList{"YES"};
        // An escaped backslash uses up the backslash, so the quote after it closes the literal.
        QTest::newRow("off: escaped backslash")
            << false << "select 'a\\\\', :yes" << QStringList{"YES"};
        // With the setting on, "'a\'" ends at its second quote, ":p" is a parameter, and "':no'"
        // is a literal.
        QTest::newRow("on: a backslash is itself")
            << true << "select 'a\\' :p, ':no'" << QStringList{"P"};
    }

    // The third argument is the standard_conforming_strings setting that the scanner applies to
    // plain literals.
    void scannerBackslashLiterals() {
        QFETCH(bool, standard);
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QStringList got;
        translateNamedParams(sql, &got, standard);
        QCOMPARE(got, names);
    }

    // Only statements with content are counted. A trailing semicolon or comment adds none, and a
    // semicolon inside a literal, quoted identifier, dollar quote or comment does not split.
    void statementCount_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("statements");
        QTest::newRow("one") << "select 1" << 1;
        QTest::newRow("one with a final semicolon") << "select 1;  -- fim\n" << 1;
        QTest::newRow("two") << "select 1; select 2" << 2;
        QTest::newRow("semicolons in literals and comments")
            << "select ';', \"a;b\", $$;$$ /* ; */ -- ;\n"
            << 1;
        QTest::newRow("empty") << "" << 0;
        // Three pieces between semicolons, yet each holds only blanks or comments (one ended by a
        // CR), so the count is 0.
        QTest::newRow("blanks, comments and semicolons") << " ;\n -- nada\r /* nada */ ;" << 0;
    }

    void statementCount() {
        QFETCH(QString, sql);
        QFETCH(int, statements);
        QStringList names;
        // got starts at -1, so a call that never writes the count fails the comparison.
        int got = -1;
        translateNamedParams(sql, &names, true, &got);
        QCOMPARE(got, statements);
    }

    // The scanner's readings against the server's: what it left alone the server parses.
    void scannerAgainstServer_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected"); // the row's columns as text, joined by '|'
        // The server also ends the comment at the lone CR, so ", 2" is a second column and the row
        // is "1|2".
        QTest::newRow("comment ended by a carriage return") << "select 1 -- :no\r, 2"
                                                            << "1|2";
        // With a = {10,20,30,40} and n = 2, the server gives: a[:2] {10,20}; a[1:n] {10,20};
        // a[n-1:n+1], that is a[1:3], {10,20,30}; a[n:] {20,30,40}.
        QTest::newRow("slices")
            << "select a[:2]::text, a[1:n]::text, a[n-1:n+1]::text, a[n:]::text "
               "from (select array[10,20,30,40] a, 2 n) s"
            << "{10,20}|{10,20}|{10,20,30}|{20,30,40}";
    }

    void scannerAgainstServer() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        Query q(*conn, sql);
        // No parameters are found, so no colon was taken for one before the text reached the
        // server.
        QCOMPARE(q.paramCount(), 0);
        DB_CHECK(q.open());
        QStringList row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row << q.field(i).asString();
        QCOMPARE(row.join(QLatin1Char('|')), expected);
    }

    void backslashLiteralsWhenNotStandard() {
        DB_CHECK(conn->execute(QStringLiteral("SET standard_conforming_strings = off")));
        // The guard turns the setting back on even when a comparison fails, so later slots on conn
        // do not run with backslash escapes.
        auto restore = qScopeGuard(
            [&] { conn->execute(QStringLiteral("SET standard_conforming_strings = on")); });
        // With the setting off, "'it\'s :no'" is one literal, so only :yes is a parameter.
        Query q(*conn, QStringLiteral("select 'it\\'s :no' t, :yes::text y"));
        QCOMPARE(q.paramCount(), 1);
        q.paramByName(QStringLiteral("yes")).setAsString(QStringLiteral("sim"));
        DB_CHECK(q.open());
        QCOMPARE(q.field(0).asString(), QStringLiteral("it's :no"));
        QCOMPARE(q.field(1).asString(), QStringLiteral("sim"));
        // A query set up before a change reads its literals as the server does when it runs.
        DB_CHECK(conn->execute(QStringLiteral("SET standard_conforming_strings = on")));
        // Scanned while the setting is on: "'a\'" ends at its quote, and :p counts as a parameter.
        Query later(*conn, QStringLiteral("select 'a\\' :p' t"));
        QCOMPARE(later.paramCount(), 1);
        DB_CHECK(conn->execute(QStringLiteral("SET standard_conforming_strings = off")));
        DB_CHECK(later.open());
        // After the setting went off, open() finds no parameters, so the text is scanned again
        // under the setting in force when it runs. The whole "'a\' :p'" then comes back as the
        // literal "a' :p".
        QCOMPARE(later.paramCount(), 0);
        QCOMPARE(later.field(0).asString(), QStringLiteral("a' :p"));
    }

    // Several statements without parameters run as one text, and open() gives the rows of the last
    // one: count 2.
    void severalStatements() {
        Query q(*conn, QStringLiteral("create table varias (i int); insert into varias values (1), "
                                      "(2); select count(*) from varias"));
        DB_CHECK(q.open());
        QCOMPARE(q.field(0).asInteger(), 2);
        Query withParams(*conn,
                         QStringLiteral("insert into varias values (:i); delete from varias"));
        withParams.paramByName(QStringLiteral("i")).setAsInteger(3);
        try {
            withParams.execSql();
            // With parameters, several statements are refused before they run. The count is still
            // 2 afterwards, so neither the insert of 3 nor the delete took effect.
            QFAIL("several statements with parameters must be refused");
        } catch (const DataError& e) {
            QCOMPARE(e.message(), QStringLiteral("O comando SQL tem 2 instruções e parâmetros: com "
                                                 "parâmetros, envie uma instrução por vez."));
        }
        QCOMPARE(scalar(QStringLiteral("select count(*) from varias")), QStringLiteral("2"));
    }

    void emptyStatement_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << " \r\n\t";
        QTest::newRow("comments") << "-- nada\n/* nada */";
        QTest::newRow("semicolons") << " ; ;";
    }

    // The four texts have no statement once blanks, comments and semicolons are set aside. Both
    // open() and execSql() refuse them with a message that starts with the object name, and the
    // connection stays open.
    void emptyStatement() {
        QFETCH(QString, sql);
        Query q(*conn, sql);
        q.setObjectName(QStringLiteral("Q_Teste"));
        for (bool rows : {true, false}) {
            try {
                if (rows)
                    q.open();
                else
                    q.execSql();
                QFAIL("an empty statement must be refused");
            } catch (const DataError& e) {
                QCOMPARE(e.message(), QStringLiteral("Q_Teste: O comando SQL está vazio."));
            }
        }
        QVERIFY(conn->isOpen());
    }

    // The expected text is what the server makes of the bound value with ::text, so it shows
    // exactly what was sent.
    void binding_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected"); // text the server sees; "<null>" for NULL
        // A whole double is sent as "12", not "12.0" or "1.2e1". That is what lets
        // floatIntoIntegerColumn store 12.0 in an integer column.
        QTest::newRow("whole double") << "select :v::text" << QVariant(12.0) << "12";
        QTest::newRow("fraction") << "select :v::text" << QVariant(12.5) << "12.5";
        QTest::newRow("shortest exact") << "select :v::text" << QVariant(0.1) << "0.1";
        // 1e20 is written out in full, with no exponent.
        QTest::newRow("large, no exponent")
            << "select :v::text" << QVariant(1e20) << "100000000000000000000";
        QTest::newRow("negative") << "select :v::text" << QVariant(-2.25) << "-2.25";
        QTest::newRow("integer") << "select :v::text" << QVariant(qint64(42)) << "42";
        QTest::newRow("date") << "select :v::text" << QVariant(QDate(2024, 2, 29)) << "2024-02-29";
        // A UTC date-time is sent as its wall time with no zone, and so is the local one in the
        // next row. Neither the client zone (New York) nor the session zone (Tokyo) shifts it.
        QTest::newRow("date-time, no zone")
            << "select :v::text"
            << QVariant(QDateTime(QDate(2024, 3, 10), QTime(2, 30, 0), Qt::UTC))
            << "2024-03-10 02:30:00";
        QTest::newRow("local date-time")
            << "select :v::text" << QVariant(QDateTime(QDate(2024, 7, 1), QTime(13, 0, 5)))
            << "2024-07-01 13:00:05";
        QTest::newRow("text") << "select :v::text" << QVariant(QStringLiteral("São Paulo 'x'"))
                              << "São Paulo 'x'";
        // A null QString and an empty one are both bound as SQL NULL, so coalesce answers
        // "<null>".
        QTest::newRow("empty text is null")
            << "select coalesce(:v::text, '<null>')" << QVariant(QString()) << "<null>";
        QTest::newRow("empty text (not null string)")
            << "select coalesce(:v::text, '<null>')" << QVariant(QStringLiteral("")) << "<null>";
        QTest::newRow("null") << "select coalesce(:v::text, '<null>')" << QVariant() << "<null>";
        // :v and :V are one parameter, so the single value 21 is used twice: 21 + 21 = 42.
        QTest::newRow("same name twice")
            << "select (:v::int + :V::int)::text" << QVariant(21.0) << "42";
        // With no cast, the server infers the type from "+ 1", and 2.0 gives 3.
        QTest::newRow("type from context") << "select (:v + 1)::text" << QVariant(2.0) << "3";
        // This wall time does not exist in the client's zone, because the clocks jump forward past
        // it. It must still reach the server unchanged.
        QTest::newRow("local wall clock in a DST gap")
            << "select :v::text"
            << QVariant(QDateTime(QDate(2024, 3, 10), QTime(2, 30, 0), Qt::LocalTime))
            << "2024-03-10 02:30:00";
    }

    void binding() {
        QFETCH(QString, sql);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        Query q(*conn, sql);
        q.paramByName(QStringLiteral("v")).setValue(value);
        DB_CHECK(q.open());
        QCOMPARE(q.field(0).asString(), expected);
    }

    // A parameter found in the SQL exists as null before any value is set, so the server sees
    // NULL.
    void declaredParamsStartNull() {
        Query q(*conn, QStringLiteral("select :a::int is null, coalesce(:b::text, 'x')"));
        QVERIFY(q.paramByName(QStringLiteral("a")).isNull());
        DB_CHECK(q.open());
        QCOMPARE(q.field(0).value().toBool(), true);
        QCOMPARE(q.field(1).asString(), QStringLiteral("x"));
    }

    void undeclaredParamIsAnError() {
        Query q(*conn, QStringLiteral("select :a::int"));
        q.setObjectName(QStringLiteral("Q_Teste"));
        // findParam matches in any case and answers false for an unknown name, while paramByName
        // throws instead.
        QVERIFY(q.findParam(QStringLiteral("A")));
        QVERIFY(!q.findParam(QStringLiteral("b")));
        try {
            q.paramByName(QStringLiteral("b")).setAsFloat(1);
            QFAIL("setting an undeclared parameter must fail");
        } catch (const DataError& e) {
            QCOMPARE(e.message(), QStringLiteral("Q_Teste: Parameter 'b' not found"));
        }
    }

    // setSql keeps the value of a parameter that the new text still uses, so :a keeps 7 and the
    // new :b is added: 7 + 1 = 8.
    void paramKeepsValueAcrossSameSql() {
        Query q(*conn, QStringLiteral("select :a::int"));
        q.paramByName(QStringLiteral("a")).setAsInteger(7);
        q.setSql(QStringLiteral("select :a::int + :b::int"));
        q.paramByName(QStringLiteral("b")).setAsInteger(1);
        DB_CHECK(q.open());
        QCOMPARE(q.field(0).asInteger(), 8);
    }

    void floatIntoIntegerColumn() {
        Query ins(*conn, QStringLiteral("insert into inteiro (i) values (:i)"));
        // 12.0 is sent as "12", which the integer column accepts. 12.5 is sent as "12.5", which
        // the server refuses with 22P02.
        ins.paramByName(QStringLiteral("i")).setAsFloat(12.0);
        int n = 0;
        DB_CHECK(n = ins.execSql());
        QCOMPARE(n, 1);
        QCOMPARE(scalar(QStringLiteral("select max(i) from inteiro")), QStringLiteral("12"));
        ins.paramByName(QStringLiteral("i")).setAsFloat(12.5);
        try {
            ins.execSql();
            QFAIL("12.5 into an integer column must fail");
        } catch (const DbError& e) {
            QCOMPARE(e.sqlState(), QStringLiteral("22P02"));
            QCOMPARE(e.message(),
                     QStringLiteral("invalid input syntax for type integer: \"12.5\""));
        }
        // A float compared with an integer column compares in the column's type.
        Query sel(*conn, QStringLiteral("select count(*) from inteiro where i = :i"));
        sel.paramByName(QStringLiteral("i")).setAsFloat(12.0);
        DB_CHECK(sel.open());
        QCOMPARE(sel.field(0).asInteger(), 1);
    }

    void dateTimesRoundTrip_data() {
        QTest::addColumn<QDateTime>("value");
        // 02:30 on 2024-03-10 does not exist in New York; 01:30 on 2024-11-03 exists twice.
        QTest::newRow("gap in the client's zone") << QDateTime(QDate(2024, 3, 10), QTime(2, 30, 0));
        QTest::newRow("repeated hour") << QDateTime(QDate(2024, 11, 3), QTime(1, 30, 0));
        QTest::newRow("midnight") << QDateTime(QDate(2023, 12, 31), QTime(0, 0, 0));
        QTest::newRow("before 1970") << QDateTime(QDate(1965, 7, 1), QTime(23, 59, 59));
    }

    // The row is found by ts = :ts, so the select only matches if the bound value equals the
    // stored one. Date and time are compared apart from each other, and the txt column shows that
    // the server stored exactly the wall time.
    void dateTimesRoundTrip() {
        QFETCH(QDateTime, value);
        DB_CHECK(conn->execute(QStringLiteral("delete from momento")));
        Query ins(*conn, QStringLiteral("insert into momento values (1, :ts, :d)"));
        ins.paramByName(QStringLiteral("ts")).setAsDateTime(value);
        ins.paramByName(QStringLiteral("d")).setAsDate(value.date());
        DB_CHECK(ins.execSql());
        Query sel(*conn,
                  QStringLiteral("select ts, d, ts::text as txt from momento where ts = :ts"));
        sel.paramByName(QStringLiteral("ts")).setAsDateTime(value);
        DB_CHECK(sel.open());
        QCOMPARE(sel.recordCount(), 1);
        const QDateTime back = sel.fieldByName(QStringLiteral("ts")).asDateTime();
        QCOMPARE(back.date(), value.date());
        QCOMPARE(back.time(), value.time());
        QCOMPARE(sel.fieldByName(QStringLiteral("txt")).asString(),
                 value.date().toString(QStringLiteral("yyyy-MM-dd ")) +
                     value.time().toString(QStringLiteral("HH:mm:ss")));
        // A date column reads back as a date-time at midnight.
        const QDateTime day = sel.fieldByName(QStringLiteral("d")).asDateTime();
        QCOMPARE(day.date(), value.date());
        QCOMPARE(day.time(), QTime(0, 0));
        // Written back as read: still the same row.
        Query again(*conn,
                    QStringLiteral("select count(*) from momento where ts = :ts and d = :d"));
        // The values as read are bound again and must still find the row, so reading and binding
        // agree on both types.
        again.paramByName(QStringLiteral("ts")).setValue(back);
        again.paramByName(QStringLiteral("d")).setValue(day);
        DB_CHECK(again.open());
        QCOMPARE(again.field(0).asInteger(), 1);
    }

    void dateStyleChangedBySessionCode() {
        // The session's output style becomes "SQL, DMY", and the values must still read as the
        // same dates and times. The setting stays on conn for the slots that run later.
        DB_CHECK(conn->execute(QStringLiteral("SET DateStyle TO 'SQL, DMY'")));
        Query q(*conn,
                QStringLiteral("select date '2024-05-06' d, timestamp '2024-05-06 07:08:09' ts"));
        DB_CHECK(q.open());
        QCOMPARE(q.field(0).asDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0), Qt::UTC));
        QCOMPARE(q.field(1).asDateTime(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    }

    // Columns map by declared type. In the rows here numeric(1) and numeric(2) give SChar,
    // numeric(4) Short, numeric(8) Int and numeric(10) LongLong, while numeric with a scale or
    // with no precision gives Double. asString shows dates as day/month/year, pads char(5) with
    // blanks and shows booleans as "True".
    void typeMapping_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<int>("metaType");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("text");
        QTest::newRow("numeric(1)")
            << "n1"
            << "1" << int(QMetaType::SChar) << QVariant::fromValue<signed char>(1) << "1";
        QTest::newRow("numeric(2)")
            << "n2"
            << "-99" << int(QMetaType::SChar) << QVariant::fromValue<signed char>(-99) << "-99";
        QTest::newRow("numeric(4)")
            << "n4"
            << "9999" << int(QMetaType::Short) << QVariant::fromValue<short>(9999) << "9999";
        QTest::newRow("numeric(8)")
            << "n8"
            << "12345678" << int(QMetaType::Int) << QVariant(12345678) << "12345678";
        QTest::newRow("numeric(10)") << "n10"
                                     << "9876543210" << int(QMetaType::LongLong)
                                     << QVariant(qlonglong(9876543210)) << "9876543210";
        QTest::newRow("numeric(12,2)")
            << "n12_2"
            << "1234.5" << int(QMetaType::Double) << QVariant(1234.5) << "1234.5";
        QTest::newRow("numeric") << "nfree"
                                 << "0.125" << int(QMetaType::Double) << QVariant(0.125) << "0.125";
        QTest::newRow("smallint") << "i2"
                                  << "-7" << int(QMetaType::Short) << QVariant::fromValue<short>(-7)
                                  << "-7";
        QTest::newRow("integer") << "i4"
                                 << "2147483647" << int(QMetaType::Int) << QVariant(2147483647)
                                 << "2147483647";
        QTest::newRow("bigint") << "i8"
                                << "9223372036854775807" << int(QMetaType::LongLong)
                                << QVariant(qlonglong(9223372036854775807LL))
                                << "9223372036854775807";
        QTest::newRow("double") << "f8"
                                << "0.1" << int(QMetaType::Double) << QVariant(0.1) << "0.1";
        QTest::newRow("date") << "d"
                              << "'2024-01-02'" << int(QMetaType::QDateTime)
                              << QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0), Qt::UTC))
                              << "02/01/2024";
        QTest::newRow("timestamp")
            << "ts"
            << "'2024-01-02 03:04:05'" << int(QMetaType::QDateTime)
            << QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC))
            << "02/01/2024 03:04:05";
        QTest::newRow("char keeps blanks")
            << "c5"
            << "'ab'" << int(QMetaType::QString) << QVariant(QStringLiteral("ab   ")) << "ab   ";
        QTest::newRow("varchar") << "vc"
                                 << "'Ação'" << int(QMetaType::QString)
                                 << QVariant(QStringLiteral("Ação")) << "Ação";
        QTest::newRow("text") << "t"
                              << "'x y '" << int(QMetaType::QString)
                              << QVariant(QStringLiteral("x y ")) << "x y ";
        QTest::newRow("boolean") << "b"
                                 << "true" << int(QMetaType::Bool) << QVariant(true) << "True";
    }

    void typeMapping() {
        QFETCH(QString, column);
        QFETCH(QString, literal);
        QFETCH(int, metaType);
        QFETCH(QVariant, expected);
        QFETCH(QString, text);
        DB_CHECK(conn->execute(QStringLiteral("delete from tipos")));
        DB_CHECK(conn->execute(
            QStringLiteral("insert into tipos (%1) values (%2), (null)").arg(column, literal)));
        // "nulls last" puts the inserted value first and the null second.
        Query q(*conn, QStringLiteral("select %1 from tipos order by %1 nulls last").arg(column));
        DB_CHECK(q.open());
        // f is a reference held across next(), so the same Field object shows the current row's
        // value.
        const Field& f = q.fieldByName(column);
        QCOMPARE(f.dataType().id(), metaType);
        QCOMPARE(f.value().typeId(), metaType);
        QCOMPARE(f.value(), expected);
        QCOMPARE(f.asString(), text);
        q.next();
        QVERIFY(f.isNull());
        // A null still carries the field's type, and its text is empty.
        QCOMPARE(f.value().typeId(), metaType); // a null of the field's type
        QCOMPARE(f.asString(), QString());
    }

    void numbersReadExactly_data() {
        QTest::addColumn<QString>("literal");
        QTest::newRow("tenth") << "0.1";
        QTest::newRow("fifteen digits") << "123456789.123456";
        QTest::newRow("seventeen digits") << "0.30000000000000004";
        QTest::newRow("negative") << "-98765.4321";
        QTest::newRow("tiny") << "1e-300";
        QTest::newRow("huge") << "1.7976931348623157e308";
        QTest::newRow("not a number") << "NaN";
    }

    // Numbers are parsed by the layer's own fast path; every value must equal the C++ library's.
    void numbersReadExactly() {
        QFETCH(QString, literal);
        Query q(*conn, QStringLiteral("select '%1'::float8 f, '%1'::float8::text t").arg(literal));
        DB_CHECK(q.open());
        // expected is the C library's parse of the server's text for the same value, so the check
        // compares the layer's parse against strtod bit for bit.
        const double expected = std::strtod(q.field(1).asString().toLatin1().constData(), nullptr);
        const double got = q.field(0).value().toDouble();
        // NaN never equals itself, so it is checked with isnan instead.
        if (std::isnan(expected))
            QVERIFY(std::isnan(got));
        else
            QVERIFY2(got == expected, qPrintable(QString::number(got, 'g', 17))); // bit for bit
        Query n(*conn, QStringLiteral("select '%1'::numeric(40,20) n, '%1'::numeric(40,20)::text t")
                           .arg(literal));
        // numeric(40,20) keeps 20 digits on each side of the point. Values above 1e19 or below
        // 1e-20, and NaN, are skipped: the tiny and huge rows stop here.
        if (std::isnan(expected) || std::fabs(expected) > 1e19 || std::fabs(expected) < 1e-20)
            return; // numeric(40,20) cannot hold it
        DB_CHECK(n.open());
        const double fromText = std::strtod(n.field(1).asString().toLatin1().constData(), nullptr);
        QVERIFY2(n.field(0).value().toDouble() == fromText, qPrintable(n.field(1).asString()));
    }

    // An all-lowercase server name is upper-cased, so abc and the quoted "lower" give ABC and
    // LOWER, while "MixedCase" keeps its case. serverName keeps the server's own spelling, and
    // fieldByName matches in any case.
    void columnNames() {
        Query q(*conn, QStringLiteral("select 1 as abc, 2 as \"MixedCase\", 3 as \"lower\""));
        DB_CHECK(q.open());
        QCOMPARE(q.fieldNames(), (QStringList{"ABC", "MixedCase", "LOWER"}));
        QCOMPARE(q.field(0).serverName(), QStringLiteral("abc"));
        QCOMPARE(q.field(1).serverName(), QStringLiteral("MixedCase"));
        QCOMPARE(q.fieldByName(QStringLiteral("Abc")).asInteger(), 1);
        QCOMPARE(q.fieldByName(QStringLiteral("mixedcase")).asInteger(), 2);
        q.setObjectName(QStringLiteral("Q_Teste"));
        try {
            q.fieldByName(QStringLiteral("NAO_EXISTE"));
            QFAIL("unknown field");
        } catch (const FieldNotFound& e) {
            // An unknown field throws FieldNotFound with a message that starts with the object
            // name.
            QCOMPARE(e.message(), QStringLiteral("Q_Teste: Field 'NAO_EXISTE' not found"));
        }
    }

    void navigation() {
        Query q(*conn, QStringLiteral("select g from generate_series(1, 3) g"));
        DB_CHECK(q.open());
        QList<qint64> seen;
        // eof() turns true only after next() has passed the last row, so all three values are
        // read.
        while (!q.eof()) {
            seen << q.field(0).asInteger();
            q.next();
        }
        QCOMPARE(seen, (QList<qint64>{1, 2, 3}));
        q.close();
        QVERIFY(!q.isActive());
        Query empty(*conn, QStringLiteral("select 1 where false"));
        DB_CHECK(empty.open());
        // An empty result is at once eof, bof and empty. Its columns still exist, here "?column?"
        // upper-cased, and they read as null.
        QVERIFY(empty.eof() && empty.bof() && empty.isEmpty());
        QVERIFY(empty.fieldByName(QStringLiteral("?COLUMN?")).isNull());
    }

    // The message is the server's primary text with no prefix, and what() gives the same text in
    // UTF-8.
    void serverErrors_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("division") << "select 1/0"
                                  << "22012"
                                  << "division by zero";
        QTest::newRow("missing table") << "select * from nao_existe"
                                       << "42P01"
                                       << "relation \"nao_existe\" does not exist";
        QTest::newRow("raised by a routine")
            << "do $$ begin raise exception 'Sequence % não existe!', 'X'; end $$"
            << "P0001"
            << "Sequence X não existe!";
        // A 55P03 raised with its own message keeps that message; lockWaits checks the case where
        // the text is replaced.
        QTest::newRow("55P03 raised by a routine keeps its text")
            << "do $$ begin raise exception using errcode = '55P03', message = 'Rotina em uso "
               "por outra sessão: tente novamente em instantes'; end $$"
            << "55P03"
            << "Rotina em uso por outra sessão: tente novamente em instantes";
    }

    void serverErrors() {
        QFETCH(QString, sql);
        QFETCH(QString, state);
        QFETCH(QString, message);
        Query q(*conn, sql);
        try {
            q.execSql();
            QFAIL("must fail");
        } catch (const DbError& e) {
            QCOMPARE(e.sqlState(), state);
            QCOMPARE(e.message(), message);
            QCOMPARE(QString::fromUtf8(e.what()), message);
            QVERIFY(!e.connectionLost());
        }
        QVERIFY(conn->isOpen()); // autocommit: the session goes on
        QCOMPARE(scalar(QStringLiteral("select 2")), QStringLiteral("2"));
    }

    // A row another session holds: when the server gives up waiting for it (NOWAIT or the lock
    // wait, also inside a routine) the user reads the system's words about a record in use; a
    // routine that catches the wait and raises its own 55P03 is shown with its own text.
    void lockWaits_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        const QString emUso = QStringLiteral("O registro está em uso por outra estação. Tente "
                                             "novamente.");
        QTest::newRow("NOWAIT") << "select * from trava_linha where id = 1 for update nowait"
                                << emUso;
        QTest::newRow("lock wait") << "update trava_linha set v = v + 1 where id = 1" << emUso;
        QTest::newRow("lock wait inside a routine")
            << "do $$ begin update trava_linha set v = v + 1 where id = 1; end $$" << emUso;
        QTest::newRow("routine's own words")
            << "do $$ begin perform from trava_linha where id = 1 for update nowait; exception "
               "when lock_not_available then raise exception using errcode = '55P03', message = "
               "'Rotina em uso por outra sessão: tente novamente em instantes'; end $$"
            << "Rotina em uso por outra sessão: tente novamente em instantes";
    }
    void lockWaits() {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        // "if not exists" and "on conflict do nothing" are there because this setup runs once per
        // data row.
        DB_CHECK(conn->execute(
            QStringLiteral("create table if not exists trava_linha (id int primary key, v int);"
                           "insert into trava_linha values (1, 0) on conflict do nothing")));
        // A second session takes the row lock. held keeps it until the slot ends and the
        // transaction is destroyed without a commit.
        auto holder = korbe::test::adminConnection(*db);
        DB_CHECK(holder->open());
        Transaction held(*holder);
        holder->execute(QStringLiteral("select * from trava_linha where id = 1 for update"));
        // The 200 ms lock timeout makes a blocked statement fail quickly with 55P03 instead of
        // waiting. The guard resets it on conn even when the slot fails.
        DB_CHECK(conn->execute(QStringLiteral("set lock_timeout = '200ms'")));
        auto reset = qScopeGuard([this] { conn->execute(QStringLiteral("reset lock_timeout")); });
        Query q(*conn, sql);
        try {
            q.execSql();
            QFAIL("the row is held by another session");
        } catch (const DbError& e) {
            // All four rows end in 55P03. For a server lock wait or NOWAIT the message becomes the
            // system's text about a record in use, while the routine's own message is kept as it
            // is.
            QCOMPARE(e.sqlState(), QStringLiteral("55P03"));
            QCOMPARE(e.message(), message);
        }
    }

    // A session the server ended: the statement that finds it out fails with a clear message;
    // the next statement outside a transaction connects again (the after-connect hook runs
    // again); inside a transaction every statement fails until it is over, and nothing of it
    // reaches the new session. Every statement sent passes the statement hook first.
    void lostConnection() {
        Connection c;
        c.setServer(QString::fromStdString(db->adminConninfo()));
        int hooks = 0;
        // hooks counts the sessions made on c: one per successful connect.
        c.afterConnect = [&hooks](Connection&) { ++hooks; };
        QByteArrayList sent;
        // sent collects every statement text in the order the hook saw it.
        c.beforeStatement = [&sent](const QByteArray& sql) { sent << sql; };
        DB_CHECK(c.open());
        QCOMPARE(hooks, 1);
        DB_CHECK(c.execute(QStringLiteral("create table perdida (i int)")));
        // Ends c's current session from the admin connection, waiting up to 10 seconds for it to
        // exit, and returns the pid that was ended.
        auto end = [&] {
            const int pid = c.backendPid();
            if (pid <= 0)
                throw std::logic_error("no session to end");
            db->exec("select pg_terminate_backend(" + std::to_string(pid) + ", 10000)");
            return pid;
        };
        const int first = end();
        Query q(c, QStringLiteral("select 1"));
        try {
            q.open();
            QFAIL("the connection was ended");
        } catch (const DbError& e) {
            QVERIFY(e.connectionLost());
            QVERIFY(e.message().startsWith(
                QStringLiteral("A conexão com o banco de dados foi perdida")));
            // detail holds the server's or libpq's own text, and errorText includes it.
            QVERIFY2(!e.detail().trimmed().isEmpty(), "the server's or libpq's own text");
            QVERIFY(errorText(e).contains(e.detail()));
            qInfo() << "lost connection:" << e.sqlState() << errorText(e);
        }
        QVERIFY(!c.isOpen());
        // The next statement runs on a new session, set up again.
        Query again(c, QStringLiteral("select 5"));
        DB_CHECK(again.open());
        QCOMPARE(again.field(0).asInteger(), 5);
        QVERIFY(c.isOpen());
        // A new pid and a second hook run show that a new session was made for this statement.
        QVERIFY(c.backendPid() != first);
        QCOMPARE(hooks, 2);

        // Inside a transaction: no new session until the transaction is over.
        {
            Transaction tx(c);
            c.execute(QStringLiteral("insert into perdida values (1)"));
            end();
            // Two tries in a row both fail as lost, so no try inside the transaction makes a new
            // session. hooks stays 2.
            for (int i = 0; i < 2; ++i) {
                try {
                    c.execute(QStringLiteral("insert into perdida values (2)"));
                    QFAIL("a transaction never goes on over a new session");
                } catch (const DbError& e) {
                    QVERIFY(e.connectionLost());
                }
            }
            QCOMPARE(hooks, 2);
            try {
                tx.commit();
                QFAIL("nothing to commit on a lost session");
            } catch (const DbError& e) {
                QVERIFY(e.connectionLost());
            }
        }
        // Another session finds no rows, so the insert of 1 made in the lost transaction never
        // took effect.
        QCOMPARE(scalar(QStringLiteral("select count(*) from perdida")), QStringLiteral("0"));
        // Once the transaction is over, the first statement on c connects again, the third session
        // (hooks 3).
        Query count(c, QStringLiteral("select count(*) from perdida"));
        DB_CHECK(count.open());
        QCOMPARE(count.field(0).asInteger(), 0);
        QCOMPARE(hooks, 3);
        // The transaction's BEGIN goes through beforeStatement too, like the statements the
        // queries send.
        QVERIFY(sent.contains("BEGIN"));
        QVERIFY(sent.contains("select count(*) from perdida"));

        // An explicit close is not a loss: nothing opens it again by itself.
        c.close();
        try {
            again.open();
            QFAIL("closed");
        } catch (const DbError& e) {
            // 08003 is the standard SQLSTATE for a connection that does not exist. After an
            // explicit close the statement fails instead of connecting again.
            QCOMPARE(e.sqlState(), QStringLiteral("08003"));
        }
        DB_CHECK(c.open());
    }

    // A statement sent ahead: its answer stands for the next open() with the same values, is
    // taken before any other statement, and comes to the event loop by itself.
    void sentAhead() {
        Connection c;
        c.setServer(QString::fromStdString(db->adminConninfo()));
        QByteArrayList sent;
        c.beforeStatement = [&sent](const QByteArray& sql) { sent << sql; };
        DB_CHECK(c.open());
        sent.clear();
        // Each row sleeps 0.05 s, so with :n = 3 the server needs about 0.15 s and the answer
        // comes after sendAhead has returned.
        const QString slow =
            QStringLiteral("select n, pg_sleep(0.05) from generate_series(1, :n) n");

        // Same values: one statement, the rows of the answer.
        Query q(c, slow);
        QSignalSpy told(&q, &Query::answerArrived);
        q.paramByName(QStringLiteral("N")).setAsInteger(3);
        DB_CHECK(q.sendAhead());
        QVERIFY(c.hasAnswerPending());
        QVERIFY(q.hasAnswer());
        // told.wait runs the event loop for up to 5 s. The answer is taken there, without any call
        // on q.
        QVERIFY(told.wait(5000)); // the event loop takes it once the server answers
        QVERIFY(!c.hasAnswerPending());
        DB_CHECK(q.open());
        QCOMPARE(q.recordCount(), 3);
        QVERIFY(!q.hasAnswer());
        // Only the statement sent ahead went out. open() used its answer and sent nothing more.
        QCOMPARE(sent.count(), 1);

        // Other values: the answer is dropped and the statement runs again (also when the
        // query is sent ahead again before its first answer came).
        sent.clear();
        q.paramByName(QStringLiteral("N")).setAsInteger(2);
        DB_CHECK(q.sendAhead());
        DB_CHECK(q.sendAhead());
        q.paramByName(QStringLiteral("N")).setAsInteger(1);
        DB_CHECK(q.open());
        QCOMPARE(q.recordCount(), 1);
        // Three statements: the first sendAhead, the second, which sends again, and the open()
        // with N = 1, which cannot use an answer for N = 2.
        QCOMPARE(sent.count(), 3);

        // Another statement while the server still works: the answer is taken first, then
        // the other statement runs; the answer is still there for its query.
        sent.clear();
        q.paramByName(QStringLiteral("N")).setAsInteger(4);
        DB_CHECK(q.sendAhead());
        Query other(c, QStringLiteral("select 7"));
        DB_CHECK(other.open());
        QCOMPARE(other.field(0).asInteger(), 7);
        // Opening another query first took the pending answer off the connection and kept it for
        // q. The later execute does not drop it, and q's open() sends nothing: still 3 statements.
        QVERIFY(!c.hasAnswerPending());
        QVERIFY(q.hasAnswer());
        DB_CHECK(c.execute(QStringLiteral("select 1")));
        DB_CHECK(q.open());
        QCOMPARE(q.recordCount(), 4);
        QCOMPARE(sent.count(), 3);

        // Inside a transaction too.
        q.paramByName(QStringLiteral("N")).setAsInteger(2);
        DB_CHECK(q.sendAhead());
        DB_CHECK(c.inTransaction([&] { c.execute(QStringLiteral("select 1")); }));
        DB_CHECK(q.open());
        QCOMPARE(q.recordCount(), 2);

        // A failing statement: open() reports the server's error; the session goes on.
        Query bad(c, QStringLiteral("select 1 / (:n - 1)"));
        bad.paramByName(QStringLiteral("N")).setAsInteger(1);
        DB_CHECK(bad.sendAhead());
        try {
            bad.open();
            QFAIL("division by zero");
        } catch (const DbError& e) {
            QCOMPARE(e.sqlState(), QStringLiteral("22012"));
        }
        QCOMPARE(scalar(QStringLiteral("select 2")), QStringLiteral("2"));

        // Released while its answer is on the way: the next statement drops the answer.
        {
            Query gone(c, slow);
            gone.paramByName(QStringLiteral("N")).setAsInteger(2);
            DB_CHECK(gone.sendAhead());
        }
        QVERIFY(c.hasAnswerPending());
        // The next statement first drops the answer left by the destroyed query, then runs
        // normally.
        Query after(c, QStringLiteral("select 8"));
        DB_CHECK(after.open());
        QCOMPARE(after.field(0).asInteger(), 8);
        QVERIFY(!c.hasAnswerPending());

        // The session ends while the server works on it: open() says the connection was lost,
        // the next statement runs on a new session.
        q.paramByName(QStringLiteral("N")).setAsInteger(20);
        DB_CHECK(q.sendAhead());
        db->exec("select pg_terminate_backend(" + std::to_string(c.backendPid()) + ", 10000)");
        try {
            q.open();
            QFAIL("the session was ended");
        } catch (const DbError& e) {
            QVERIFY(e.connectionLost());
        }
        DB_CHECK(after.open());
        QCOMPARE(after.field(0).asInteger(), 8);

        // Only single statements go ahead.
        Query two(c, QStringLiteral("select 1; select 2"));
        // A text with two statements cannot go ahead. sendAhead throws DataError and nothing is
        // left pending.
        QVERIFY_THROWS_EXCEPTION(DataError, two.sendAhead());
        QVERIFY(!c.hasAnswerPending());
    }

    // A session lost while the server cannot be reached: each statement says that the
    // connection cannot be made again; once the server is back the next one connects.
    void lostConnectionServerDown() {
        Connection c;
        const QString server = QString::fromStdString(db->adminConninfo());
        c.setServer(server);
        DB_CHECK(c.open());
        // Adding port=1 points the connection at a port where no server is expected, as the later
        // key wins in a conninfo. The session already open is not affected until it is lost.
        c.setServer(server + QStringLiteral(" port=1"));
        db->exec("select pg_terminate_backend(" + std::to_string(c.backendPid()) + ", 10000)");
        Query q(c, QStringLiteral("select 7"));
        // The first statement after the loss fails. The two that follow must each fail as lost,
        // with the text saying the connection could not be made again.
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        for (int i = 0; i < 2; ++i) {
            try {
                q.open();
                QFAIL("the server is down");
            } catch (const DbError& e) {
                QVERIFY(e.connectionLost());
                QVERIFY(e.message().startsWith(QStringLiteral(
                    "A conexão com o banco de dados foi perdida e não foi possível")));
                QVERIFY(!e.detail().isEmpty());
            }
        }
        // Once the address works again, the next open() connects again and the query runs.
        c.setServer(server);
        DB_CHECK(q.open());
        QCOMPARE(q.field(0).asInteger(), 7);
    }

    void afterConnectHook() {
        Connection c;
        c.setServer(QString::fromStdString(db->adminConninfo()));
        // A value set with setParam can be read inside the hook through param().
        c.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("12"));
        int runs = 0;
        QString company;
        c.afterConnect = [&](Connection& cn) {
            ++runs;
            company = cn.param(QStringLiteral("DEFAULT COMPANY"));
        };
        DB_CHECK(c.open());
        // open() on an open connection neither makes a new session nor runs the hook again, so
        // runs stays 1.
        DB_CHECK(c.open()); // already open: nothing happens
        QCOMPARE(runs, 1);
        QCOMPARE(company, QStringLiteral("12"));
        c.close();
        DB_CHECK(c.open());
        QCOMPARE(runs, 2);

        Connection bad;
        bad.setServer(QString::fromStdString(db->adminConninfo()));
        // An error raised inside the hook reaches the caller of open() as the server's error, and
        // the connection is left closed.
        bad.afterConnect = [](Connection& cn) {
            cn.execute(QStringLiteral("SET ROLE nao_existe"));
        };
        try {
            bad.open();
            QFAIL("the hook's failure must reach the caller");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("role \"nao_existe\" does not exist"));
        }
        QVERIFY(!bad.isOpen());
    }

    void refusedLogin() {
        Connection c;
        // serverConninfo is used here rather than the admin conninfo, with an unknown user. A
        // refused login counts as a lost connection, and the message must not contain the password
        // that was set.
        c.setServer(QString::fromStdString(db->serverConninfo()));
        c.setUserName(QStringLiteral("nobody_here"));
        c.setPassword(QStringLiteral("secret-password-123"));
        try {
            c.open();
            QFAIL("unknown user");
        } catch (const DbError& e) {
            QVERIFY(!e.message().isEmpty());
            QVERIFY(!e.message().contains(QStringLiteral("secret-password-123")));
            QVERIFY(e.connectionLost());
        }
        QVERIFY(!c.isOpen());
    }

    void transactionRollsBack() {
        DB_CHECK(conn->execute(QStringLiteral("create table tx (i int)")));
        try {
            // inTransaction rolls back when its function throws and passes the error on, so the
            // first insert is undone and the count stays 0.
            conn->inTransaction([&] {
                conn->execute(QStringLiteral("insert into tx values (1)"));
                Query q(*conn, QStringLiteral("insert into tx values (:i)"));
                q.paramByName(QStringLiteral("i")).setAsString(QStringLiteral("x"));
                q.execSql();
            });
            QFAIL("the second insert fails");
        } catch (const DbError& e) {
            QCOMPARE(e.sqlState(), QStringLiteral("22P02"));
        }
        QCOMPARE(scalar(QStringLiteral("select count(*) from tx")), QStringLiteral("0"));
        // When the function returns normally, the transaction commits and the row stays.
        DB_CHECK(conn->inTransaction(
            [&] { conn->execute(QStringLiteral("insert into tx values (2)")); }));
        QCOMPARE(scalar(QStringLiteral("select count(*) from tx")), QStringLiteral("1"));
    }

    // A transaction opened inside another is a savepoint: its rollback undoes only its own
    // statements and the outer one still decides; leaving a scope without commit rolls back.
    void nestedTransaction() {
        DB_CHECK(conn->execute(QStringLiteral("create table txn (i int)")));
        {
            Transaction outer(*conn);
            QVERIFY(!outer.isNested());
            conn->execute(QStringLiteral("insert into txn values (1)"));
            {
                Transaction inner(*conn);
                QVERIFY(inner.isNested());
                conn->execute(QStringLiteral("insert into txn values (2)"));
                try {
                    // The failed insert leaves the inner savepoint aborted; leaving the block
                    // without a commit rolls it back, and the insert of 2 goes with it.
                    conn->execute(QStringLiteral("insert into txn values ('x')"));
                    QFAIL("a text into an integer column");
                } catch (const DbError&) {
                }
            } // rolled back to its savepoint: the outer transaction is usable again
            conn->execute(QStringLiteral("insert into txn values (3)"));
            {
                Transaction inner(*conn);
                conn->execute(QStringLiteral("insert into txn values (4)"));
                // The inner commit keeps 4 in the outer transaction, and the outer commit makes it
                // final.
                inner.commit();
            }
            outer.commit();
            QVERIFY(!outer.isActive());
        }
        // 2 was undone with its savepoint, so 1, 3 and 4 remain.
        QCOMPARE(scalar(QStringLiteral("select string_agg(i::text, ',' order by i) from txn")),
                 QStringLiteral("1,3,4"));
        {
            // Leaving the block without a commit rolls back, so 5 never shows and the count stays
            // 3.
            Transaction abandoned(*conn);
            conn->execute(QStringLiteral("insert into txn values (5)"));
        }
        QCOMPARE(scalar(QStringLiteral("select count(*) from txn")), QStringLiteral("3"));
        // Back in autocommit: a statement on its own takes effect at once.
        conn->execute(QStringLiteral("insert into txn values (6)"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from txn")), QStringLiteral("4"));
    }

    void parseDateTimeText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDateTime>("expected");
        // The digits are read as UTC milliseconds since the epoch. Microseconds are cut to
        // milliseconds (345678 gives 345), and a zone suffix such as "+09" is dropped without
        // moving the wall time.
        QTest::newRow("date") << QByteArray("2024-02-29")
                              << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC);
        QTest::newRow("fraction") << QByteArray("2024-02-29 10:11:12.345678")
                                  << QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12, 345), Qt::UTC);
        QTest::newRow("zone dropped") << QByteArray("2024-02-29 10:11:12+09")
                                      << QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12), Qt::UTC);
        QTest::newRow("old") << QByteArray("1900-03-01 00:00:01")
                             << QDateTime(QDate(1900, 3, 1), QTime(0, 0, 1), Qt::UTC);
    }

    void parseDateTimeText() {
        QFETCH(QByteArray, text);
        QFETCH(QDateTime, expected);
        qint64 ms = 0;
        // parseDateTime answers whether the text could be read, and the result goes into ms.
        QVERIFY(ResultData::parseDateTime(text.constData(), int(text.size()), &ms));
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), expected);
    }
};

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
