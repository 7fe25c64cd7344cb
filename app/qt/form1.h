// The main window: shows the character area and turns window events into terminal calls.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/host.h"
#include "app/terminal.h"
#include "terminal/qt/qt_glyphs.h"

namespace pelmora {

// Offline until the serial link is connected: nothing leaves.
class OfflineSend final : public SendPath {
public:
    int32_t LinkState() const override { return 0; }
    uint32_t PastePos() const override { return 0; }
    bool SendString(std::string_view) override { return false; }
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    Terminal& Term() { return *term_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormCreate();
    void Timer1Timer();

    SteadyClock clock_;
    std::unique_ptr<RxRing> rx_ = std::make_unique<RxRing>();
    OfflineSend send_;
    std::unique_ptr<QtGlyphRasterizer> glyphs_;
    std::unique_ptr<Terminal> term_;
    QTimer Timer1;
};

}  // namespace pelmora
