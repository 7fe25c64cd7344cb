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
        if (supported_) window.setWindowOpacity(opacity);
    }

  private:
    bool supported_ = QGuiApplication::platformName() != "offscreen" &&
                      QGuiApplication::platformName() != "minimal";
};

}  // namespace pelmora
