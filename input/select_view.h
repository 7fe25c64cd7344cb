// The select/copy text view: a read-only snapshot of the screen's characters laid over the
// character area, where the user selects text with the mouse and copies it. While it is shown
// every key belongs to it and the popup menu is detached; releasing Enter or Escape leaves it.
#pragma once

#include <string>

#include "input/keyboard.h"
#include "terminal/screen.h"

namespace pelmora {

// The 24 rows of ScreenText, control bytes as spaces, trailing blanks removed, joined by line
// breaks with none after the last row.
std::string SelectViewText(const Screen& screen);

// The control that shows the text (Memo1 on the window).
class SelectViewControl {
  public:
    virtual ~SelectViewControl() = default;
    // Covers the character area (width x height pixels) with the text in the screen font on
    // silver, takes the keyboard, and detaches the popup menu.
    virtual void ShowMemo(const std::string& text, int width, int height) = 0;
    // Empties and hides the memo, gives it its resting size and attaches the popup menu again.
    virtual void HideMemo() = 0;
};

class SelectView final : public TextViewExit {
  public:
    static constexpr int kHiddenWidth = 94;
    static constexpr int kHiddenHeight = 90;

    SelectView(const Screen& screen, Keyboard& keyboard, SelectViewControl& control)
        : screen_(screen), keyboard_(keyboard), control_(control) {
        keyboard_.SetTextView(this);
    }
    ~SelectView() override { keyboard_.SetTextView(nullptr); }
    SelectView(const SelectView&) = delete;
    SelectView& operator=(const SelectView&) = delete;

    bool Visible() const { return keyboard_.Memo1Visible; }
    // The "select/copy text" menu item.
    void Open();
    // Enter or Escape released while the view is shown.
    void LeaveTextView() override;

  private:
    const Screen& screen_;
    Keyboard& keyboard_;
    SelectViewControl& control_;
};

}  // namespace pelmora
