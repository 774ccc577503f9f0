#pragma once

#include <QIcon>

namespace korbe::ui {

// The module's own button glyphs, drawn at run time so they stay sharp at any size.
QIcon searchGlyph(); // a magnifier: search, "Localizar"
QIcon clearGlyph();  // a crossed-out sheet: clear a filter, "Limpar Filtro"
QIcon exitGlyph();   // a door with an arrow: close the window, "&Sair"

} // namespace korbe::ui
