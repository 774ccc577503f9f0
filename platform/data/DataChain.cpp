/*
 * Builds the four links of a chain in order, each with the same parent: the provider reads the
 * query, the record set reads the provider, and a model wraps the record set only when it has a
 * name. assignTo copies the resulting pointers into the owner's members.
 */
#include "platform/data/DataChain.h"

#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/data/RecordSetModel.h"

namespace korbe::data {

DataChain::DataChain(Connection& connection, QObject* parent, const QString& sql,
                     const DataChainNames& names, const DataChainOptions& options) {
    query = sql.isEmpty() ? new Query(connection, parent) : new Query(connection, sql, parent);
    query->setObjectName(names.query);
    provider = new Provider(*query, parent);
    provider->setObjectName(names.provider);
    // Only a given mode replaces the provider's default.
    if (options.updateMode)
        provider->setUpdateMode(*options.updateMode);
    if (!options.tableName.isEmpty())
        provider->setTableName(options.tableName);
    recordSet = new RecordSet(parent);
    recordSet->setObjectName(names.recordSet);
    recordSet->setProvider(provider);
    if (!names.model.isEmpty()) {
        model = new RecordSetModel(recordSet, parent);
        model->setObjectName(names.model);
    }
}

void DataChain::assignTo(Query*& q, Provider*& p, RecordSet*& r) const {
    q = query;
    p = provider;
    r = recordSet;
}

void DataChain::assignTo(Query*& q, Provider*& p, RecordSet*& r, RecordSetModel*& m) const {
    assignTo(q, p, r);
    m = model;
}

} // namespace korbe::data
