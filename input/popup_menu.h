// What the popup menu shows each time it opens: which of the paired items are offered, whether
// the paste sources can be chosen, and which diagnostics item is selected.
#pragma once

#include <cstdint>

#include "core/send_path.h"

namespace pelmora {

// The facts the menu is brought in line with.
struct PopupMenuFacts {
    LinkStateValue LinkState = kOffline;
    bool Logging = false;
    uint32_t PastePos = 0;  // 0: no paste in progress
    int DiagMode = 0;
};

struct PopupMenuState {
    bool ConnectVisible = true;       // "CONNECT", else "DISCONNECT"
    bool LogVisible = true;           // "LOG to file", else "STOP logging"
    bool PasteVisible = true;         // "paste", else "CANCEL paste"
    bool PasteSourcesEnabled = true;  // "from clipboard", "from text file"
    int DiagSelection = -1;  // 0 "off", 1 "Rx Data -> console", 2 "VT and GFX codes"; -1 as it was
};

PopupMenuState PopupMenu1Popup(const PopupMenuFacts& f);

}  // namespace pelmora
