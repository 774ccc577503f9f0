#pragma once

#include "platform/data/RecordSet.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include <vector>

namespace korbe::data {

// A table model over a RecordSet for grids: one column per field, one row per row the record
// set shows (after its filter), in the record set's order.
//   DisplayRole  the value as text (dates "dd/MM/yyyy", with " hh:mm:ss" when there is a time;
//                numbers as asString(); a lookup column shows the description instead);
//   EditRole     the value itself (QVariant of the field's type);
//   SortRole (Qt::UserRole)  the value itself, also for lookup columns (sort by key);
//   CheckStateRole  for a check-box column: Checked when the value equals the checked value.
// setData moves the record set to the row (posting a pending edit of another row), puts it in
// edit state and sets the field; the grid posts when it leaves the row. Exceptions of the record
// set (SilentAbort, DbError...) propagate to the caller (the event loop shows or swallows them).
// Current row: currentRowChanged follows the record set; setCurrentRow moves it.
class RecordSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int FieldNameRole = Qt::UserRole + 1; // header data: the field name

    explicit RecordSetModel(RecordSet* recordSet, QObject* parent = nullptr);
    ~RecordSetModel() override;

    RecordSet* recordSet() const { return rs_; }

    // Column of a field (-1 when absent); the column's field.
    int columnOf(const QString& fieldName) const;
    QString fieldNameOf(int column) const;

    void setCaption(const QString& fieldName, const QString& caption);
    // Read-only everywhere (the grid's "editing off"); per column on top of it.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    void setColumnReadOnly(const QString& fieldName, bool readOnly);
    // Auto-edit (on by default): typing into any row puts the record set in edit state. Off,
    // only the row being edited or inserted takes input.
    void setAutoEdit(bool on) { autoEdit_ = on; }
    bool autoEdit() const { return autoEdit_; }
    // Check box: the column shows Checked when the value equals checked; toggling stores
    // checked / unchecked.
    void setCheckBox(const QString& fieldName, const QVariant& checked, const QVariant& unchecked);
    // Lookup: the column shows lookupSet's displayField of the row whose keyField equals the
    // value (numbers compare by value); followed when lookupSet changes.
    void setLookup(const QString& fieldName, RecordSet* lookupSet, const QString& keyField,
                   const QString& displayField);
    // Display format of a date-time column ("dd/MM/yyyy"...).
    void setDateFormat(const QString& fieldName, const QString& format);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

public Q_SLOTS:
    // Moves the record set to row (posting a pending edit; scroll events run).
    void setCurrentRow(int row);

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    struct Column {
        QString key; // the field's name, upper case
        QString caption;
        bool readOnly = false;
        bool checkBox = false;
        QVariant checked, unchecked;
        QPointer<RecordSet> lookup;
        QString lookupKey, lookupDisplay;
        QList<QMetaObject::Connection> lookupWatch; // the lookup set's changes refresh the column
        QString dateFormat;
    };
    const Column* settings(int column) const;
    const Field* fieldAt(const QModelIndex& index) const;
    // v: the cell's value.
    QVariant cellData(int role, const Field& f, const Column* c, const QVariant& v) const;
    Column& settingsFor(const QString& fieldName);
    QString lookupText(const Column& c, const QVariant& key) const;
    void onAboutToReset();
    void onResetDone();

    QPointer<RecordSet> rs_;
    QStringList fieldNames_;                            // columns as of the last reset
    QHash<QString, Column> settings_;                   // by upper-case field name
    mutable std::vector<const Column*> columnSettings_; // per column; empty when out of date
    mutable QHash<QString, QHash<QString, QString>>
        lookupCache_; // field -> key text -> description
    int rows_ = 0;
    bool readOnly_ = false;
    bool autoEdit_ = true;
};

} // namespace korbe::data
