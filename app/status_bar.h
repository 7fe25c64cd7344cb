// The status bar and the other things the 15 ms tick keeps up to date: label captions and
// colours, the cursor block's colour and blink, the pointer shape, the window caption, the
// bell-volume panel and the inactive-window picture.
// Tick() decides everything into a StatusView; the window applies only what changed, since
// every assignment to a control repaints it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/host.h"
#include "input/key_states.h"
#include "pipeline/receive_pump.h"
#include "terminal/screen.h"

namespace pelmora {

class SerialLink;

// The open port, as far as the status bar touches it. Called only while connected.
class StatusPort {
  public:
    virtual ~StatusPort() = default;
    virtual std::string PortName() const = 0;
    // ModemBits of the lines; false when the port cannot report them.
    virtual bool ModemLines(uint32_t& bits) = 0;
};

// StatusPort over the serial link's open handle.
class LinkStatusPort final : public StatusPort {
  public:
    explicit LinkStatusPort(SerialLink& link) : link_(link) {}
    std::string PortName() const override;
    bool ModemLines(uint32_t& bits) override;

  private:
    SerialLink& link_;
};

// What the tick reads from the subsystems the status bar does not own, copied once per tick.
struct StatusInputs {
    LinkStateValue LinkState = kOffline;
    int32_t BaudRate = 0;
    uint64_t SerialHeartbeat = 0;
    bool SerialInRead = false;
    bool SerialInWrite = false;
    uint64_t LastRxTime = 0;
    uint64_t LastTxTime = 0;
    uint64_t LastEscTime = 0;
    int32_t RxWriteIndex = 0;
    int32_t RxReadIndex = 0;
    uint32_t PastePos = 0;  // 0: no paste in progress
    uint32_t PasteLen = 0;
    uint8_t LastKeyCode = 0;
    bool LampTest = false;
    bool AppActive = true;
    bool DialogOpen = false;
};

// The link's part of the inputs: state, baud, heartbeat, busy flags, the time stamps
// LastRxTime, LastTxTime and LastEscTime (which the escape interpreter, OpenPort and the paste
// engine all stamp on the link), and the ring indexes.
void ReadLinkInputs(const SerialLink& link, StatusInputs& in);

// A label's background: None is the label's own default look.
enum class StatusColour : uint8_t { None, Red, Green, Yellow, Cyan, Grey };

// Colour values 0x00BBGGRR of the named colours (None gives 0).
ColourValue StatusColourValue(StatusColour c);

// A value the window shows, with whether the last tick changed it.
template <typename T>
struct Shown {
    T value{};
    bool changed = false;
    // True when the value is new. Compares texts without building a string.
    template <typename U>
    bool Set(const U& v) {
        if (value == v) return false;
        value = v;
        changed = true;
        return true;
    }
};

struct LabelView {
    Shown<std::string> Caption;
    Shown<StatusColour> Colour;
    Shown<bool> Visible;
};

enum class PointerShape : uint8_t { Arrow, Hourglass };

struct StatusView {
    std::array<LabelView, 9> Label;    // Label1..Label8; index 0 unused
    Shown<StatusColour> CursorColour;  // VTcursor's font and background colour
    Shown<bool> CursorVisible;
    Shown<PointerShape> Pointer;  // over Panel1
    Shown<std::string> Caption;   // window caption
    Shown<std::string> Title;     // application title
    Shown<bool> Image3Visible;    // left: Image3Left while shown, 0 when hidden
    int Image3Left = 0;
    bool HidePanel2 = false;  // this tick: hide Panel2 and move it back to (0, 0)
};

// The caption's platform and build date: "Graphical VT Terminal (linux)   build: 21-dec-2026".
// The date is the compiler's __DATE__ ("Mmm dd yyyy") as day, lower-case month and year.
std::string CaptionBuildDate(const char* date = __DATE__);
std::string ProgramCaption();

class StatusBar {
  public:
    static constexpr int kTimerInterval = ReceivePump::kTimerInterval;
    static constexpr int kStallMs = 300;
    static constexpr int kBlinkQuarterMs = 250;

    // The views start with the design-time look of the window.
    StatusBar(Clock& clock, Screen& screen, ReceivePump& pump, KeyStates& keys, StatusPort& port);

    // The status bar's part of the Timer1 tick, before the bytes move. Clears every changed
    // flag of View first.
    void Tick(const StatusInputs& in);
    // Milliseconds after the last tick until what the bar shows may change with nothing to
    // tell of it: the next quarter of the blink, or the next tenth or second of a time label
    // that shows. At most a quarter, so a stall or a modem line is seen within one.
    int NextChangeMs(const StatusInputs& in) const;

    StatusView View;

    int BlinkPhase = 0;
    int LastBlinkPhase = -1;
    int32_t ShownLinkState = -1;
    int Panel2Tag = 0;  // ms the bell-volume panel stays shown
    bool Stalled = false;

    // Geometry for Image3's top-right place (Image1's width, Image3's width).
    int Image1Width = 640;
    int Image3Width = 150;

  private:
    void ClearChanged();
    void CursorBlock(const StatusInputs& in);
    void WindowCaption(const StatusInputs& in);
    void TimeLabel(LabelView& label, uint64_t stamp, uint64_t heartbeat, bool busy);
    void RingUsage(const StatusInputs& in);
    void PasteLabel(const StatusInputs& in);
    void ModemLabel(const StatusInputs& in);
    void Visibility(const StatusInputs& in);
    void BellPanel();
    void InactivePicture(const StatusInputs& in);

    Clock& clock_;
    Screen& screen_;
    ReceivePump& pump_;
    KeyStates& keys_;
    StatusPort& port_;
    uint64_t now_ = 0;
    char text_[64] = {};
};

}  // namespace pelmora
