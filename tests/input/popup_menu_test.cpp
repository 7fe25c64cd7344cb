// The popup menu's items as the state calls for them each time it opens.
#include "input/popup_menu.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(PopupMenu, ItemsFollowTheLinkTheLogThePasteAndTheTrace) {
    struct Case {
        PopupMenuFacts facts;
        bool connect, log, paste, sources;
        int diag;
    };
    // Connect shows only while offline, and the paste sources are enabled only while connected,
    // even during a paste. Logging hides the log item, and a nonzero paste position such as 17
    // hides paste. Modes 0 to 2 select themselves; 3 and -1 both give -1.
    const Case cases[] = {
        {{kOffline, false, 0, 0}, true, true, true, false, 0},
        {{kConnected, false, 0, 1}, false, true, true, true, 1},
        {{kConnected, true, 0, 2}, false, false, true, true, 2},
        {{kConnected, false, 17, 0}, false, true, false, true, 0},
        {{kOffline, true, 1, 0}, true, false, false, false, 0},
        {{kConnected, false, 0, 3}, false, true, true, true, -1},  // an unknown mode leaves it
        {{kConnected, false, 0, -1}, false, true, true, true, -1},
    };
    for (const Case& c : cases) {
        // The menu state is computed from the facts alone, so no terminal fixture is needed.
        const PopupMenuState m = PopupMenu1Popup(c.facts);
        // The expectations do not stop the loop, so each failure carries the inputs of its case.
        const std::string what = "link " + std::to_string(c.facts.LinkState) + " log " +
                                 std::to_string(c.facts.Logging) + " paste " +
                                 std::to_string(c.facts.PastePos) + " diag " +
                                 std::to_string(c.facts.DiagMode);
        EXPECT_EQ(m.ConnectVisible, c.connect) << what;
        EXPECT_EQ(m.LogVisible, c.log) << what;
        EXPECT_EQ(m.PasteVisible, c.paste) << what;
        EXPECT_EQ(m.PasteSourcesEnabled, c.sources) << what;
        EXPECT_EQ(m.DiagSelection, c.diag) << what;
    }
}

}  // namespace
}  // namespace pelmora
