/*
 * Presents a RecordSet to Qt views as a flat table whose columns are the field names captured at
 * the last reset and whose row count is kept locally. The record set's signals drive it: row
 * inserts, removes and changes become the matching model notifications, and resets rebuild the
 * columns. Per-field settings (caption, read-only, check box, lookup, date format) are stored by
 * upper-case name, so they outlive resets and reattach to whichever column carries that name. Cell
 * data is worked out per role in cellData, through a lazily rebuilt column-to-settings table and a
 * per-column cache of lookup texts.
 */
#include "platform/data/RecordSetModel.h"

namespace korbe::data {

namespace {

// Lookup keys compare numbers by value: 12, 12.0 and "12" are the same key.
QString keyText(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok && v.typeId() != QMetaType::QString)
        return QString::number(d, 'g', 17);
    if (ok)
        return QString::number(d, 'g', 17);
    return v.toString();
}

} // namespace

RecordSetModel::RecordSetModel(RecordSet* recordSet, QObject* parent)
    : QAbstractTableModel(parent), rs_(recordSet) {
    // Without a record set the model keeps no columns, no rows and no connections.
    if (!rs_)
        return;
    fieldNames_ = rs_->fieldNames();
    // The row count is kept here rather than read live, so that between beginInsertRows and
    // endInsertRows the view still sees the old count.
    rows_ = rs_->recordCount();
    connect(rs_, &RecordSet::aboutToReset, this, &RecordSetModel::onAboutToReset);
    connect(rs_, &RecordSet::resetDone, this, &RecordSetModel::onResetDone);
    connect(rs_, &RecordSet::aboutToInsertRow, this,
            [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    // Counting up only after the record set has inserted keeps rowCount in step with the begin/end
    // pair opened by aboutToInsertRow.
    connect(rs_, &RecordSet::rowInserted, this, [this](int) {
        ++rows_;
        endInsertRows();
    });
    connect(rs_, &RecordSet::aboutToRemoveRow, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(rs_, &RecordSet::rowRemoved, this, [this](int) {
        --rows_;
        endRemoveRows();
    });
    connect(rs_, &RecordSet::rowChanged, this, [this](int row) {
        // Out-of-range rows and a model with no columns are ignored, since index() would give
        // invalid indexes there; otherwise the whole row, from column 0 to the last, is repaintd.
        if (row >= 0 && row < rows_ && !fieldNames_.isEmpty())
            Q_EMIT dataChanged(index(row, 0), index(row, int(fieldNames_.size()) - 1));
    });
    connect(rs_, &RecordSet::currentRowChanged, this, &RecordSetModel::currentRowChanged);
    // Once the record set is gone, the columns, cached settings pointers and rows are dropped. The
    // settings stored by name are kept.
    connect(rs_, &QObject::destroyed, this, [this] {
        beginResetModel();
        fieldNames_.clear();
        columnSettings_.clear();
        rows_ = 0;
        endResetModel();
    });
}

RecordSetModel::~RecordSetModel() = default;

void RecordSetModel::onAboutToReset() {
    beginResetModel();
}

void RecordSetModel::onResetDone() {
    // A closed record set keeps the columns it last had, without rows, so that a view over it
    // keeps its column titles.
    const QStringList fields = rs_ ? rs_->fieldNames() : QStringList();
    if (!fields.isEmpty() || (rs_ && rs_->isActive())) {
        fieldNames_ = fields;
        columnSettings_.clear();
    }
    // With no record set the rows fall to 0, but the columns stay as they were.
    rows_ = rs_ ? rs_->recordCount() : 0;
    endResetModel();
}

int RecordSetModel::columnOf(const QString& fieldName) const {
    for (int i = 0; i < fieldNames_.size(); ++i) {
        // The first case-insensitive match wins, so "name" finds the column "NAME".
        if (fieldNames_[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString RecordSetModel::fieldNameOf(int column) const {
    // Out-of-range columns give an empty string.
    return fieldNames_.value(column);
}

RecordSetModel::Column& RecordSetModel::settingsFor(const QString& fieldName) {
    columnSettings_.clear(); // an insertion may move every column's settings
    const QString key = fieldName.toUpper();
    // operator[] creates the entry on first use, which is why the pointer table above has to be
    // cleared.
    Column& c = settings_[key];
    c.key = key;
    return c;
}

const RecordSetModel::Column* RecordSetModel::settings(int column) const {
    if (column < 0 || column >= fieldNames_.size())
        return nullptr;
    // An empty or stale table is rebuilt on the first read after any reset or new setting, one
    // slot per column. Columns with nothing set get nullptr.
    if (columnSettings_.size() != size_t(fieldNames_.size())) {
        columnSettings_.assign(size_t(fieldNames_.size()), nullptr);
        for (qsizetype i = 0; i < fieldNames_.size(); ++i) {
            auto it = settings_.constFind(fieldNames_[i].toUpper());
            if (it != settings_.constEnd())
                columnSettings_[size_t(i)] = &it.value();
        }
    }
    return columnSettings_[size_t(column)];
}

void RecordSetModel::setCaption(const QString& fieldName, const QString& caption) {
    settingsFor(fieldName).caption = caption;
    const int c = columnOf(fieldName);
    // Only a field that is shown as a column gets its header repainted. A caption for an absent
    // field is still stored and shows once a reset brings that field in.
    if (c >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, c, c);
}

void RecordSetModel::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
}

void RecordSetModel::setColumnReadOnly(const QString& fieldName, bool readOnly) {
    // Views see this through flags(), which reads the setting on each call.
    settingsFor(fieldName).readOnly = readOnly;
}

void RecordSetModel::setCheckBox(const QString& fieldName, const QVariant& checked,
                                 const QVariant& unchecked) {
    Column& c = settingsFor(fieldName);
    c.checkBox = true;
    c.checked = checked;
    c.unchecked = unchecked;
}

void RecordSetModel::setLookup(const QString& fieldName, RecordSet* lookupSet,
                               const QString& keyField, const QString& displayField) {
    Column& c = settingsFor(fieldName);
    // A column that no longer shows its list's text no longer follows that list.
    for (const QMetaObject::Connection& watch : std::as_const(c.lookupWatch))
        disconnect(watch);
    // Clearing the old connections first means that after a second setLookup the column follows
    // only the new list.
    c.lookupWatch.clear();
    c.lookup = lookupSet;
    c.lookupKey = keyField;
    c.lookupDisplay = displayField;
    const QString key = fieldName.toUpper();
    // Dropping the cached texts makes the next paint build them again from the new list and
    // fields.
    lookupCache_.remove(key);
    if (lookupSet) {
        auto invalidate = [this, key] {
            // Texts never looked up are shown nowhere yet: nothing to refresh.
            if (!lookupCache_.remove(key))
                return;
            const int col = columnOf(key);
            // The whole column is repainted, because any of its rows may show a text that changed.
            if (col >= 0 && rows_ > 0)
                Q_EMIT dataChanged(index(0, col), index(rows_ - 1, col));
        };
        c.lookupWatch = {connect(lookupSet, &RecordSet::resetDone, this, invalidate),
                         connect(lookupSet, &RecordSet::rowChanged, this, invalidate),
                         connect(lookupSet, &RecordSet::rowInserted, this, invalidate),
                         connect(lookupSet, &RecordSet::rowRemoved, this, invalidate)};
    }
}

void RecordSetModel::setDateFormat(const QString& fieldName, const QString& format) {
    settingsFor(fieldName).dateFormat = format;
}

QString RecordSetModel::lookupText(const Column& c, const QVariant& key) const {
    if (!c.lookup)
        return {};
    // Remembered even while the list is closed (no texts): its opening then refreshes them.
    auto it = lookupCache_.find(c.key);
    if (it == lookupCache_.end()) {
        QHash<QString, QString> map;
        // A closed list, or a missing key or display field, leaves the map empty; that empty map
        // is cached and every cell shows an empty text until the list signals a change.
        const bool open = c.lookup->isActive();
        const Field* k = open ? c.lookup->findField(c.lookupKey) : nullptr;
        const Field* dsp = open ? c.lookup->findField(c.lookupDisplay) : nullptr;
        if (k && dsp) {
            const int n = c.lookup->recordCount();
            for (int r = 0; r < n; ++r) {
                const QString kt = keyText(c.lookup->valueAt(r, k->index()));
                // With duplicate keys the first row wins: if rows 0 and 1 both have key 1.0, row
                // 0's text is shown.
                if (!map.contains(kt))
                    map.insert(kt, displayText(dsp->kind(), c.lookup->valueAt(r, dsp->index())));
            }
        }
        it = lookupCache_.insert(c.key, map);
    }
    return it->value(keyText(key));
}

int RecordSetModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : rows_;
}

int RecordSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fieldNames_.size());
}

namespace {
// The roles a cell answers; a view asks for several more on every paint.
bool answers(int role) {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case RecordSetModel::SortRole:
    case Qt::CheckStateRole:
    case Qt::TextAlignmentRole:
        return true;
    default:
        return false;
    }
}
} // namespace

QVariant RecordSetModel::data(const QModelIndex& index, int role) const {
    // Roles outside the set return at once, without looking up the field.
    if (!answers(role))
        return {};
    const Field* f = fieldAt(index);
    return f ? cellData(role, *f, settings(index.column()), rs_->valueAt(index.row(), f->index()))
             : QVariant();
}

// The field, settings and value are fetched once for all the requested roles instead of once per
// role.
void RecordSetModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    const Field* f = fieldAt(index);
    const Column* c = f ? settings(index.column()) : nullptr;
    const QVariant v = f ? rs_->valueAt(index.row(), f->index()) : QVariant();
    for (QModelRoleData& d : roleDataSpan)
        d.setData(f && answers(d.role()) ? cellData(d.role(), *f, c, v) : QVariant());
}

const Field* RecordSetModel::fieldAt(const QModelIndex& index) const {
    // Rows are checked against the local count and columns against the captured names. findField
    // can still return null when the record set no longer has that field.
    if (!rs_ || !index.isValid() || index.row() >= rows_ || index.column() >= fieldNames_.size())
        return nullptr;
    return rs_->findField(fieldNames_[index.column()]);
}

QVariant RecordSetModel::cellData(int role, const Field& f, const Column* c,
                                  const QVariant& v) const {
    switch (role) {
    case Qt::DisplayRole: {
        // A check-box column shows its raw value text even if a lookup or date format is also set
        // on it.
        if (c && c->checkBox)
            return displayText(f.kind(), v);
        if (c && c->lookup)
            return lookupText(*c, v);
        if (c && !c->dateFormat.isEmpty() && f.kind() == FieldKind::DateTime)
            return v.isNull() ? QString() : v.toDateTime().toString(c->dateFormat);
        return displayText(f.kind(), v);
    }
    case Qt::EditRole:
    case SortRole:
        return v;
    case Qt::CheckStateRole:
        if (c && c->checkBox) {
            // Comparing by key text makes a stored 1.0 count as checked when the checked value is
            // 1. A null is always unchecked.
            const bool on = !v.isNull() && keyText(v) == keyText(c->checked);
            return on ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::TextAlignmentRole:
        // Lookup columns show text, so they are not aligned right even when their key is a number.
        if (isNumeric(f.kind()) && !(c && c->lookup))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < rows_)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= fieldNames_.size())
        return {};
    if (role == FieldNameRole)
        return fieldNames_[section];
    if (role != Qt::DisplayRole)
        return {};
    const Column* c = settings(section);
    // A caption set to an empty, non-null string gives an empty title. Only a null caption falls
    // back to the field's label, or to its name.
    if (c && !c->caption.isNull())
        return c->caption;
    const Field* f = rs_ ? rs_->findField(fieldNames_[section]) : nullptr;
    return f ? f->displayLabel() : fieldNames_[section];
}

Qt::ItemFlags RecordSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const Column* c = settings(index.column());
    const Field* f = rs_ && index.column() < fieldNames_.size()
                         ? rs_->findField(fieldNames_[index.column()])
                         : nullptr;
    // Every condition must hold: the model, the column and the field are all writable, and either
    // auto-edit is on or the record set is already editing this very row.
    const bool editable = !readOnly_ && !(c && c->readOnly) && f && !f->readOnly() &&
                          (autoEdit_ || (rs_->isEditing() && rs_->currentRow() == index.row()));
    if (editable) {
        // Check-box columns are toggled, never typed into, so they get the checkable flag instead
        // of the editable one.
        if (c && c->checkBox)
            fl |= Qt::ItemIsUserCheckable;
        else
            fl |= Qt::ItemIsEditable;
    }
    return fl;
}

bool RecordSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The flags are checked first, so an edit the view could not have offered is refused in the
    // same way.
    if (!rs_ || !index.isValid() || index.row() >= rows_ ||
        !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const Column* c = settings(index.column());
    QVariant v = value;
    if (role == Qt::CheckStateRole) {
        if (!c || !c->checkBox)
            return false;
        // Any check state other than Qt::Checked, including PartiallyChecked, stores the unchecked
        // value.
        v = value.toInt() == Qt::Checked ? c->checked : c->unchecked;
    } else if (role != Qt::EditRole) {
        return false;
    }
    if (rs_->currentRow() != index.row())
        rs_->moveTo(index.row());
    // If the move did not land on the row, nothing is written and the view is told the edit
    // failed.
    if (rs_->currentRow() != index.row())
        return false;
    rs_->setFieldValue(fieldNames_[index.column()], v);
    return true;
}

void RecordSetModel::setCurrentRow(int row) {
    // Moves to a negative row or to the row already current are skipped, so nothing is posted and
    // no scroll events run.
    if (!rs_ || !rs_->isActive() || row < 0 || row == rs_->currentRow())
        return;
    rs_->moveTo(row);
}

} // namespace korbe::data
