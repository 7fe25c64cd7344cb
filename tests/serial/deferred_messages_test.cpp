/*
 * Checks how a message code left by the serial side becomes dialog text, and how a timer tick
 * delivers it. DeferredMessageText is tested alone, from a code, a text, four numbers and a log
 * path to the exact string. Timer4Timer is tested on a SerialLink: PostPending fills the link's
 * single message slot, the tick empties it and then shows the text through ScriptedDialogs, which
 * records what it was given. A tick may also drop a message that is no longer true.
 */
#include "serial/deferred_messages.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/pty_fixture.h"

namespace pelmora {
namespace {

TEST(DeferredMessageText, EveryCodeHasItsText) {
    struct Case {
        int32_t code;
        const char* text;
        // For code 11, the first number picks the function name, 7 giving "Write Data", and the
        // other three are flags for receive, transmit and device change. Receive wins when several
        // are set: {9, 1, 1, 1} reads "(Serial Receive)", and with no flag set the brackets are
        // left out. Codes 33 and 37 do not print their number, while the unknown code 99 prints
        // all four.
        int32_t args[4];
        const char* log;
        std::string expected;
    } cases[] = {
        {33,
         "ttyUSB0",
         {5, 0, 0, 0},
         "",
         "\r      Communications Error      \r\r      Error reading data from serial port:      "
         "\r      ttyUSB0      \r\r      Connection has been Closed      \r"},
        {36,
         "ttyACM1",
         {},
         "",
         "\r      Communications Exception      \r\r      Error writing data to serial port:      "
         "\r      ttyACM1      \r\r      Connection has been Closed      \r"},
        {37,
         "COM5",
         {2, 0, 0, 0},
         "",
         "\r      Communications Error      \r\r      Unable to locate serial port:      \r      "
         "COM5      \r\r      If you are using a USB to serial bridge,      \r      please check "
         "that the USB cable has not      \r      been unplugged.      \r"},
        {11,
         "",
         {7, 0, 1, 0},
         "",
         "\r      Communications System (Serial Transmit) is Busy      \r\r      Waiting on "
         "function:  Write Data      \r      Please wait 30 seconds, then try again      \r"},
        {11,
         "",
         {0, 0, 0, 0},
         "",
         "\r      Communications System is Busy      \r\r      Waiting on function:  other      "
         "\r      Please wait 30 seconds, then try again      \r"},
        {11,
         "",
         {9, 1, 1, 1},
         "",
         "\r      Communications System (Serial Receive) is Busy      \r\r      Waiting on "
         "function:  Check USB Status      \r      Please wait 30 seconds, then try again      "
         "\r"},
        {11,
         "",
         {8, 0, 0, 1},
         "",
         "\r      Communications System (Device Change) is Busy      \r\r      Waiting on "
         "function:  Check Rx Queue      \r      Please wait 30 seconds, then try again      \r"},
        {12,
         "",
         {},
         "/home/u/log.txt",
         "\r      Failed to Append to existing Log File:      \r      /home/u/log.txt      \r"},
        {13,
         "",
         {},
         "",
         "\r      Could not create new Log File:      \r      (filename not specified)      \r"},
        {16,
         "",
         {},
         "",
         "\r      Missing Decimal Digit(s) following  \"/\"  Character      \r\r      Enter  //  "
         "if a single  /  character is required,      \r      otherwise there must be at least "
         "ONE decimal      \r      digit after each  /  character.  Any digits beyond      \r   "
         "   the 3rd are treated as plain text.      \r"},
        {99,
         "",
         {1, -2, 3, 4},
         "",
         "\r      An unknown error (99) has occured      \r      data : 1, -2, 3, 4      \r"},
    };
    // The code is added to a failure's output because the long texts look alike, and EXPECT lets
    // the remaining rows run.
    for (const Case& c : cases)
        EXPECT_EQ(DeferredMessageText(c.code, c.text, c.args, c.log), c.expected) << c.code;
}

TEST(Timer4Timer, ShowsAWaitingMessageOnceWithTheLastParameters) {
    FakeClock clock;
    SerialLink link(clock);
    test::ScriptedDialogs dialogs;
    // A tick with nothing waiting must show nothing.
    Timer4Timer(link, dialogs, "");
    EXPECT_TRUE(dialogs.texts.empty());

    link.PostPending(kErrWrite, "ttyUSB0", 5);
    // The second post replaces the first whole: code, port name and number. The box must therefore
    // name ttyUSB1, and the write error is never shown.
    link.PostPending(kErrDeviceGone, "ttyUSB1", 2);
    bool emptiedFirst = false;
    // The hook looks at the slot while the box is up. If the slot were emptied only after the box
    // closed, a message posted in the meantime would be wiped with it.
    dialogs.onShow = [&] {
        emptiedFirst = link.PendingMessage.load() == kMsgNone && link.PendingText.Empty() &&
                       link.PendingArgs[0].load() == 0;
    };
    Timer4Timer(link, dialogs, "");
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_TRUE(emptiedFirst);
    EXPECT_EQ(dialogs.captions[0], "Pelmora - Error");
    EXPECT_EQ(dialogs.kinds[0], "warning");
    // The number posted last, 2, stands in the first place and the rest are zero. A 5 here would
    // come from the replaced message.
    const int32_t args[4] = {2, 0, 0, 0};
    EXPECT_EQ(dialogs.texts[0], DeferredMessageText(37, "ttyUSB1", args, ""));
    // The message was taken by the tick before, so the count stays at one.
    Timer4Timer(link, dialogs, "");
    EXPECT_EQ(dialogs.texts.size(), 1u);
}

// A "port gone" message whose port is connected again before the tick shows nothing: it would
// be false, and its modal box would keep the keys from the board. Any other case is shown.
TEST(Timer4Timer, APortGoneMessageIsDroppedOnlyWhenThatPortIsConnectedAgain) {
    // Dropping needs all three at once: the device-gone code, a connected link, and the same port
    // name as in the message. The last three rows each break one of these conditions.
    const struct {
        const char* what;
        int32_t code;
        const char* connectedTo;  // nullptr: offline
        bool shown;
    } cases[] = {
        {"gone, back", kErrDeviceGone, "ttyUSB1", false},
        {"gone, still offline", kErrDeviceGone, nullptr, true},
        {"gone, another port connected", kErrDeviceGone, "ttyUSB2", true},
        {"read error, back", kErrRead, "ttyUSB1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new link for each row keeps a connected state or port name from reaching the next one.
        FakeClock clock;
        SerialLink link(clock);
        test::ScriptedDialogs dialogs;
        link.PostPending(c.code, "ttyUSB1", 2);
        if (c.connectedTo) {
            // The name and state are set directly, since the tick reads only these and no real
            // port has to be opened.
            link.PortName.Store(c.connectedTo);
            link.LinkState.store(kConnected);
        }
        // The return value tells the two outcomes apart: the code when it was shown, kMsgNone when
        // it was dropped.
        EXPECT_EQ(Timer4Timer(link, dialogs, ""), c.shown ? c.code : kMsgNone);
        EXPECT_EQ(dialogs.texts.size(), c.shown ? 1u : 0u);
        EXPECT_EQ(link.PendingMessage.load(), kMsgNone);  // taken either way
    }
}

}  // namespace
}  // namespace pelmora
