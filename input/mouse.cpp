/*
 * Turns pointer events into escape sequences for the remote computer. A press or release passes
 * the MayReport test, then Locate stores the 1-based cell in MouseCol and MouseRow, and a free
 * function formats it for the current mouse mode. Moves only update that cell. Wheel skips the
 * mode and the position, but shares Send, which drops output while an XMODEM transfer is
 * requested.
 */
#include "input/mouse.h"

#include <algorithm>
#include <initializer_list>

namespace pelmora {

namespace {

// Coordinates as single bytes, offset by 32 as X10 did.
std::string ByteReport(std::string_view head, std::initializer_list<int> values) {
    std::string s(head);
    // Each value becomes one raw byte: column 5, row 3 arrive as 37 and 35.
    for (int v : values) s += char(v);
    return s;
}

std::string Decimal(std::string_view head, int a, int col, int row, char final) {
    return std::string(head) + std::to_string(a) + ";" + std::to_string(col) + ";" +
           std::to_string(row) + final;
}

}  // namespace

// The mode is matched as a whole value, so an encoding flag combined with kMouseNormal differs
// from the flag alone, which always reports button 0 without modifiers. Shift at column 10, row 5
// under normal plus SGR gives ESC[<4;10;5M.
std::string MousePressReport(uint16_t mode, int col, int row, int b) {
    switch (mode) {
        case kMouseX10: return ByteReport("\x1b[M ", {32 + col, 32 + row});
        case kMouseNormal: return ByteReport("\x1b[M", {32 + b, 32 + col, 32 + row});
        case kMouseSgr: return "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + "M";
        case kMouseNormal | kMouseSgr: return Decimal("\x1b[<", b, col, row, 'M');
        case kMouseUrxvt: return "\x1b[32;" + std::to_string(col) + ";" + std::to_string(row) + "M";
        case kMouseNormal | kMouseUrxvt: return Decimal("\x1b[", 32 + b, col, row, 'M');
        default: return {};  // X10 with an extended encoding: no defined form
    }
}

std::string MouseReleaseReport(uint16_t mode, int col, int row, int b) {
    switch (mode) {
        // 35 is the offset 32 plus 3, the legacy code for a release; SGR marks it with the final m
        // instead.
        case kMouseNormal: return ByteReport("\x1b[M", {35 + b, 32 + col, 32 + row});
        case kMouseNormal | kMouseSgr: return Decimal("\x1b[<", b, col, row, 'm');
        case kMouseNormal | kMouseUrxvt: return Decimal("\x1b[", 35 + b, col, row, 'M');
        default: return {};  // X10 and the encodings alone report presses only
    }
}

int Mouse::ModifierBits(ShiftState shift) {
    return (shift & kShift ? 4 : 0) + (shift & kAlt ? 8 : 0) + (shift & kCtrl ? 16 : 0);
}

bool Mouse::Locate(MouseSender sender, int x, int y, std::string_view event) {
    switch (sender.kind) {
        case MouseSender::Panel1:
            // The max avoids dividing by zero. With 8-pixel cells, x = 17 gives 17 / 8 + 1 =
            // column 3.
            MouseCol = x / std::max(screen_.CellWidth, 1) + 1;
            MouseRow = y / std::max(screen_.CellHeight, 1) + 1;
            return true;
        case MouseSender::VTcursor:
            // Here x and y are ignored, and a cursor column past kCols counts as the last one.
            MouseCol = std::min(screen_.CursorCol, kCols);
            MouseRow = screen_.CursorRow;
            return true;
        case MouseSender::Other: break;
    }
    dialogs_.ShowMessage("\r      WARNING: unexpected mouse " + std::string(event) +
                         " event from " + std::string(sender.name) + "      \r");
    return false;
}

bool Mouse::MayReport(MouseButton button) const {
    return send_.LinkState() == kConnected && vt_.MouseMode != 0 && button == MouseButton::Left &&
           send_.PastePos() == 0;
}

void Mouse::Send(std::string_view report) {
    if (report.empty() || pump_.XmodemRecvRequest || pump_.XmodemSendRequest) return;
    send_.Answer(report);
}

void Mouse::MouseMove(MouseSender sender, ShiftState, int x, int y) {
    Locate(sender, x, y, "move");
}

void Mouse::MouseDown(MouseSender sender, MouseButton button, ShiftState shift, int x, int y) {
    // Tested before Locate, so a refused click neither moves the stored cell nor raises the
    // warning.
    if (!MayReport(button)) return;
    if (!Locate(sender, x, y, "down")) return;
    if (MouseCol < 1 || MouseCol > kCols || MouseRow < 1 || MouseRow > kRows) return;
    Send(MousePressReport(vt_.MouseMode, MouseCol, MouseRow, ModifierBits(shift)));
}

void Mouse::MouseUp(MouseSender sender, MouseButton button, ShiftState shift, int x, int y) {
    if (!MayReport(button)) return;
    if (!Locate(sender, x, y, "up")) return;
    if (MouseCol < 1 || MouseCol > kCols || MouseRow < 1 || MouseRow > kRows) return;
    Send(MouseReleaseReport(vt_.MouseMode, MouseCol, MouseRow, ModifierBits(shift)));
}

bool Mouse::Wheel(ShiftState shift, int delta) {
    if (keyboard_.Memo1Visible) return false;  // the text view scrolls itself
    std::string_view keys;
    if (delta > 0) keys = shift & kShift ? "\x1b[D" : "\x1b[A";
    if (delta < 0) keys = shift & kShift ? "\x1b[C" : "\x1b[B";
    // A zero delta leaves keys empty, which Send drops; any other delta sends one sequence,
    // whatever its size.
    Send(keys);
    return true;
}

}  // namespace pelmora
