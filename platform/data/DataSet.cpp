/*
 * Keeps a dataset's fields as owned Field objects by position, plus a cache from names as callers
 * spell them to indexes. Lookup tries the cache first, then a case-insensitive scan. setFieldDefs
 * rebuilds fields and cache together, so a cached index never points past the fields. The free
 * functions set write-back flags on any dataset's fields.
 */
#include "platform/data/DataSet.h"

namespace korbe::data {

DataSet::DataSet(QObject* parent) : QObject(parent) {}

DataSet::~DataSet() = default;

int DataSet::fieldIndex(const QString& name) const {
    // The key is the exact spelling asked for, so "id" and "ID" each scan once, then hit the
    // cache.
    if (auto it = byName_.constFind(name); it != byName_.constEnd())
        return *it;
    int found = -1;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i]->name().compare(name, Qt::CaseInsensitive) == 0) {
            found = int(i);
            break;
        }
    }
    // Misses are not cached, so each unknown name scans again.
    if (found >= 0)
        byName_.insert(name, found);
    return found;
}

Field* DataSet::findField(const QString& name) const {
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : fields_[size_t(i)].get();
}

Field& DataSet::fieldByName(const QString& name) const {
    Field* f = findField(name);
    if (!f)
        throw FieldNotFound(objectName(), name);
    return *f;
}

QStringList DataSet::fieldNames() const {
    QStringList out;
    out.reserve(qsizetype(fields_.size()));
    for (const auto& f : fields_)
        out.append(f->name());
    return out;
}

QString DataSet::who() const {
    return objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ");
}

void DataSet::setValue(int, const QVariant&) {
    throw DataError(who() + QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::setFieldDefs(const std::vector<FieldDef>& defs) {
    fields_.clear();
    // Cleared together with the fields so no stale index survives.
    byName_.clear();
    fields_.reserve(defs.size());
    for (size_t i = 0; i < defs.size(); ++i)
        fields_.push_back(std::make_unique<Field>(this, int(i), defs[i]));
}

std::vector<FieldDef> DataSet::fieldDefs() const {
    std::vector<FieldDef> out;
    out.reserve(fields_.size());
    for (const auto& f : fields_)
        out.push_back(f->def());
    return out;
}

void setFlagKey(DataSet& dataSet, const QStringList& keys) {
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        Field& f = dataSet.field(i);
        if (keys.contains(f.name(), Qt::CaseSensitive))
            f.setProviderFlags(ProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        else
            f.setProviderFlags(f.providerFlags() & ~ProviderFlags(pfInWhere));
    }
}

void setFlagField(DataSet& dataSet, const QStringList& fields, ProviderFlags flags) {
    std::vector<Field*> found;
    found.reserve(size_t(fields.size()));
    // All names are resolved before any flag changes, so an unknown name throws with every field
    // untouched.
    for (const QString& name : fields)
        found.push_back(&dataSet.fieldByName(name));
    for (Field* f : found) {
        f->setProviderFlags(flags);
        f->setRequired(false);
    }
}

} // namespace korbe::data
