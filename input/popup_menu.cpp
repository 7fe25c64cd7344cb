#include "input/popup_menu.h"

namespace pelmora {

PopupMenuState PopupMenu1Popup(const PopupMenuFacts& f) {
    PopupMenuState m;
    m.ConnectVisible = f.LinkState == kOffline;
    m.LogVisible = !f.Logging;
    m.PasteVisible = f.PastePos == 0;
    m.PasteSourcesEnabled = f.LinkState != kOffline;
    // Any other value leaves the selection alone.
    m.DiagSelection = f.DiagMode >= 0 && f.DiagMode <= 2 ? f.DiagMode : -1;
    return m;
}

}  // namespace pelmora
