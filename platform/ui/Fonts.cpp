#include "platform/ui/Fonts.h"

#include <QFont>
#include <QString>

namespace korbe::ui {

void registerFontSubstitutions() {
    const QString sans = QStringLiteral("Liberation Sans");
    const QString serif = QStringLiteral("Liberation Serif");
    // "Verdana" has no metric-compatible family; the Arial-compatible one keeps its texts
    // inside the widths laid out for the grids.
    for (const char* family : {"MS Sans Serif", "Microsoft Sans Serif", "Verdana", "Arial"})
        QFont::insertSubstitution(QString::fromLatin1(family), sans);
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), serif);
}

} // namespace korbe::ui
