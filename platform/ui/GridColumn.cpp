/*
 * A grid column is a QObject owned by its DataGrid and holds one field name with its display and
 * editor settings. Width and visibility go through changed, which makes the grid apply all columns
 * again. Caption, read-only, check-box, lookup and date settings go straight to the current data
 * source if there is one, and applyTo replays them onto a model set later. fillWidths spreads the
 * view's width over the columns.
 */
#include "platform/ui/GridColumn.h"

#include "platform/data/ShortDate.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridDelegate.h"

namespace korbe::ui {

GridColumn::GridColumn(DataGrid* grid, const QString& name, const QString& fieldName)
    : QObject(grid), field_(fieldName) {
    setObjectName(name);
    delegate_ = new GridDelegate(this, grid);
}

DataGrid* GridColumn::grid() const {
    // The static_cast holds because the constructor makes the grid the column's parent.
    return static_cast<DataGrid*>(parent());
}

void GridColumn::changed() {
    if (DataGrid* g = grid())
        g->applyColumns();
}

void GridColumn::applyTo(data::RecordSetModel& model) const {
    // A null caption means none was set; an empty caption that was set is still applied.
    if (!caption_.isNull())
        model.setCaption(field_, caption_);
    if (readOnly_)
        model.setColumnReadOnly(field_, true);
    if (editor_ == Editor::CheckBox)
        model.setCheckBox(field_, checked_, unchecked_);
    if (editor_ == Editor::Lookup)
        model.setLookup(field_, lookup_, lookupKey_, lookupDisplay_);
    if (editor_ == Editor::Date)
        model.setDateFormat(field_, shortDateFormat());
}

void GridColumn::setCaption(const QString& caption) {
    caption_ = caption;
    if (auto* m = grid()->dataSource())
        m->setCaption(field_, caption_);
}

void GridColumn::setWidth(int width) {
    // A negative width is stored as 0.
    width_ = qMax(0, width);
    changed();
}

void GridColumn::setVisible(bool visible) {
    visible_ = visible;
    changed();
}

void GridColumn::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (auto* m = grid()->dataSource())
        m->setColumnReadOnly(field_, readOnly_);
}

void GridColumn::setCheckBox(const QVariant& checked, const QVariant& unchecked) {
    editor_ = Editor::CheckBox;
    checked_ = checked;
    unchecked_ = unchecked;
    if (auto* m = grid()->dataSource())
        m->setCheckBox(field_, checked_, unchecked_);
}

void GridColumn::setLookup(data::RecordSet* list, const QString& keyField,
                           const QString& displayField, bool allowTyping) {
    editor_ = Editor::Lookup;
    lookup_ = list;
    lookupKey_ = keyField;
    lookupDisplay_ = displayField;
    typing_ = allowTyping;
    if (auto* m = grid()->dataSource())
        m->setLookup(field_, list, keyField, displayField);
}

// Combo items stay in the column only; applyTo has no combo case.
void GridColumn::setComboItems(const QStringList& items, bool allowTyping) {
    editor_ = Editor::Combo;
    items_ = items;
    typing_ = allowTyping;
}

void GridColumn::setDateEditor() {
    editor_ = Editor::Date;
    if (auto* m = grid()->dataSource())
        m->setDateFormat(field_, shortDateFormat());
}

// Gives each column a share of available in proportion to its width. A column whose share would
// fall below its title width gets exactly that width, which leaves less for the others, so the
// pass repeats. For widths {100,100,50}, titles {40,40,60} and 200 px, the third column's share 40
// is under 60, so it is held at 60; the rest then share 140, giving {70,70,60}.
QList<int> fillWidths(const QList<int>& widths, const QList<int>& titleWidths, int available) {
    const qsizetype n = widths.size();
    int total = 0;
    for (int w : widths)
        total += w;
    QList<int> held(n, 0);
    int free = available;
    for (bool more = true; more;) {
        more = false;
        for (qsizetype i = 0; i < n; ++i) {
            // Once total reaches 0, nothing more is held and this division is skipped.
            if (held[i] || total <= 0 || widths[i] * free / total >= titleWidths[i])
                continue;
            held[i] = titleWidths[i];
            free -= held[i];
            total -= widths[i];
            more = true;
        }
    }
    qsizetype last = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (!held[i])
            last = i;
    }
    QList<int> out(n, 0);
    int used = 0;
    for (qsizetype i = 0; i < n; ++i) {
        int w = held[i];
        if (!w) {
            // The last column that is not held takes whatever is left, so rounding down in the
            // other shares leaves no gap.
            w = i == last ? free - used : widths[i] * free / total;
            used += w;
        }
        // No column is narrower than 1 px.
        out[i] = qMax(1, w);
    }
    return out;
}

} // namespace korbe::ui
