#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractItemView;

namespace korbe::ui {

// One element of a grid style sheet: its background, text colour and font.
struct GridStyle {
    QColor background;
    QColor text;
    QFont font;
};

// The look shared by the module's grids. `Default` is the sheet the data module carries and
// every window applies to its grids.
struct StyleSheet {
    QString name;
    GridStyle content;
    GridStyle contentOdd;
    GridStyle contentEven;
    GridStyle selection;
    GridStyle inactive;
    GridStyle header;
    GridStyle footer;
    GridStyle indicator;
    GridStyle group;
    GridStyle groupByBox;
    GridStyle preview;

    // The plant's standard sheet: Verdana 8 pt, white and light stone rows, navy selection.
    static const StyleSheet& standard();

    // Gives a view the sheet's colours and fonts (rows, alternate rows, selection, header).
    void applyTo(QAbstractItemView& view) const;
};

} // namespace korbe::ui
