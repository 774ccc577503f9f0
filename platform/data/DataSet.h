#pragma once

#include "platform/data/Error.h"
#include "platform/data/Field.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace korbe::data {

// What Query and RecordSet share: a named list of fields and a current row.
// Field lookup ignores letter case; objectName() is the component name used in error texts.
class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    int fieldCount() const { return int(fields_.size()); }
    Field& field(int index) const { return *fields_.at(size_t(index)); }
    // Throws FieldNotFound.
    Field& fieldByName(const QString& name) const;
    // nullptr when the dataset has no such field.
    Field* findField(const QString& name) const;
    int fieldIndex(const QString& name) const; // -1 when absent
    QStringList fieldNames() const;

    virtual bool isActive() const = 0;
    virtual int recordCount() const = 0;
    bool isEmpty() const { return recordCount() == 0; }
    virtual bool eof() const = 0;
    virtual bool bof() const = 0;
    // 0-based position of the current row, -1 without one.
    virtual int currentRow() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual void prior() = 0;
    virtual void last() = 0;

    // Values of the current row (null when there is none).
    virtual QVariant value(int fieldIndex) const = 0;
    virtual QVariant oldValue(int fieldIndex) const { return value(fieldIndex); }
    // Throws DataError unless the dataset accepts writes in its current state.
    virtual void setValue(int fieldIndex, const QVariant& v);

    QVariant value(const QString& fieldName) const { return value(fieldByName(fieldName).index()); }
    QVariant oldValue(const QString& fieldName) const {
        return oldValue(fieldByName(fieldName).index());
    }

    // The component name, or "" ("Q_Brincos").
    QString name() const { return objectName(); }
    // What the layer's messages about this data set start with: "Q_Brincos: ", or "".
    QString who() const;

    // Descriptions of the fields, flags included.
    std::vector<FieldDef> fieldDefs() const;

protected:
    void setFieldDefs(const std::vector<FieldDef>& defs);
    void clearFields() {
        fields_.clear();
        byName_.clear();
    }

private:
    std::vector<std::unique_ptr<Field>> fields_;
    // Names asked for, as spelled by the caller, with their index: grids and rules look the same
    // few names up for every cell they paint or check.
    mutable QHash<QString, int> byName_;
};

// Write-back flags, called from a query's AfterOpen (the flags travel with the fields into the
// record set that the provider writes back).
// setFlagKey: each field whose name equals one of keys exactly (letter case significant) gets
// exactly pfInUpdate | pfInWhere | pfInKey; every other field loses pfInWhere and keeps the rest.
void setFlagKey(DataSet& dataSet, const QStringList& keys);
// setFlagField: each named field (found regardless of case) gets exactly flags and is no longer
// required. A name the dataset does not have throws FieldNotFound and changes nothing.
void setFlagField(DataSet& dataSet, const QStringList& fields, ProviderFlags flags);

} // namespace korbe::data
