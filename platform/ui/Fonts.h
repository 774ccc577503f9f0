#pragma once

namespace korbe::ui {

// The windows are laid out in pixels for the classic desktop families ("MS Sans Serif" and
// "Microsoft Sans Serif" 8 pt, "Verdana" 8 pt in the grids, "Times New Roman"). This platform
// has none of them: each is substituted once, for the whole process, by a family installed with
// the module (Debian's fonts-liberation, metric-compatible with the common Windows families),
// so the column widths hold and no window goes looking for a fallback family.
void registerFontSubstitutions();

} // namespace korbe::ui
