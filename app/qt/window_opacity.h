// Where the window's fades put their opacity.
#pragma once

#include <QGuiApplication>
#include <QWidget>

namespace pelmora {

class WindowOpacity {
  public:
    virtual ~WindowOpacity() = default;
    virtual void Apply(QWidget& window, double opacity) = 0;  // 0 invisible .. 1 opaque
};

// The window's own opacity. The offscreen and minimal platforms have none (they only warn at
// every step), so there the fade runs its steps unseen; a test that wants the steps injects
// its own WindowOpacity.
class QtWindowOpacity final : public WindowOpacity {
  public:
    void Apply(QWidget& window, double opacity) override {
        if (!supported_) return;
        window.setWindowOpacity(opacity);
        // Sent to the display server at once: the fade-out's steps come between events that
        // would not flush it, so a compositor would see only the first of them.
        QGuiApplication::sync();
    }

  private:
    bool supported_ = QGuiApplication::platformName() != "offscreen" &&
                      QGuiApplication::platformName() != "minimal";
};

}  // namespace pelmora
