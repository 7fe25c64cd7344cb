/*
 * Turns one snapshot of link, paste and window state into the captions, colours and visibility a
 * status bar shows. ReadLinkInputs fills the link's share of the snapshot; Tick then lowers the
 * change flags, takes the time once and works out the stall before running the steps that depend
 * on both. Labels are written through Shown::Set, so a flag goes up only where a value differs
 * from the one shown. The steps share one text buffer, so each text is handed over before the next
 * is built. NextChangeMs relies on the time and stall left by the last Tick.
 */
#include "app/status_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/host.h"
#include "input/hot_key_texts.h"
#include "serial/serial_link.h"

namespace pelmora {

namespace {
#if defined(__linux__)
constexpr const char* kPlatform = "linux";
#else
constexpr const char* kPlatform = "unix";
#endif
}  // namespace

std::string CaptionBuildDate(const char* date) {
    static constexpr const char* kMonths = "janfebmaraprmayjunjulaugsepoctnovdec";
    const std::string ymd = BuildDate(date);  // yyyy/mm/dd
    // For "2026/12/21" the parse starts at "12" and stops at the slash; December then starts at 3
    // * 11 = 33 in the table. The range check keeps that offset inside it.
    const int month = std::atoi(ymd.c_str() + 5);
    if (month < 1 || month > 12) return ymd;
    return ymd.substr(8, 2) + "-" + std::string(kMonths + 3 * (month - 1), 3) + "-" +
           ymd.substr(0, 4);
}

std::string ProgramCaption() {
    return std::string("Graphical VT Terminal (") + kPlatform + ")   build: " + CaptionBuildDate();
}

std::string LinkStatusPort::PortName() const {
    return link_.PortName.Load();
}

bool LinkStatusPort::ModemLines(uint32_t& bits) {
    return link_.Io().ModemStatus(link_.PortHandle.load(std::memory_order_acquire), bits) == 0;
}

// Each value is loaded on its own, so the set may span slightly different moments.
void ReadLinkInputs(const SerialLink& link, StatusInputs& in) {
    constexpr auto acq = std::memory_order_acquire;
    in.LinkState = link.LinkState.load(acq);
    in.BaudRate = link.BaudRate.load(acq);
    in.SerialHeartbeat = link.SerialHeartbeat.load(acq);
    in.SerialInRead = link.SerialInRead.load(acq) != 0;
    in.SerialInWrite = link.SerialInWrite.load(acq) != 0;
    in.LastRxTime = link.LastRxTime.load(acq);
    in.LastTxTime = link.LastTxTime.load(acq);
    in.LastEscTime = link.LastEscTime.load(acq);
    in.RxWriteIndex = link.Rx().WriteIndex();
    in.RxReadIndex = link.Rx().ReadIndex();
}

ColourValue StatusColourValue(StatusColour c) {
    switch (c) {
        case StatusColour::Red: return 0x0000FF;
        case StatusColour::Green: return 0x00FF00;
        case StatusColour::Yellow: return 0x00FFFF;
        case StatusColour::Cyan: return 0xFFFF00;
        case StatusColour::Grey: return 0x808080;
        case StatusColour::None: break;
    }
    return 0;
}

StatusBar::StatusBar(Clock& clock, Screen& screen, ReceivePump& pump, KeyStates& keys,
                     StatusPort& port)
    : clock_(clock), screen_(screen), pump_(pump), keys_(keys), port_(port) {
    static constexpr const char* kDesign[9] = {
        "",         "00 row=01 col=01 key=00", "00000", "00000", "NN%", "online", "logging",
        "[000000]", "dtr rts cts dsr",
    };
    // Written directly, not through Set, so nothing counts as changed and the first tick reports
    // only what differs from this look.
    for (int i = 1; i <= 8; ++i) {
        View.Label[i].Caption.value = kDesign[i];
        View.Label[i].Visible.value = true;
    }
    View.Label[5].Colour.value = StatusColour::Green;
    View.Label[6].Colour.value = StatusColour::Yellow;
    View.Label[7].Colour.value = StatusColour::Cyan;
    View.CursorColour.value = StatusColour::Red;
    View.CursorVisible.value = true;
    View.Caption.value = "Pelmora64";
    View.Title.value = "Pelmora64";
}

void StatusBar::ClearChanged() {
    for (LabelView& l : View.Label) {
        l.Caption.changed = false;
        l.Colour.changed = false;
        l.Visible.changed = false;
    }
    View.CursorColour.changed = false;
    View.CursorVisible.changed = false;
    View.Pointer.changed = false;
    View.Caption.changed = false;
    View.Title.changed = false;
    View.Image3Visible.changed = false;
    // A one-tick order, not a lasting state. Image3Left is left alone because it holds for as long
    // as the picture shows.
    View.HidePanel2 = false;
}

void StatusBar::Tick(const StatusInputs& in) {
    ClearChanged();
    now_ = clock_.NowMs();
    // Needed before CursorBlock, TimeLabel and Visibility, which all read it. A heartbeat exactly
    // 300 ms old is not yet a stall.
    Stalled = ElapsedMs(now_, in.SerialHeartbeat) > uint64_t(kStallMs);

    CursorBlock(in);
    WindowCaption(in);

    int n = std::snprintf(text_, sizeof text_, "%.2X row=%.2d col=%.2d key=%.2X",
                          unsigned(screen_.LastOutChar), screen_.CursorRow, screen_.CursorCol,
                          unsigned(in.LastKeyCode));
    // 0xFF is the code of the CR LF key.
    if (n >= 2 && text_[n - 2] == 'F' && text_[n - 1] == 'F') {
        // The key code ends the text, so "key=FF" becomes "key=" with a backslash and an n, at the
        // same length. The test on n also covers a failed snprintf.
        text_[n - 2] = '\\';
        text_[n - 1] = 'n';
    }
    View.Label[1].Caption.Set(text_);

    TimeLabel(View.Label[2], in.LastRxTime, in.SerialHeartbeat, in.SerialInRead);
    TimeLabel(View.Label[3], in.LastTxTime, in.SerialHeartbeat, in.SerialInWrite);
    RingUsage(in);
    PasteLabel(in);
    ModemLabel(in);
    Visibility(in);
    BellPanel();
    InactivePicture(in);
}

void StatusBar::CursorBlock(const StatusInputs& in) {
    // Green when letters typed now come out in upper case.
    bool upper = keys_.CapsLockOn() != keys_.ShiftDown();
    // Caps Lock and Shift cancel each other, so both together give red.
    View.CursorColour.Set(upper ? StatusColour::Green : StatusColour::Red);

    BlinkPhase = int((now_ / kBlinkQuarterMs) % 4);
    // Between quarters nothing below runs unless the cursor moved, so the pointer and the online
    // label also change only then.
    if (BlinkPhase == LastBlinkPhase && !screen_.CursorMoved) return;
    // Phases 0 and 1 show the block and 2 and 3 hide it: at 1600 ms the phase is 6 % 4 = 2,
    // hidden. A cursor that just moved shows even in the dark half.
    View.CursorVisible.Set((BlinkPhase < 2 || screen_.CursorMoved) && screen_.CursorEnabled &&
                           in.PastePos == 0);
    // Used up here; left set, it would keep the block lit and defeat the early return.
    screen_.CursorMoved = false;
    LastBlinkPhase = BlinkPhase;
    bool busy = Stalled || pump_.XmodemRecvRequest || pump_.XmodemSendRequest;
    View.Pointer.Set(busy ? PointerShape::Hourglass : PointerShape::Arrow);
    // Paused output alternates every quarter, twice as fast as the cursor blinks.
    View.Label[5].Colour.Set(pump_.OutputPaused && BlinkPhase % 2 == 0 ? StatusColour::Yellow
                                                                       : StatusColour::Green);
}

int StatusBar::NextChangeMs(const StatusInputs& in) const {
    // At 1600 ms this leaves 150. On an exact boundary it gives the full 250, never 0.
    uint64_t due = kBlinkQuarterMs - now_ % kBlinkQuarterMs;
    if (Panel2Tag != 0) due = kTimerInterval;  // counts down by ticks
    if (View.Label[2].Visible.value) {
        // The text steps every tenth for a minute, then every second, then never again.
        for (uint64_t stamp : {in.LastRxTime, in.LastTxTime}) {
            const uint64_t t = ElapsedMs(now_, Stalled ? in.SerialHeartbeat : stamp);
            const uint64_t step = t < 60000 ? 100 : t < 3600000 ? 1000 : 0;
            // A stamp 12340 ms old is 40 ms into its tenth, so its text changes in 60 ms. A step
            // of 0 means the text has reached its final form.
            if (step != 0) due = std::min(due, step - t % step);
            // In a stall both labels count from the heartbeat, so a second pass would repeat the
            // first.
            if (Stalled) break;
        }
    }
    return int(due);
}

void StatusBar::WindowCaption(const StatusInputs& in) {
    if (in.LinkState == ShownLinkState) return;
    if (in.LinkState == kOffline) {
        View.Caption.Set(ProgramCaption());
        View.Title.Set("offline");
    } else if (in.LinkState == kConnected) {
        std::string port = port_.PortName() + ":" + std::to_string(in.BaudRate);
        View.Caption.Set(port + "   " + ProgramCaption());
        View.Title.Set(port);
    }
    // Recorded for states without a caption of their own too: the old caption stays, and a later
    // return to connected builds it anew with the current port and baud rate.
    ShownLinkState = in.LinkState;
}

void StatusBar::TimeLabel(LabelView& label, uint64_t stamp, uint64_t heartbeat, bool busy) {
    uint64_t t = ElapsedMs(now_, Stalled ? heartbeat : stamp);
    char d[16];
    if (t < 60000) {
        // Padding to five digits fixes each digit's place: 12340 gives "12.3s" and 450 gives
        // "00.4s", cut off rather than rounded.
        std::snprintf(d, sizeof d, "%.5d", int(t));
        std::snprintf(text_, sizeof text_, "%c%c.%cs", d[0], d[1], d[2]);
    } else if (t < 3600000) {
        // Minutes, then the milliseconds left over: 754321 gives "12" and "34321", shown as
        // "12:34".
        std::snprintf(d, sizeof d, "%.2d%.5d", int(t / 60000), int(t % 60000));
        std::snprintf(text_, sizeof text_, "%c%c:%c%c", d[0], d[1], d[2], d[3]);
    } else {
        std::strcpy(text_, " >1h ");
    }
    label.Caption.Set(text_);
    label.Colour.Set(!Stalled ? StatusColour::None
                     : busy   ? StatusColour::Yellow
                              : StatusColour::Green);
}

void StatusBar::RingUsage(const StatusInputs& in) {
    // When the write index has wrapped behind the read index, the unsigned difference wraps as
    // well; the remainder is then the fill only if the ring's size divides 2^32.
    uint32_t used = uint32_t(in.RxWriteIndex - in.RxReadIndex) % uint32_t(RxRing::kSize);
    // The product is 64-bit so it cannot overflow, and the cap at 99 keeps the text to two digits.
    int pct = std::min<int>(int(uint64_t(used) * 100 / RxRing::kSize), 99);
    std::snprintf(text_, sizeof text_, "%.2d%%", pct);
    // The colour depends on the percentage alone, so an unchanged text needs no new colour.
    if (!View.Label[4].Caption.Set(text_)) return;
    View.Label[4].Colour.Set(pct < 10   ? StatusColour::Grey
                             : pct < 40 ? StatusColour::Cyan
                             : pct < 70 ? StatusColour::Yellow
                                        : StatusColour::Red);
}

void StatusBar::PasteLabel(const StatusInputs& in) {
    if (in.PastePos != 0) {
        // The position counts from 1, so position 1 of 500 leaves 500 and a position past the end
        // leaves 0. Signed 64-bit arithmetic keeps that subtraction from wrapping.
        int64_t left = std::clamp<int64_t>(int64_t(in.PasteLen) - in.PastePos + 1, 0, 999999);
        std::snprintf(text_, sizeof text_, "[%.6d]", int(left));
    } else {
        std::strcpy(text_, "000000");
    }
    // The colour is judged only when the text changes, by how long ago LastEscTime was at that
    // moment.
    if (!View.Label[7].Caption.Set(text_)) return;
    View.Label[7].Colour.Set(ElapsedMs(now_, in.LastEscTime) > 500 ? StatusColour::Green
                                                                   : StatusColour::Cyan);
}

void StatusBar::ModemLabel(const StatusInputs& in) {
    uint32_t bits = 0;
    // The port is asked only while connected, as StatusPort requires.
    if (in.LinkState != kConnected) {
        View.Label[8].Caption.Set("## lamp test ##");
    } else if (!port_.ModemLines(bits)) {
        View.Label[8].Caption.Set("--- --- --- ---");
    } else {
        std::snprintf(text_, sizeof text_, "%s %s %s %s", bits & kModemDtr ? "DTR" : "dtr",
                      bits & kModemRts ? "RTS" : "rts", bits & kModemCts ? "CTS" : "cts",
                      bits & kModemDsr ? "DSR" : "dsr");
        View.Label[8].Caption.Set(text_);
    }
}

void StatusBar::Visibility(const StatusInputs& in) {
    bool linked = in.LinkState != kOffline || in.LampTest;
    // A stall shows both time labels even when offline. NextChangeMs tests only the first of them,
    // so the two must keep the same condition.
    View.Label[2].Visible.Set(linked || Stalled);
    View.Label[3].Visible.Set(linked || Stalled);
    View.Label[4].Visible.Set(linked);
    View.Label[5].Visible.Set(linked);
    View.Label[8].Visible.Set(linked);
    View.Label[6].Visible.Set(screen_.Logging || in.LampTest);
    View.Label[7].Visible.Set(in.PastePos != 0 || in.LampTest);
}

void StatusBar::BellPanel() {
    if (Panel2Tag == 0) return;
    // With a 15 ms interval, 40 runs 25, 10, 0. The hide order goes out on the tick that reaches
    // 0, and the early return keeps it from repeating.
    Panel2Tag = std::max(Panel2Tag - kTimerInterval, 0);
    View.HidePanel2 = Panel2Tag == 0;
}

void StatusBar::InactivePicture(const StatusInputs& in) {
    if (in.AppActive && !in.DialogOpen) {
        if (View.Image3Visible.Set(false)) View.Image3Left = 0;
    } else if (!View.Image3Visible.value) {
        // Placed once, on appearing: 640 - 150 = 490. A width changed while the picture shows
        // takes effect the next time it appears.
        View.Image3Left = Image1Width - Image3Width;
        View.Image3Visible.Set(true);
    }
}

}  // namespace pelmora
