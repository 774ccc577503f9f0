#pragma once

#include "platform/data/Provider.h"

#include <QString>

#include <optional>

class QObject;

namespace korbe::data {

class Connection;
class Query;
class RecordSet;
class RecordSetModel;

// The objectNames of the links of a chain. An empty model name builds the chain without a model.
struct DataChainNames {
    QString query;
    QString provider;
    QString recordSet;
    QString model;
};

// What the provider is given besides its query: the update mode (left at the provider's default
// when not given) and the table it writes back (none when empty).
struct DataChainOptions {
    std::optional<UpdateMode> updateMode;
    QString tableName;
};

// One "query -> provider -> record set -> model" chain (`Q_Empresa` -> `dsp_Empresa` ->
// `cds_Empresa` -> `ds_Empresa`), built in that order, every link owned by the same parent. An
// empty statement leaves the query without one (the owner sets it later).
struct DataChain {
    DataChain(Connection& connection, QObject* parent, const QString& sql,
              const DataChainNames& names, const DataChainOptions& options = {});

    Query* query = nullptr;
    Provider* provider = nullptr;
    RecordSet* recordSet = nullptr;
    RecordSetModel* model = nullptr; // null when no model name was given

    // Hands the links to the owner's members.
    void assignTo(Query*& q, Provider*& p, RecordSet*& r) const;
    void assignTo(Query*& q, Provider*& p, RecordSet*& r, RecordSetModel*& m) const;
};

} // namespace korbe::data
