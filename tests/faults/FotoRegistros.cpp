/*
 * Keeps copies of seven korbe_pec tables' rows for a set of slaughter record ids, in public tables
 * named from nome. retrato renders the live rows, and restaura writes the copies back. The
 * constructor creates the copies and the destructor drops them, all through the TestDatabase and
 * never through the module's connection. Two live objects with the same nome would collide on
 * CREATE TABLE. retrato leaves out keys and time stamps that a rerun changes, so its texts are
 * stable between runs.
 */
#include "FotoRegistros.h"

namespace korbe::test {

namespace {

// The columns of a table, for an UPDATE that puts a whole row back.
QString colunas(const TestDatabase& banco, const QString& tabela, const QString& prefixo) {
    // Lists the columns in attnum order, skipping system and dropped columns, each quoted and
    // prefixed. For example, prefix "f." with columns a and b gives "f.a, f.b". Two calls on one
    // table give matching orders, which pair up in a SET (...) = (SELECT ...).
    return QString::fromStdString(banco.exec(
        QStringLiteral("SELECT string_agg('%2' || quote_ident(attname), ', ' ORDER BY attnum) "
                       "FROM pg_attribute WHERE attrelid = '%1'::regclass AND attnum > 0 AND NOT "
                       "attisdropped")
            .arg(tabela, prefixo)
            .toStdString()));
}

} // namespace

FotoRegistros::FotoRegistros(const TestDatabase& banco, const QStringList& ids, const QString& nome)
    : banco_(&banco), ids_(ids), nome_(nome) {
    const QString lista = ids_.join(QLatin1Char(','));
    // All statements go in one exec. The registro copy (%1) is created first because the dia and
    // anomalia_dia copies pick their animals from it. lista fills %5, used in several IN lists.
    exec(QStringLiteral(
             "CREATE TABLE %1 AS SELECT * FROM korbe_pec.registro_abate WHERE id_registro_abate "
             "IN (%5);"
             "CREATE TABLE %2 AS SELECT * FROM korbe_pec.historico_anomalia WHERE "
             "id_registro_abate IN (%5);"
             "CREATE TABLE %3 AS SELECT * FROM korbe_pec.registro_abate_ocorrencia WHERE "
             "id_registro_abate IN (%5);"
             "CREATE TABLE %4 AS SELECT * FROM korbe_pec.dia WHERE id_dia IN (SELECT id_dia FROM "
             "%1);"
             "CREATE TABLE %6 AS SELECT * FROM korbe_pec.historico_anomalia_dia WHERE id_dia IN "
             "(SELECT id_dia FROM %1);"
             "CREATE TABLE %7 AS SELECT * FROM korbe_pec.carcaca_pesagem WHERE "
             "id_registro_abate IN (%5);"
             "CREATE TABLE %8 AS SELECT * FROM korbe_pec.historico_seq_registro_abate WHERE "
             "id_registro_abate IN (%5);")
             .arg(tabela("registro"), tabela("anomalia"), tabela("ocorrencia"), tabela("dia"),
                  lista, tabela("anomalia_dia"), tabela("pesagem"), tabela("sequencia")));
}

// A destructor must not throw, so a failed DROP is ignored. One DROP covers all seven copies.
FotoRegistros::~FotoRegistros() {
    try {
        exec(QStringLiteral("DROP TABLE %1, %2, %3, %4, %5, %6, %7")
                 .arg(tabela("registro"), tabela("anomalia"), tabela("ocorrencia"), tabela("dia"),
                      tabela("anomalia_dia"), tabela("pesagem"), tabela("sequencia")));
    } catch (const std::exception&) {
    }
}

QString FotoRegistros::tabela(const char* qual) const {
    // For example, nome "an_grv" and qual "dia" give public.foto_an_grv_dia.
    return QStringLiteral("public.foto_%1_%2").arg(nome_, QLatin1String(qual));
}

std::string FotoRegistros::exec(const QString& sql) const {
    return banco_->exec(sql.toStdString());
}

QStringList FotoRegistros::retrato() const {
    QStringList out;
    for (const QString& id : ids_) {
        // The animal is read from the copy, so it is still found after the command deleted the
        // live record.
        const QString dia = QStringLiteral("(SELECT id_dia FROM %1 WHERE id_registro_abate = %2)")
                                .arg(tabela("registro"), id);
        // Each row becomes jsonb minus the given keys, and the rows are sorted by text and joined
        // with ';', with '' for none. Insert order and generated keys therefore do not change the
        // result.
        auto linhas = [](const QString& de, const QString& fora) {
            return QStringLiteral("COALESCE((SELECT string_agg(s, ';' ORDER BY s) FROM (SELECT "
                                  "(to_jsonb(t) - ARRAY[%2])::text s FROM %1) q), '')")
                .arg(de, fora);
        };
        // Fields, in order: the record without data_imp_segunda_via (or 'sem registro' once
        // deleted), anomalies, occurrences, weighings, the animal, its anomalies, and the sequence
        // history.
        const QString sql =
            QStringLiteral("SELECT concat_ws(' | ', COALESCE((SELECT (to_jsonb(r) - "
                           "'data_imp_segunda_via')::text FROM korbe_pec.registro_abate r WHERE "
                           "r.id_registro_abate = %1), 'sem registro'), %2, %3, %4, "
                           "COALESCE((SELECT to_jsonb(d)::text FROM korbe_pec.dia d WHERE "
                           "d.id_dia = %5), ''), %6, %7)")
                .arg(id,
                     linhas(QStringLiteral("korbe_pec.historico_anomalia t WHERE "
                                           "t.id_registro_abate = %1")
                                .arg(id),
                            QStringLiteral("'id_historico_anomalia'")),
                     linhas(QStringLiteral("korbe_pec.registro_abate_ocorrencia t WHERE "
                                           "t.id_registro_abate = %1")
                                .arg(id),
                            QStringLiteral("'id_registro_abate_ocorrencia'")),
                     linhas(QStringLiteral("korbe_pec.carcaca_pesagem t WHERE "
                                           "t.id_registro_abate = %1")
                                .arg(id),
                            QStringLiteral("'data_pesagem'")),
                     dia,
                     linhas(QStringLiteral("korbe_pec.historico_anomalia_dia t WHERE t.id_dia = %1")
                                .arg(dia),
                            QStringLiteral("'id_historico_anomalia_dia'")),
                     linhas(QStringLiteral("korbe_pec.historico_seq_registro_abate t WHERE "
                                           "t.id_registro_abate = %1")
                                .arg(id),
                            QStringLiteral("'id_historico_seq_registro_abate', "
                                           "'data_alteracao', 'id_reorganizacao'")));
        // One text per id, in ids order. Each is one unit that the campaign expects to be wholly
        // before or wholly after.
        out << QString::fromStdString(exec(sql));
    }
    return out;
}

// Column lists are read from the catalog on each call, so they follow the tables as they are.
void FotoRegistros::restaura() const {
    const QString lista = ids_.join(QLatin1Char(','));
    const QString reg = tabela("registro");
    const QString cols = colunas(*banco_, QStringLiteral("korbe_pec.registro_abate"), {});
    const QString colsF =
        colunas(*banco_, QStringLiteral("korbe_pec.registro_abate"), QStringLiteral("f."));
    const QString colsDia = colunas(*banco_, QStringLiteral("korbe_pec.dia"), {});
    const QString colsDiaF =
        colunas(*banco_, QStringLiteral("korbe_pec.dia"), QStringLiteral("f."));
    const QString colsPes = colunas(*banco_, QStringLiteral("korbe_pec.carcaca_pesagem"), {});
    const QString colsPesF =
        colunas(*banco_, QStringLiteral("korbe_pec.carcaca_pesagem"), QStringLiteral("f."));
    // The missing record rows are inserted first, so children inserted later can refer to them.
    // The child tables are emptied and refilled, while dia, carcaca_pesagem and registro_abate are
    // updated in place and only on rows present in the copies. BEGIN/COMMIT makes it all one step.
    // QString::arg takes at most nine strings, so the first call fills %1–%9 and the second fills
    // the lowest remaining, %10–%14.
    exec(QStringLiteral(
             "BEGIN;"
             "INSERT INTO korbe_pec.registro_abate SELECT * FROM %1 f WHERE NOT EXISTS (SELECT 1 "
             "FROM korbe_pec.registro_abate r WHERE r.id_registro_abate = f.id_registro_abate);"
             "DELETE FROM korbe_pec.historico_anomalia WHERE id_registro_abate IN (%2);"
             "INSERT INTO korbe_pec.historico_anomalia SELECT * FROM %3;"
             "DELETE FROM korbe_pec.registro_abate_ocorrencia WHERE id_registro_abate IN (%2);"
             "INSERT INTO korbe_pec.registro_abate_ocorrencia SELECT * FROM %4;"
             "DELETE FROM korbe_pec.historico_anomalia_dia WHERE id_dia IN (SELECT id_dia FROM "
             "%1);"
             "INSERT INTO korbe_pec.historico_anomalia_dia SELECT * FROM %5;"
             "UPDATE korbe_pec.dia d SET (%6) = (SELECT %7) FROM %8 f WHERE f.id_dia = d.id_dia;"
             "UPDATE korbe_pec.carcaca_pesagem p SET (%9) = (SELECT %10) FROM %11 f WHERE "
             "f.id_carcaca_pesagem = p.id_carcaca_pesagem;"
             "UPDATE korbe_pec.registro_abate r SET (%12) = (SELECT %13) FROM %1 f WHERE "
             "f.id_registro_abate = r.id_registro_abate;"
             "DELETE FROM korbe_pec.historico_seq_registro_abate WHERE id_registro_abate IN (%2);"
             "INSERT INTO korbe_pec.historico_seq_registro_abate SELECT * FROM %14;"
             "COMMIT")
             .arg(reg, lista, tabela("anomalia"), tabela("ocorrencia"), tabela("anomalia_dia"),
                  colsDia, colsDiaF, tabela("dia"), colsPes)
             .arg(colsPesF, tabela("pesagem"), cols, colsF, tabela("sequencia")));
}

} // namespace korbe::test
