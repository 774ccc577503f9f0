#pragma once

#include "session/SessionTestSupport.h"

#include "platform/data/Query.h"
#include "platform/print/PortTable.h"

#include <QFile>
#include <QTemporaryDir>

namespace korbe::test {

// A text as an SQL literal for the fixtures' statements (NULL for a null text).
inline std::string sqlTexto(const QString& s) {
    if (s.isNull())
        return "NULL";
    QString t = s;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    std::string literal(1, '\'');
    literal += t.toStdString();
    literal += '\'';
    return literal;
}

// The label tests' own data: a table of label values of every kind the layouts meet, with a
// row per label, readable by the application role.
inline void criaValoresDeEtiqueta(const TestDatabase& db) {
    db.exec(R"(
        CREATE SCHEMA teste;
        GRANT USAGE ON SCHEMA teste TO korbe_user;
        CREATE TABLE teste.etiqueta (
            id numeric(4) PRIMARY KEY,
            seq numeric(6), peca varchar(30), peso numeric(7,2), abate timestamp(0),
            lado char(1), codigo smallint, grande bigint, hex varchar(200));
        INSERT INTO teste.etiqueta VALUES
            (1, 7, 'Traseiro', 131.5, '2026-12-14 07:05:00', 'A', 3, 9,
             korbe.texto_hex_utf16le('Ação')),
            (2, 8, NULL, NULL, NULL, 'B', 4, 10, NULL),
            (3, 123456, 'Ponta De Agulha', 1234.567, '2026-01-02 23:59:00', 'A', 5, 11,
             korbe.texto_hex_utf16le('Dianteiro'));
        GRANT SELECT ON teste.etiqueta TO korbe_user;
    )");
}

// Points the process's port table at a file with these lines (KORBE_PORTAS) and re-reads it.
inline void usaTabelaDePortas(const QTemporaryDir& dir, const QByteArray& linhas) {
    const QString caminho = dir.filePath(QStringLiteral("portas.conf"));
    QFile f(caminho);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(linhas);
    f.close();
    qputenv("KORBE_PORTAS", QFile::encodeName(caminho));
    print::PortTable::reload();
}

} // namespace korbe::test
