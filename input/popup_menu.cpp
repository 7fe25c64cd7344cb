#include "input/popup_menu.h"

namespace pelmora {

PopupMenuState PopupMenu1Popup(const PopupMenuFacts& f) {
    PopupMenuState m;
    m.ConnectVisible = f.LinkState == 0;
    m.LogVisible = !f.Logging;
    m.PasteVisible = f.PastePos == 0;
    m.PasteSourcesEnabled = f.LinkState != 0;
    // Any other value leaves the selection alone.
    m.DiagSelection = f.DiagMode >= 0 && f.DiagMode <= 2 ? f.DiagMode : -1;
    return m;
}

}  // namespace pelmora
