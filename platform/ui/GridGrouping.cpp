/*
 * Ties the group-by box to the grid's column titles and to the grid's group fields. Dragging a
 * title from the header or from the box shows a floating label that follows the cursor and
 * highlights the box while the cursor is over it. A header title dropped in the box is inserted
 * where insertionIndex places it; a box title dropped inside the box moves, and dropped anywhere
 * else it is removed. updateSpans makes each group row one wide cell.
 */
#include "platform/ui/GridGrouping.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/GridGroupBox.h"
#include "platform/ui/GridGroupModel.h"
#include "platform/ui/GridHeader.h"
#include "platform/ui/StyleSheet.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>

namespace korbe::ui {

GridGrouping::GridGrouping(DataGrid& grid) : QObject(&grid), grid_(&grid) {}

GridGrouping::~GridGrouping() {
    // The drag label can still exist if the grid goes away mid-drag.
    delete ghost_;
}

void GridGrouping::setBoxVisible(bool on) {
    if (on == (box_ != nullptr))
        return;
    GridHeader* titles = grid_->titles();
    // Turning the box off detaches it from the header, drops every header connection to this
    // object and ends any drag before deleting the box.
    if (!on) {
        titles->setGroupBox(nullptr);
        disconnect(titles, nullptr, this, nullptr);
        endDrag();
        delete box_;
        box_ = nullptr;
        return;
    }
    box_ = new GridGroupBox(titles);
    connect(titles, &GridHeader::titleDragged, this, [this](int l, const QPoint& at) {
        // Only titles of columns the grid can group by get a drag label.
        if (grid_->canGroupBy(l))
            dragging(grid_->titles()->model()->headerData(l, Qt::Horizontal).toString(), at);
    });
    connect(titles, &GridHeader::titleDropped, this, &GridGrouping::titleDropped);
    connect(box_, &GridGroupBox::itemDragged, this,
            [this](int item, const QPoint& at) { dragging(box_->captions().value(item), at); });
    connect(box_, &GridGroupBox::itemDropped, this, &GridGrouping::boxItemDropped);
    titles->setGroupBox(box_);
}

void GridGrouping::applyStyleSheet(const StyleSheet& sheet) {
    if (!box_)
        return;
    // An invalid header text colour falls back to the palette's window text.
    const QColor headerText = sheet.header.text.isValid()
                                  ? sheet.header.text
                                  : QApplication::palette().color(QPalette::WindowText);
    box_->setColours(sheet.groupByBox, sheet.header.background, headerText,
                     sheet.footer.background);
    grid_->titles()->setGroupBox(box_); // the box's height follows its font
}

void GridGrouping::dragging(const QString& caption, const QPoint& globalPos) {
    // The label is created on the first move of a drag, as a frameless tooltip window so it floats
    // above other widgets. Later moves only update its text, size and place, 8 pixels right of and
    // below the cursor.
    if (!ghost_) {
        ghost_ = new QLabel(grid_, Qt::ToolTip | Qt::FramelessWindowHint);
        ghost_->setObjectName(QStringLiteral("GroupByDrag"));
        ghost_->setFont(grid_->horizontalHeader()->font());
        ghost_->setMargin(3);
        const StyleSheet& sheet = grid_->sheet_ ? *grid_->sheet_ : StyleSheet::standard();
        ghost_->setStyleSheet(
            QStringLiteral("background: %1; border: 1px solid %2;")
                .arg(sheet.header.background.name(), sheet.footer.background.name()));
    }
    ghost_->setText(caption);
    ghost_->adjustSize();
    ghost_->move(globalPos + QPoint(8, 8));
    ghost_->show();
    if (box_)
        box_->setDropHighlight(box_->rect().contains(box_->mapFromGlobal(globalPos)));
}

void GridGrouping::endDrag() {
    delete ghost_;
    ghost_ = nullptr;
    if (box_)
        box_->setDropHighlight(false);
}

void GridGrouping::titleDropped(int logical, const QPoint& globalPos) {
    endDrag();
    if (!box_)
        return;
    const QPoint at = box_->mapFromGlobal(globalPos);
    // A drop outside the box, or of a column that cannot be grouped, only ends the drag.
    if (!grid_->canGroupBy(logical) || !box_->rect().contains(at))
        return;
    QStringList fields = grid_->groupFields();
    fields.insert(box_->insertionIndex(at), grid_->dataSource()->fieldNameOf(logical));
    grid_->setGroupFields(fields);
}

void GridGrouping::boxItemDropped(int item, const QPoint& globalPos) {
    endDrag();
    QStringList fields = grid_->groupFields();
    if (item < 0 || item >= fields.size())
        return;
    // Inside the box the title changes place; anywhere else (the titles above all) it leaves.
    const QPoint at = box_->mapFromGlobal(globalPos);
    const QString field = fields.takeAt(item);
    if (box_->rect().contains(at)) {
        int to = box_->insertionIndex(at);
        // takeAt has already removed the title, so a target after it shifts one left. Example: in
        // A, B, C, A dropped at insertion index 2 goes to 1, giving B, A, C.
        if (to > item)
            --to;
        fields.insert(to, field);
    }
    grid_->setGroupFields(fields);
}

void GridGrouping::updateSpans() {
    const GridGroupModel* groups = grid_->groupModel();
    // Ungrouped, spans are cleared only if an earlier call set them. Grouped, they are rebuilt
    // from scratch on every call.
    if (!groups->isGrouped()) {
        if (spans_)
            grid_->clearSpans();
        spans_ = false;
        return;
    }
    grid_->clearSpans();
    spans_ = true;
    const QHeaderView* h = grid_->horizontalHeader();
    int first = -1, width = 0;
    // Finds the first visible section in visual order; width counts it and every section after it.
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (first < 0 && !h->isSectionHidden(l)) {
            first = l;
            width = h->count() - v;
        }
    }
    // With no visible section, or only one section from there on, no span is set.
    if (first < 0 || width < 2)
        return;
    const int n = groups->rowCount();
    for (int r = 0; r < n; ++r)
        if (groups->isGroupRow(r))
            grid_->setSpan(r, first, 1, width);
}

} // namespace korbe::ui
