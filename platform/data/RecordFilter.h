#pragma once

#include "platform/data/Field.h"

#include <QRegularExpression>
#include <QString>
#include <QVariant>

namespace korbe::data {

class DataSet;

// -1 / 0 / 1, for two non-null values of a field's kind (texts compared with or without regard
// to case).
int compareValues(FieldKind kind, const QVariant& a, const QVariant& b, bool caseInsensitive);

// The one-column filter of a record set: "FIELD op value" (=, <>, !=, <, <=, >, >= against a
// quoted text, a number or NULL), "FIELD LIKE 'pat%_'" and "FIELD IS [NOT] NULL"; the field as
// NAME, [NAME] or "NAME". An empty text is no filter (active() false).
class RecordFilter {
public:
    // Reads text against the fields of ds. Throws DataError, worded with ds's name ("Invalid
    // filter expression '...': ...", "Type mismatch in expression"), or FieldNotFound.
    static RecordFilter parse(const DataSet& ds, const QString& text, bool caseInsensitive);

    bool active() const { return active_; }
    int field() const { return field_; }
    // Whether a value of the filtered field (of the given kind) passes.
    bool matches(FieldKind kind, const QVariant& v, bool caseInsensitive) const;

private:
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Like, IsNull, NotNull };

    bool active_ = false;
    int field_ = -1;
    Op op_ = Op::Eq;
    QVariant value_; // converted to the field's kind (String fields: text)
    QRegularExpression like_;
};

} // namespace korbe::data
