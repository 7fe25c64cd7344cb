// Memo1, the select/copy text view on Panel1: a borderless read-only text view over the
// character area, in the screen font on silver, each line on its screen row: the rows are the
// cell's height and the characters the cell's width, whatever spacing the font would take. It
// copies with Ctrl+C itself; the keys it does not use go on to the window, whose key-up handler
// leaves the view on Enter or Escape.
#pragma once

#include <QFont>
#include <QTextEdit>
#include <functional>

#include "input/select_view.h"

namespace pelmora {

class QtSelectMemo final : public QTextEdit, public SelectViewControl {
  public:
    // screenFont: the font the character area is drawn in, asked for at each showing.
    // attachPopup(false) detaches the window's popup menu while the view is shown.
    QtSelectMemo(QWidget* panel1, std::function<QFont()> screenFont,
                 std::function<void(bool attached)> attachPopup);

    void ShowMemo(const std::string& text, int width, int height) override;
    void HideMemo() override;

  protected:
    // Enter and Escape are not the memo's: they go on to the window, which leaves the view.
    void keyPressEvent(QKeyEvent* e) override;

  private:
    std::function<QFont()> screenFont_;
    std::function<void(bool)> attachPopup_;
};

}  // namespace pelmora
