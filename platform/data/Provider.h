#pragma once

#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"

#include <QObject>
#include <QString>

#include <functional>

namespace korbe::data {

// How the WHERE clause of an update finds the row:
//   WhereAll      every field with pfInWhere, by its old value (IS NULL for a null);
//   WhereKeyOnly  the fields with pfInKey only (the windows' "key only" mode).
// Deletes always find the row by the pfInKey fields (by the pfInWhere fields when no field is a
// key).
enum class UpdateMode { WhereAll, WhereKeyOnly };

// The dataset provider (`dsp_Brincos`): reads its Query into a RecordSet and writes the record
// set's changes back to one table.
//   update: SET every field with pfInUpdate whose value differs from its old value (no changed
//           field: nothing is sent); WHERE as the update mode says;
//   insert: every field with pfInUpdate that has a value (null fields are left to the table's
//           defaults);
//   delete: WHERE by key.
// Each write is one autocommitted statement with typed-by-the-server text parameters; column
// names are the server's names, quoted. A statement that fails, or that affects no row ("Record
// not found or changed by another user", SQLSTATE "02000", raised by the record set), goes to
// the record set's reconcile handler.
class Provider : public QObject {
    Q_OBJECT
public:
    explicit Provider(Query& query, QObject* parent = nullptr);

    Query& query() const { return *query_; }

    // Table written back, as SQL names ("KORBE_PEC.REGISTRO_ABATE", unquoted names fold to lower
    // case as in any statement; "schema"."Name" quoted forms are accepted). getTableName, while
    // a handler is hooked, is asked first (the OnGetTableName event; one handler at a time).
    // Neither given: the table of the key field's result column, if the server reports one.
    void setTableName(const QString& table) { table_ = table; }
    QString tableName() const;
    SingleEvent<QString()> getTableName{"getTableName"};

    void setUpdateMode(UpdateMode mode) { mode_ = mode; }
    UpdateMode updateMode() const { return mode_; }

    // Opens the query (its AfterOpen runs) and hands its rows and field descriptions (with the
    // flags the AfterOpen set) over; the query is closed again. Used by RecordSet.
    std::shared_ptr<const ResultData> fetch(std::vector<FieldDef>* fields);
    // Statements of one change, by the fields' flags; throw DbError; return the rows affected.
    int applyUpdate(const std::vector<FieldDef>& fields, const std::vector<QVariant>& oldValues,
                    const std::vector<QVariant>& newValues);
    int applyInsert(const std::vector<FieldDef>& fields, const std::vector<QVariant>& newValues);
    int applyDelete(const std::vector<FieldDef>& fields, const std::vector<QVariant>& oldValues);
    // The query's statement (same parameter values) restricted to the rows whose pfInKey fields
    // hold keyValues (one value per field, null for non-key fields). Throws DataError without a
    // key field.
    std::shared_ptr<const ResultData> fetchRow(const std::vector<FieldDef>& fields,
                                               const std::vector<QVariant>& keyValues);

    // The SQL of the last write (for tests and diagnostics).
    const QString& lastStatement() const { return lastStatement_; }

private:
    int run(const QString& sql, const std::vector<QVariant>& values);
    QString qualifiedTable(const std::vector<FieldDef>& fields);
    QString whereClause(const std::vector<FieldDef>& fields, const std::vector<QVariant>& oldValues,
                        bool keyOnly, std::vector<QVariant>* params);

    Query* query_;
    QString table_;
    UpdateMode mode_ = UpdateMode::WhereAll;
    QString lastStatement_;
};

} // namespace korbe::data
