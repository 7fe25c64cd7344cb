// The program's side of the hot keys and the popup menu: what the window shows for them
// (InputView) and the hot keys' commands carried out on the program's parts (InputCommands).
#pragma once

#include <cstdint>
#include <string>

#include "core/host.h"
#include "input/hot_key_texts.h"
#include "input/hot_keys.h"
#include "input/input_query.h"
#include "input/select_view.h"

namespace pelmora {

class Program;

// The window's part. The headless tool and the tests that do not look keep the defaults,
// which show nothing.
class InputView : public SelectViewControl {
  public:
    // Memo1, the select/copy text view.
    void ShowMemo(const std::string&, int, int) override {}
    void HideMemo() override {}
    // PopupMenu1 where the mouse pointer is.
    virtual void PopupAtPointer() {}
    // Panel2 centred on Panel1, showing Label9 with this caption.
    virtual void ShowBellPanel(const std::string& /*caption*/) {}
};

class InputCommands final : public HotKeyTarget {
  public:
    static constexpr int kBellPanelMs = 3000;
    static constexpr const char* kControlStringCaption = "Control String Input";
    static constexpr const char* kControlStringPrompt =
        "Enter control codes in Decimal as  /d,  /dd,  or  /ddd.  //  translates to  /"
        "                \r ";

    InputCommands(Program& program, InputView& view, Dialogs& dialogs, InputQuery* query)
        : program_(program), view_(view), dialogs_(dialogs), query_(query) {}

    void EmptyRxRing() override;
    void StartBreak() override;
    void ClearGraphicsLayer() override;
    void ClearTextLayer() override;
    void ToggleLogging() override;
    void PopupAtPointer() override { view_.PopupAtPointer(); }
    void PasteFromClipboard() override;
    void ResetTerminal() override;
    void ToggleCursorEnabled() override;
    void CancelPaste() override;
    int BellVolume() const override;
    void ShowBellVolume(int volume) override;
    void Signal(LineSignal s) override;
    bool AskControlString(std::string& text) override;
    void PostMessage(int32_t code) override;
    void ConnectOrDisconnect() override;
    void ToggleDoubleBuffering() override;
    void ToggleLampTest() override;
    void ShowInformation() override;
    void TestBell() override;

    // What the information box tells, as of now.
    InformationFacts Information() const;

  private:
    Program& program_;
    InputView& view_;
    Dialogs& dialogs_;
    InputQuery* query_;
};

}  // namespace pelmora
