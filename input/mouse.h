// Left-button clicks over the character area as xterm mouse reports, and the wheel as cursor
// keys. The window hands over events in pixels of Panel1 with the Windows button and modifier
// values; reports leave through the answer path like every other terminal answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/host.h"
#include "core/send_path.h"
#include "input/keyboard.h"
#include "pipeline/receive_pump.h"
#include "terminal/screen.h"
#include "terminal/vt_filter.h"

namespace pelmora {

enum class MouseButton : uint8_t { Left, Right, Middle, Other };

// Who the event came from: the panel holding the layers, the cursor block on it, or a control
// that should never have sent one (named in the warning).
struct MouseSender {
    enum Kind : uint8_t { Panel1, VTcursor, Other } kind = Panel1;
    std::string_view name;
};

// The report for a press or release at (col, row) with the modifier sum b (4 Shift, 8 Alt,
// 16 Ctrl), by the exact mode value; empty where the mode reports nothing.
std::string MousePressReport(uint16_t mouseMode, int col, int row, int b);
std::string MouseReleaseReport(uint16_t mouseMode, int col, int row, int b);

class Mouse {
  public:
    Mouse(Screen& screen, VtFilter& vt, ReceivePump& pump, Keyboard& keyboard, SendPath& send,
          Dialogs& dialogs)
        : screen_(screen),
          vt_(vt),
          pump_(pump),
          keyboard_(keyboard),
          send_(send),
          dialogs_(dialogs) {}

    void MouseMove(MouseSender sender, ShiftState shift, int x, int y);
    void MouseDown(MouseSender sender, MouseButton button, ShiftState shift, int x, int y);
    void MouseUp(MouseSender sender, MouseButton button, ShiftState shift, int x, int y);
    // Returns whether the event was handled (it is, unless the select/copy view scrolls).
    bool Wheel(ShiftState shift, int delta);

    int32_t MouseCol = -1;
    int32_t MouseRow = -1;

  private:
    bool Locate(MouseSender sender, int x, int y, std::string_view event);
    bool MayReport(MouseButton button) const;
    void Send(std::string_view report);
    static int ModifierBits(ShiftState shift);

    Screen& screen_;
    VtFilter& vt_;
    ReceivePump& pump_;
    Keyboard& keyboard_;
    SendPath& send_;
    Dialogs& dialogs_;
};

}  // namespace pelmora
