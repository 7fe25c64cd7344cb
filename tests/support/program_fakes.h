// Stand-ins for the program's platform: parts that start nothing (or only the serial thread),
// a silent player, key states the test sets, a view and a configuration store that record.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "serial/device_watch.h"
#include "serial/serial_thread.h"
#include "sound/check_thread.h"

namespace pelmora::test {

// No threads and no device watch: the test runs every step itself. With serialThread set, the
// real serial thread runs, for tests against a pty.
class TestParts final : public ProgramParts {
  public:
    std::unique_ptr<DeviceWatch> WatchDevices(std::atomic<uint8_t>&) override { return nullptr; }
    std::unique_ptr<TSerialThread> StartSerialThread(SerialLink& link) override {
        if (!serialThread) return nullptr;
        auto thread = std::make_unique<TSerialThread>(link);
        thread->Start();
        return thread;
    }
    std::unique_ptr<TCheckThread> StartCheckThread(std::atomic<uint8_t>&, const BellSettings&,
                                                   Clock&, SoundPlayer&) override {
        return nullptr;
    }
    bool serialThread = false;
};

// Loads nothing and saves nothing: every run starts from the same settings.
class NoConfigFiles final : public ConfigStore {
  public:
    bool Load(const StartupPaths&, Settings& s) override {
        UseDefaultPalette(s);
        return false;
    }
    void SaveConfig(const std::string&, const Program&) override {}
};

class SilentPlayer final : public SoundPlayer {
  public:
    void PlayAsync(const uint8_t*, size_t) override { ++played; }
    int played = 0;
};

class FakeKeyStates final : public KeyStates {
  public:
    bool CapsLockOn() const override { return capsLock; }
    bool ShiftDown() const override { return shift; }
    bool capsLock = false;
    bool shift = false;
};

// Confirms nothing: a test that needs the dialog sets the values it would return.
class FakeConnectDialog final : public ConnectDialogRunner {
  public:
    bool ShowConnectDialog(ConnectDialogValues& v) override {
        ++shown;
        sawDialogOpen = dialogOpen && *dialogOpen;
        if (whileShown) whileShown();
        if (!confirm) return false;
        v = values;
        return true;
    }
    bool confirm = false;
    ConnectDialogValues values;
    int shown = 0;
    const bool* dialogOpen = nullptr;  // the program's DialogOpen, looked at while shown
    bool sawDialogOpen = false;
    std::function<void()> whileShown;  // what the dialog's own loop runs meanwhile
};

// Notes each call in order; keeps the latest opacity and cursor block place.
class RecordingView final : public ProgramView {
  public:
    void CreateControls() override { calls.push_back("CreateControls"); }
    void StartTimers() override {
        calls.push_back("StartTimers");
        timersRunning = true;
    }
    void StopTimers() override {
        calls.push_back("StopTimers");
        timersRunning = false;
    }
    void ApplyOpacity(bool blend, int value) override {
        alphaBlend = blend;
        opacity = value;
        opacities.push_back(value);
    }
    void ApplyCaption(const std::string& c, const std::string& t) override {
        caption = c;
        title = t;
    }
    void ApplyStatus(const StatusView& view) override {
        ++statusApplied;
        if (view.Caption.changed) caption = view.Caption.value;
        if (view.HidePanel2) bellPanelShown = false;
    }
    void PlaceCursorBlock(int left, int top) override {
        cursorLeft = left;
        cursorTop = top;
    }
    void HideBellPanel() override {
        calls.push_back("HideBellPanel");
        bellPanelShown = false;
    }
    void Repaint(const ScreenDamage& d) override {
        ++repaints;
        damage = d;
    }
    void ResizeToCell() override { calls.push_back("ResizeToCell"); }
    void SetTimer1(int interval) override { timer1.push_back(interval); }
    void SetTimer3(bool enabled, int interval) override {
        timer3.push_back(std::string(enabled ? "on " : "off ") + std::to_string(interval));
    }
    void ShowMemo(const std::string& text, int width, int height) override {
        memoShown = true;
        memoText = text;
        memoWidth = width;
        memoHeight = height;
    }
    void HideMemo() override { memoShown = false; }
    void PopupAtPointer() override { ++popups; }
    void ShowBellPanel(const std::string& caption) override {
        bellPanelShown = true;
        bellCaption = caption;
    }

    std::vector<std::string> calls;
    std::vector<int> timer1;          // each wait Timer1 was told
    std::vector<std::string> timer3;  // "on 15", "off 300": each setting of Timer3
    std::vector<int> opacities;
    bool timersRunning = false;
    bool alphaBlend = false;
    int opacity = -1;
    std::string caption, title;
    int statusApplied = 0;
    int cursorLeft = -1, cursorTop = -1;
    int repaints = 0;
    ScreenDamage damage;  // of the last repaint
    bool memoShown = false;
    std::string memoText;
    int memoWidth = 0, memoHeight = 0;
    int popups = 0;
    bool bellPanelShown = false;
    std::string bellCaption;
};

// Answers the input box from the test's text, noting what it was asked and whether the
// program's DialogOpen was set meanwhile.
class FakeInputQuery final : public InputQuery {
  public:
    bool Ask(std::string_view c, std::string_view p, std::string& value) override {
        ++asked;
        caption = c;
        prompt = p;
        sawDialogOpen = dialogOpen && *dialogOpen;
        if (whileShown) whileShown();
        value = answer;
        return !cancel;
    }
    std::string answer;
    bool cancel = false;
    int asked = 0;
    std::string caption, prompt;
    const bool* dialogOpen = nullptr;
    bool sawDialogOpen = false;
    std::function<void()> whileShown;  // what the box's own loop runs meanwhile
};

}  // namespace pelmora::test
