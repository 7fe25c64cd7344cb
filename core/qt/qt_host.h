// The window system's side of the host boundary: message boxes and message pumping.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "core/host.h"

class QMessageBox;
class QWidget;

namespace pelmora {

// Message texts break lines at CR; each box is modal over the main window.
class QtDialogs final : public Dialogs {
  public:
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view caption, std::string_view text) override;
    void ShowWarning(std::string_view caption, std::string_view text) override;
    Answer AbortRetryIgnore(std::string_view caption, std::string_view text) override;
    void CloseWarning(std::string_view caption, std::string_view text) override;

    QWidget* parent = nullptr;
    QString title = "Pelmora64";  // caption of plain messages: the application title

  private:
    struct ShownWarning {
        QMessageBox* box;
        std::string caption, text;
    };
    std::vector<ShownWarning> shownWarnings_;  // innermost last
};

class QtMessagePump final : public MessagePump {
  public:
    void ProcessMessages() override;
};

// CR (and CR LF) become the line breaks a message box shows.
QString MessageBoxText(std::string_view text);

}  // namespace pelmora
