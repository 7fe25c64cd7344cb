// The console server's window: an 80-column text console with a 2000-row buffer and the
// console's sixteen colours, following the cursor as text arrives.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/console_server.h"

namespace pelmora {

class ConsoleWindow final : public QAbstractScrollArea, public ConsoleOutput {
    Q_OBJECT

  public:
    static constexpr int kColumns = 80;
    static constexpr int kBufferRows = 2000;
    static constexpr int kWrapIndent = 6;  // under the text after "PASS: " and "FAIL: "
    static constexpr int kVisibleRows = 25;
    static constexpr uint8_t kDefaultAttribute = 0x07;  // light grey on black

    explicit ConsoleWindow(QWidget* parent = nullptr);

    // Every byte, control bytes too, is shown as its code page 437 picture: only the trace's
    // own line breaks move the cursor to a new line. Writing the last column wraps to the next
    // row, kWrapIndent columns in.
    void WriteByte(uint8_t b) override;
    void NewLine() override;
    void SetAttribute(uint8_t attribute) override { attribute_ = attribute; }
    // Repaints and scrolls the cursor into view; once after each batch of output.
    void Refresh();

    // The buffer, by row from its top (0..1999).
    std::u16string RowText(int row) const;
    uint8_t AttributeAt(int col, int row) const;
    int CursorColumn() const { return col_; }
    int CursorRow() const { return row_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    struct Cell {
        char16_t ch = u' ';
        uint8_t attribute = kDefaultAttribute;
    };
    Cell& At(int col, int row) {
        return cells_[size_t(((first_ + row) % kBufferRows) * kColumns + col)];
    }
    const Cell& At(int col, int row) const {
        return cells_[size_t(((first_ + row) % kBufferRows) * kColumns + col)];
    }
    void UpdateScrollRange();

    std::vector<Cell> cells_;
    int first_ = 0;  // the buffer's top row in cells_, which is used circularly
    int col_ = 0, row_ = 0;
    uint8_t attribute_ = kDefaultAttribute;
    QFont font_;
    int cellW_ = 8, cellH_ = 16, ascent_ = 12;
};

}  // namespace pelmora
