#pragma once

#include "platform/ui/DataGrid.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace korbe::ui {

// The grid printer (`PrintGrid`): prints a grid as the user sees it (visible columns in their
// order, rows in view order, shown texts) under a title, through Qt's print preview.
// Without a grid it has no report to show.
class GridPrinter : public QObject {
    Q_OBJECT
public:
    explicit GridPrinter(QObject* parent = nullptr);

    void setGrid(DataGrid* grid) { grid_ = grid; }
    DataGrid* grid() const { return grid_; }
    void setTitle(const QString& title) { title_ = title; }
    const QString& title() const { return title_; }
    bool hasReport() const { return grid_ != nullptr; }

    // Opens the preview window of the report: non-modal, maximized, released when closed.
    // Returns null when there is no report.
    QPrintPreviewDialog* preview(QWidget* parent);

    // The report as HTML, and printed on a printer.
    QString html() const;
    void print(QPrinter* printer) const;

private:
    QPointer<DataGrid> grid_;
    QString title_;
};

} // namespace korbe::ui
