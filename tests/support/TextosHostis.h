#pragma once

#include <QString>
#include <QtTest>

namespace korbe::test {

// The rows of a QTest table of texts a user might type to change a statement: quotes, ";",
// comments, dollar quotes, backslashes and parameter markers. Each fits in 20 characters (the
// narrowest column typed into) and holds no "=" or "#", so a port table line can name it.
// Column "texto".
inline void linhasHostis() {
    QTest::addColumn<QString>("texto");
    QTest::newRow("aspas") << QStringLiteral("x' OR 'a' LIKE 'a");
    QTest::newRow("ponto e vírgula") << QStringLiteral("';DELETE FROM t;--");
    QTest::newRow("comentário de linha") << QStringLiteral("x'--");
    QTest::newRow("comentário de bloco") << QStringLiteral("x'/* */OR 2>1/*");
    QTest::newRow("dólar") << QStringLiteral("$$;DROP TABLE t;$$");
    QTest::newRow("barra invertida") << QStringLiteral("x\\';SELECT 1;--");
    QTest::newRow("aspas duplas") << QStringLiteral("x\";DROP ROLE r;--");
    QTest::newRow("nome de parâmetro") << QStringLiteral(":VALOR :1 ?");
}

} // namespace korbe::test
