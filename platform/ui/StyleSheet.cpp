/*
 * Builds the grid style sheet once and carries its colours and fonts into a Qt item view.
 * standard() fills a function-local static from a lambda on its first call, so every caller shares
 * one sheet. applyTo copies the content and selection colours into the view's palette and sets its
 * font. For a QTableView it also styles the horizontal header, through GridHeader when the header
 * is one, and styles the row indicator.
 */
#include "platform/ui/StyleSheet.h"

#include "platform/ui/GridHeader.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>

namespace korbe::ui {

namespace {
// Every element of the standard sheet gets this same font; PreferNoShaping asks Qt to skip text
// shaping when it draws.
QFont verdana8() {
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(8);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}
// QColor parses the colour name, so a malformed name gives an invalid colour rather than an error.
GridStyle style(const char* background, const char* text) {
    return {QColor(QString::fromLatin1(background)), QColor(QString::fromLatin1(text)), verdana8()};
}
} // namespace

const StyleSheet& StyleSheet::standard() {
    // A function-local static is initialised once, and the language makes that initialisation
    // thread-safe, so concurrent first calls still build a single sheet.
    static const StyleSheet sheet = [] {
        StyleSheet s;
        s.name = QStringLiteral("Default");
        s.content = style("#FFFFFF", "#000000");
        s.contentOdd = style("#FFFFFF", "#000000");
        s.contentEven = style("#F1F0ED", "#000000");
        s.selection = style("#0A246A", "#FFFFFF");
        s.inactive = style("#0A246A", "#FFFFFF");
        // The header text follows the desktop's window text colour.
        s.header = {QColor(QStringLiteral("#DEDEBC")), QColor(), verdana8()};
        s.footer = style("#D4D0C8", "#000000");
        s.indicator = style("#D4D0C8", "#000000");
        s.group = style("#808080", "#D4D0C8");
        s.groupByBox = style("#3A6EA5", "#FFFFFF");
        s.preview = style("#FFFFFF", "#0A246A");
        return s;
    }();
    return sheet;
}

void StyleSheet::applyTo(QAbstractItemView& view) const {
    QPalette pal = view.palette();
    // Rows are numbered from one in the grid, so the first row is odd and white.
    pal.setColor(QPalette::Base, contentOdd.background);
    pal.setColor(QPalette::AlternateBase, contentEven.background);
    pal.setColor(QPalette::Text, content.text);
    // The Active group takes `selection` and the Inactive group takes `inactive`, so a view
    // without focus keeps its own highlight; the Disabled group keeps the view's palette.
    for (auto colourGroup : {QPalette::Active, QPalette::Inactive}) {
        const GridStyle& sel = colourGroup == QPalette::Active ? selection : inactive;
        pal.setColor(colourGroup, QPalette::Highlight, sel.background);
        pal.setColor(colourGroup, QPalette::HighlightedText, sel.text);
    }
    view.setPalette(pal);
    // Without alternating rows the view never paints AlternateBase, and contentEven would not
    // show.
    view.setAlternatingRowColors(true);
    view.setFont(content.font);

    // For a view that is not a table, this cast gives null, so such a view gets only the palette
    // and font.
    if (auto* table = qobject_cast<QTableView*>(&view)) {
        // The invalid header.text of the standard sheet is resolved here, at apply time, so a
        // later change of the application palette reaches the header only when applyTo runs again.
        const QColor headerText = header.text.isValid()
                                      ? header.text
                                      : QApplication::palette().color(QPalette::WindowText);
        table->horizontalHeader()->setFont(header.font);
        // A plain QHeaderView gets only the font; GridHeader also takes the footer background as
        // its third colour.
        if (auto* titles = qobject_cast<GridHeader*>(table->horizontalHeader()))
            titles->setColours(header.background, headerText, footer.background);
        // A hidden row indicator (the module's grids hide it) is not styled.
        if (!table->verticalHeader()->isHidden())
            table->verticalHeader()->setStyleSheet(
                QStringLiteral("QHeaderView::section { background-color: %1; color: %2; }")
                    .arg(indicator.background.name(), indicator.text.name()));
    }
}

} // namespace korbe::ui
