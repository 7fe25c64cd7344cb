/*
 * Turns the screen into plain text and opens and closes the view of it. The keyboard's
 * Memo1Visible is the only record of whether it is open: a second Open keeps the first snapshot,
 * and leaving twice does nothing.
 */
#include "input/select_view.h"

namespace pelmora {

std::string SelectViewText(const Screen& screen) {
    std::string text;
    text.reserve(kRows * (kCols + 1));
    for (int row = 1; row <= kRows; ++row) {
        if (row > 1) text += '\n';
        const std::string cells = screen.TextRow(row);
        // Trimming stops at this row's start, so a blank row becomes an empty line and the line
        // break before it stays.
        const size_t start = text.size();
        for (char c : cells) text += uint8_t(c) < 0x20 ? ' ' : c;
        size_t end = text.size();
        while (end > start && text[end - 1] == ' ') --end;
        text.resize(end);
    }
    return text;
}

void SelectView::Open() {
    if (keyboard_.Memo1Visible) return;
    control_.ShowMemo(SelectViewText(screen_), kCols * screen_.CellWidth,
                      kRows * screen_.CellHeight);
    keyboard_.Memo1Visible = true;
}

void SelectView::LeaveTextView() {
    if (!keyboard_.Memo1Visible) return;
    keyboard_.Memo1Visible = false;
    control_.HideMemo();
}

}  // namespace pelmora
