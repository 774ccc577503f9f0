/*
 * Builds an HTML table of a grid's visible columns and rows, then prints it through QTextDocument,
 * either straight to a printer or from a print preview window. html reads the column captions and
 * the grid's shown cell texts, and takes its colours from the standard style sheet. The preview's
 * paintRequested goes through print, so the HTML is rebuilt on each paint request.
 */
#include "platform/ui/GridPrinter.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/StyleSheet.h"

#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace korbe::ui {

GridPrinter::GridPrinter(QObject* parent) : QObject(parent) {}

QString GridPrinter::html() const {
    // A grid that was never set, or has since been destroyed (grid_ is a QPointer), gives an empty
    // string.
    if (!grid_)
        return {};
    const StyleSheet& sheet = StyleSheet::standard();
    const QList<int> cols = grid_->visibleColumns();
    QString out;
    out += QStringLiteral("<html><body style=\"font-family: Verdana; font-size: 8pt;\">");
    if (!title_.isEmpty())
        out += QStringLiteral("<h3>%1</h3>").arg(title_.toHtmlEscaped());
    out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
                          "<tr>");
    auto* model = grid_->model();
    for (int c : cols) {
        out += QStringLiteral("<th bgcolor=\"%1\" align=\"center\">%2</th>")
                   .arg(sheet.header.background.name(),
                        model->headerData(c, Qt::Horizontal).toString().toHtmlEscaped());
    }
    out += QStringLiteral("</tr>");
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        // A group row becomes a single cell spanning every printed column, with its text taken
        // from the first visible column; cols.value(0) yields column 0 when no column is visible.
        if (grid_->isGroupRow(r)) {
            out += QStringLiteral("<tr bgcolor=\"%1\"><td colspan=\"%2\"><font color=\"%3\">%4"
                                  "</font></td></tr>")
                       .arg(sheet.group.background.name())
                       .arg(cols.size())
                       .arg(sheet.group.text.name(),
                            grid_->cellText(r, cols.value(0)).toHtmlEscaped());
            continue;
        }
        // The shading follows the model row number, group rows included, so row 0 takes the odd
        // colour and row 1 the even.
        const QString bg = (r % 2 == 0 ? sheet.contentOdd : sheet.contentEven).background.name();
        out += QStringLiteral("<tr bgcolor=\"%1\">").arg(bg);
        for (int c : cols) {
            const QVariant align = model->index(r, c).data(Qt::TextAlignmentRole);
            // Only right alignment is carried over; every other cell takes the table's default.
            const bool right = align.isValid() && (align.toInt() & Qt::AlignRight);
            out += QStringLiteral("<td%1>%2</td>")
                       .arg(right ? QStringLiteral(" align=\"right\"") : QString(),
                            grid_->cellText(r, c).toHtmlEscaped());
        }
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table></body></html>");
    return out;
}

void GridPrinter::print(QPrinter* printer) const {
    QTextDocument doc;
    doc.setHtml(html());
    doc.print(printer);
}

QPrintPreviewDialog* GridPrinter::preview(QWidget* parent) {
    if (!hasReport())
        return nullptr;
    // The dialog deletes itself when closed, and the lambda captures this, so the printer must
    // outlive an open preview.
    auto* dlg = new QPrintPreviewDialog(parent);
    dlg->setObjectName(QStringLiteral("PrintGridPreview"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowModality(Qt::NonModal);
    if (!title_.isEmpty())
        dlg->setWindowTitle(title_);
    connect(dlg, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { print(printer); });
    dlg->showMaximized();
    return dlg;
}

} // namespace korbe::ui
