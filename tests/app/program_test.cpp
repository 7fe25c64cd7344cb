// The program without a window: its start-up and shut-down, the first activation, the fades
// on the injected clock, when it asks for a repaint, and a real connection to a pty.
#include "app/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/palette_file.h"
#include "support/fake_clock.h"
#include "support/program_fakes.h"
#include "support/program_rig.h"
#include "support/pty_fixture.h"
#include "support/recording_dialogs.h"
#include "support/scratch_path.h"
#include "support/scripted_file_dialogs.h"

namespace pelmora {
namespace {

using test::RecordingView;

constexpr uint64_t kNever = 7;  // a stamp no step of the program would write

class CountingPump final : public MessagePump {
  public:
    void ProcessMessages() override { ++calls; }
    int calls = 0;
};

// Notes what the shut-down has done by the time the configuration is saved.
class RecordingConfig final : public ConfigStore {
  public:
    explicit RecordingConfig(Dialogs& dialogs) : dialogs_(dialogs) {}
    // No configuration: the palette file as start-up reads it.
    bool Load(const StartupPaths& paths, Settings& s) override {
        loadedFrom = paths.config;
        UseDefaultPalette(s);
        if (!paths.palette.empty()) LoadPaletteFile(paths.palette, s.SwapBW, s.Palette, dialogs_);
        return false;
    }
    void SaveConfig(const std::string& path, const Program& p) override {
        ++saves;
        savedTo = path;
        portOpenAtSave = p.Link.PortHandle.load() != kInvalidPort;
        loggingAtSave = p.Term.screen.Logging;
        if (view) timersRunningAtSave = view->timersRunning;
    }
    const RecordingView* view = nullptr;
    std::string loadedFrom, savedTo;
    int saves = 0;
    bool portOpenAtSave = false, loggingAtSave = true, timersRunningAtSave = true;

  private:
    Dialogs& dialogs_;
};

class RecordingLog final : public LogSink {
  public:
    bool Append(uint8_t, bool) override { return true; }
    void Close() override {
        ++closes;
        portOpenAtClose = link && link->PortHandle.load() != kInvalidPort;
        savedBeforeClose = config && config->saves == 1;
    }
    const SerialLink* link = nullptr;
    const RecordingConfig* config = nullptr;
    int closes = 0;
    bool portOpenAtClose = false, savedBeforeClose = false;
};

// Stamps each opacity the program applies with the time it was applied.
class TimedView final : public ProgramView {
  public:
    TimedView(RecordingView& inner, test::ProgramRig& rig) : inner_(inner), rig_(rig) {}
    void CreateControls() override { inner_.CreateControls(); }
    void StartTimers() override { inner_.StartTimers(); }
    void StopTimers() override { inner_.StopTimers(); }
    void ApplyOpacity(bool blend, int value) override {
        inner_.ApplyOpacity(blend, value);
        times.push_back(rig_.ClockInUse().NowMs());
    }
    void ApplyCaption(const std::string& c, const std::string& t) override {
        inner_.ApplyCaption(c, t);
    }
    void ApplyStatus(const StatusView& v) override { inner_.ApplyStatus(v); }
    void PlaceCursorBlock(int l, int t) override { inner_.PlaceCursorBlock(l, t); }
    void HideBellPanel() override { inner_.HideBellPanel(); }
    void Repaint(const ScreenDamage& d) override { inner_.Repaint(d); }
    void SetTimer1(int ms) override { inner_.SetTimer1(ms); }
    std::vector<uint64_t> times;

  private:
    RecordingView& inner_;
    test::ProgramRig& rig_;
};

// The shared program rig with a configuration store and a view that record, and a message
// loop that counts its rounds.
struct ProgramFixture : ::testing::Test, test::ProgramRig {
    ProgramFixture() {
        withPump = &countingPump;
        withConfig = &recording;
        withView = &timed;
        recording.view = &view;
    }
    Program& Make(std::string paletteFile = {}) {
        paletteFilePath = std::move(paletteFile);
        return ProgramRig::Make();
    }
    void Receive(std::string_view bytes) { PutReceived(bytes); }

    CountingPump countingPump;
    RecordingConfig recording{dialogs};
    TimedView timed{view, *this};
};

TEST_F(ProgramFixture, StartUpBuildsTheScreenAroundTheCellAndStaysInvisibleWithTimersOff) {
    Program& p = Make();
    p.Term.screen.Palette[3] = 0xABCDEF;
    p.StartUp();
    const Screen& s = p.Term.screen;
    EXPECT_EQ(view.calls, std::vector<std::string>{"CreateControls"});
    EXPECT_EQ(view.caption, "Pelmora64");
    EXPECT_EQ(view.title, "Pelmora64");
    EXPECT_EQ(recording.loadedFrom, "/nowhere/Pelmora64.cfg");
    EXPECT_EQ(s.Palette, kDefaultPalette);  // nothing loaded
    EXPECT_EQ(s.CellWidth, kCharW + s.Tuning.CellAdjustW);
    EXPECT_EQ(s.CellHeight, kCharH + s.Tuning.CellAdjustH);
    EXPECT_EQ(p.Term.graphics.bitmap.width, kCols * s.CellWidth);
    EXPECT_EQ(p.Status.Image1Width, kCols * s.CellWidth);
    EXPECT_EQ(s.CursorCol, 1);
    EXPECT_EQ(s.CursorRow, 1);
    EXPECT_FALSE(p.Term.graphics.Visible);
    EXPECT_TRUE(view.alphaBlend);
    EXPECT_EQ(view.opacity, 0);
    EXPECT_TRUE(p.FirstActivation && p.FadeIn && !p.AppActive);
    EXPECT_FALSE(view.timersRunning);
    EXPECT_EQ(dialogs.count, 0);
}

TEST_F(ProgramFixture, APaletteFileIsReadWhenItExistsAndABadOneGivesTheDefaultAndAMessage) {
    const std::string path = test::ScratchPath("program_test.pal");
    std::string good = "0x123456 black\n";
    for (int i = 1; i < 16; ++i) good += "0x000000\n";
    struct Case {
        bool exists;
        std::string text;
        ColourValue colour0;
        int messages;
    };
    const Case cases[] = {
        {false, "", kDefaultPalette[0], 0},
        {true, good, 0x123456, 0},
        {true, "0x123456\n", kDefaultPalette[0], 1},  // cut short
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        if (c.exists) std::ofstream(path, std::ios::binary) << c.text;
        dialogs = RecordingDialogs{};
        Make(path).StartUp();
        SCOPED_TRACE(testing::Message() << "exists " << c.exists << " text " << c.text);
        EXPECT_EQ(program->Term.screen.Palette[0], c.colour0);
        EXPECT_EQ(dialogs.count, c.messages);
        if (c.messages) {
            EXPECT_EQ(dialogs.log,
                      "\r      Error reading .PAL file, using default VT palette      \r\n");
        }
    }
    std::filesystem::remove(path);
}

TEST_F(ProgramFixture, FirstActivationStampsEveryTimeOnceAndStartsTheTimers) {
    Program& p = Make();
    p.StartUp();
    SerialLink& l = p.Link;
    for (auto* stamp :
         {&l.LastRxTime, &l.LastTxTime, &l.LastEscTime, &l.ConnectTime, &l.SerialHeartbeat})
        stamp->store(kNever);
    p.Term.pump.LastKeyTime = kNever;
    p.Term.pump.LastIdleTime = kNever;
    clock.Advance(5000);
    const uint64_t now = clock.NowMs();
    p.Activate();
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"CreateControls", "HideBellPanel", "StartTimers"}));
    EXPECT_TRUE(p.AppActive && !p.FirstActivation);
    const std::pair<const char*, uint64_t> stamps[] = {
        {"LastRxTime", l.LastRxTime.load()},           {"LastTxTime", l.LastTxTime.load()},
        {"LastEscTime", l.LastEscTime.load()},         {"ConnectTime", l.ConnectTime.load()},
        {"SerialHeartbeat", l.SerialHeartbeat.load()}, {"LastKeyTime", p.Term.pump.LastKeyTime},
        {"LastIdleTime", p.Term.pump.LastIdleTime},
    };
    for (const auto& [name, value] : stamps) EXPECT_EQ(value, now) << name;

    // Later activations only mark the program active again.
    p.Deactivate();
    EXPECT_FALSE(p.AppActive);
    clock.Advance(1000);
    p.Activate();
    EXPECT_TRUE(p.AppActive);
    EXPECT_EQ(l.ConnectTime.load(), now);
    EXPECT_EQ(view.calls.size(), 3u);
}

TEST_F(ProgramFixture, FadeInWaitsSixTicksThenRises17PerTickToOpaque) {
    Program& p = Started();
    std::vector<int> seen;
    for (int i = 0; i < 23; ++i) {
        Tick();
        seen.push_back(p.AlphaBlendValue);
    }
    std::vector<int> want(6, 0);
    for (int v = 17; v <= 255; v += 17) want.push_back(v);
    want.resize(23, 255);
    EXPECT_EQ(seen, want);
    EXPECT_FALSE(p.FadeIn);
    EXPECT_FALSE(p.AlphaBlend);
    EXPECT_FALSE(view.alphaBlend);  // the window shows it opaque, blending off
    EXPECT_EQ(view.opacity, 255);
    // The status work of each tick reaches the window: the offline caption.
    EXPECT_EQ(view.caption, ProgramCaption());
}

TEST_F(ProgramFixture, Timer1AsksForARepaintOfTheChangedRowsOnlyWhenTheTextOrGraphicsChanged) {
    Program& p = Started();
    struct Case {
        const char* what;
        std::string bytes;
        bool paused;
        RowSet rows;  // none: no repaint asked for
    };
    const Case cases[] = {
        {"a quiet tick", "", false, 0},
        {"text on row 3", "\x1b[3;1Hhello", false, 1u << 2},
        {"text on rows 5 and 9", "\x1b[5;1Hx\x1b[9;1Hy", false, 1u << 4 | 1u << 8},
        {"a line feed on the bottom row moves them all", "\x1b[24;1H\n", false, kAllRows},
        {"a graphics command", "\x10PLOT 5,5\r", false, kAllRows},
        {"a graphics command on the layer already shown", "\x10PLOT 6,6\r", false, kAllRows},
        {"a saved cursor and a bell, nothing drawn",
         "\x1b"
         "7\a",
         false, 0},
        {"text held by the output pause", "more", true, 0},
    };
    for (const Case& c : cases) {
        p.Compose();
        p.Term.pump.OutputPaused = c.paused;
        Receive(c.bytes);
        const int before = view.repaints;
        Tick();
        EXPECT_EQ(view.repaints - before, c.rows ? 1 : 0) << c.what;
        if (c.rows) {
            EXPECT_EQ(view.damage.rows, c.rows) << c.what;
        }
        p.Term.pump.OutputPaused = false;
        p.Link.Rx().DiscardUnread();
    }
    // One row is one band of pixel rows across the area.
    p.Compose();
    Receive("\x1b[3;1Hx");
    Tick();
    std::vector<std::pair<int, int>> bands;
    view.damage.ForEachBand([&](int top, int height) { bands.emplace_back(top, height); });
    const int h = p.Term.screen.CellHeight;
    EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{2 * h, h}}));
    EXPECT_EQ(view.damage.width, kCols * p.Term.screen.CellWidth);
    // Unpainted, the change keeps asking; composing the picture ends it.
    Receive("x");
    Tick();
    const int asked = view.repaints;
    Tick();
    EXPECT_EQ(view.repaints, asked + 1);
    p.Compose();
    Tick();
    EXPECT_EQ(view.repaints, asked + 1);
}

TEST_F(ProgramFixture, ShutDownStopsTheTimersSavesClosesTheLogThenThePortAndFadesOut) {
    test::PtyPair pty;
    Program& p = Started();
    Tick(25);
    ASSERT_EQ(p.AlphaBlendValue, 255);
    p.Link.SavedPort = pty.slavePath;
    p.Link.SavedBaud = 9600;
    p.Connect(false);
    ASSERT_EQ(p.Link.Link(), kConnected) << dialogs.log;
    RecordingLog log;
    log.link = &p.Link;
    log.config = &recording;
    p.Term.screen.Log = &log;
    p.Term.screen.Logging = true;

    const size_t fadeStart = timed.times.size();
    const uint64_t before = clock.NowMs();
    p.ShutDown();
    EXPECT_EQ(view.calls.back(), "StopTimers");
    EXPECT_EQ(recording.saves, 1);
    EXPECT_EQ(recording.savedTo, "/nowhere/Pelmora64.cfg");
    EXPECT_FALSE(recording.timersRunningAtSave);
    EXPECT_FALSE(recording.loggingAtSave);
    EXPECT_TRUE(recording.portOpenAtSave);
    EXPECT_EQ(log.closes, 1);
    EXPECT_TRUE(log.savedBeforeClose);
    EXPECT_TRUE(log.portOpenAtClose);
    EXPECT_EQ(p.Link.Link(), kOffline);
    EXPECT_EQ(p.Link.PortHandle.load(), kInvalidPort);

    // 22 rounds of 12 down from 255, each lasting over 15 ms with messages handled, then 100 ms.
    std::vector<int> fade(view.opacities.begin() + fadeStart, view.opacities.end());
    std::vector<int> want;
    for (int v = 255 - 12; v > 0; v -= 12) want.push_back(v);
    want.push_back(0);
    EXPECT_EQ(fade, want);
    EXPECT_EQ(want.size(), 22u);
    EXPECT_TRUE(view.alphaBlend);
    for (size_t i = fadeStart + 1; i < timed.times.size(); ++i)
        EXPECT_GT(timed.times[i] - timed.times[i - 1], 15u) << "round " << i - fadeStart;
    EXPECT_EQ(clock.NowMs() - timed.times.back(), 16u + 100u);
    EXPECT_GE(countingPump.calls, 22 * 16);
    EXPECT_LT(clock.NowMs() - before, 1000u);

    // Once only.
    p.ShutDown();
    EXPECT_EQ(recording.saves, 1);
    EXPECT_EQ(log.closes, 1);
    p.Term.screen.Log = nullptr;
}

TEST_F(ProgramFixture, Timer4ShowsAWaitingMessageOnceAndReturnsItsCode) {
    Program& p = Started();
    EXPECT_EQ(p.ShowDeferredMessage(), kMsgNone);
    p.Link.PostPending(kErrDeviceGone, "/dev/ttyUSB0", 2);
    EXPECT_EQ(p.ShowDeferredMessage(), kErrDeviceGone);
    EXPECT_EQ(dialogs.count, 1);
    EXPECT_NE(dialogs.log.find("Unable to locate serial port:"), std::string::npos);
    EXPECT_EQ(p.ShowDeferredMessage(), kMsgNone);
    EXPECT_EQ(dialogs.count, 1);
}

// A faded-in program with nothing to do, 100 ms into a blink quarter.
Program& Quiet(test::ProgramRig& rig) {
    Program& p = rig.Started();
    rig.Tick(30);
    rig.clock.Advance(StatusBar::kBlinkQuarterMs + 100 - rig.clock.NowMs() % 250);
    rig.Tick();
    return p;
}

// A tick after Timer1 slept for what it was told.
void SleptTick(test::ProgramRig& rig) {
    Program& p = rig.p();
    rig.clock.Advance(uint64_t(p.Timer1Wait()));
    p.Link.SerialHeartbeat.store(rig.clock.NowMs());
    p.ReceiveTick();
}

// With nothing due Timer1 sleeps to the next blink quarter, and the slept ticks still blink;
// the idle check does not take the sleep for a busy loop (it would skip every second one).
TEST_F(ProgramFixture, Timer1SleepsToTheNextBlinkQuarterAndItsTicksStillRun) {
    Program& p = Quiet(*this);
    ASSERT_FALSE(p.FadeIn);
    EXPECT_EQ(p.Timer1Wait(), 250 - 115);
    EXPECT_EQ(view.timer1.back(), 250 - 115);
    for (int i = 0; i < 8; ++i) {
        p.Idle();  // the loop goes to wait
        SleptTick(*this);
        EXPECT_EQ(clock.NowMs() % 250, 0u);
        EXPECT_EQ(p.Status.LastBlinkPhase, int(clock.NowMs() / 250 % 4)) << i;
        EXPECT_EQ(p.Timer1Wait(), 250);
    }

    // Bytes arriving after a long wait go to the screen at once, and so does the next tick:
    // the last was long ago.
    p.Idle();
    clock.Advance(240);
    PutReceived("A");
    p.BytesArrived();
    EXPECT_EQ(p.Term.screen.TextRow(1)[0], 'A');
    EXPECT_EQ(view.timer1.back(), 0);
    EXPECT_EQ(p.Timer1Wait(), Program::kTimer1Interval);  // the cursor moved: shown next tick
}

// Whatever a tick counts down or has waiting keeps Timer1 at its interval.
TEST(Timer1Sleep, AnythingDueKeepsTheInterval) {
    struct Case {
        const char* name;
        std::function<void(test::ProgramRig&)> make;
    };
    for (const Case& c : std::vector<Case>{
             {"a break", [](test::ProgramRig& r) { r.p().Link.StartBreak(); }},
             {"the announcement window",
              [](test::ProgramRig& r) { r.p().Term.pump.XmodemWatch = 250; }},
             {"the screen creeping up",
              [](test::ProgramRig& r) {
                  r.p().Term.pump.ScrollUpRequest = true;
                  r.p().Term.screen.CursorRow = 10;
                  r.p().Term.pump.LastKeyTime = r.clock.NowMs();
              }},
             {"the bell panel", [](test::ProgramRig& r) { r.p().Status.Panel2Tag = 3000; }},
             {"an announcement seen",
              [](test::ProgramRig& r) {
                  r.p().Term.pump.XmodemRecvRequest = r.p().Term.pump.XmodemRequest = true;
              }},
             {"the fade-in",
              [](test::ProgramRig& r) {
                  r.p().FadeIn = r.p().AlphaBlend = true;
                  r.p().AlphaBlendValue = 0;
              }},
             {"a paste",
              [](test::ProgramRig& r) {
                  r.p().Transfer.paste.PastePos = 1;
                  r.p().Transfer.paste.PasteLen = 100;
              }},
             {"leftovers dropped",
              [](test::ProgramRig& r) { r.p().Term.pump.DropLeftovers(1000); }},
         }) {
        test::ProgramRig rig;
        Program& p = Quiet(rig);
        ASSERT_GT(p.Timer1Wait(), Program::kTimer1Interval) << c.name;
        c.make(rig);
        rig.Tick();
        EXPECT_EQ(p.Timer1Wait(), Program::kTimer1Interval) << c.name;
        EXPECT_EQ(rig.view.timer1.back(), Program::kTimer1Interval) << c.name;
    }

    // Bytes left in the ring wait for the next tick, unless output is paused.
    test::ProgramRig rig;
    Program& p = Quiet(rig);
    rig.PutReceived("xyz");
    EXPECT_EQ(p.Timer1Wait(), Program::kTimer1Interval);
    p.Term.pump.OutputPaused = true;
    rig.Tick();
    EXPECT_GT(p.Timer1Wait(), Program::kTimer1Interval);

    // A tick the idle check skipped did none of its work: the next comes one interval later.
    test::ProgramRig busy;
    Program& b = Quiet(busy);
    busy.clock.Advance(150);  // no idle moment since the last tick
    b.Term.pump.TickParity = false;
    const int applied = busy.view.statusApplied;
    b.ReceiveTick();
    ASSERT_EQ(busy.view.statusApplied, applied);  // skipped
    EXPECT_EQ(b.Timer1Wait(), Program::kTimer1Interval);
}

// Everything that may change what a tick shows brings a sleeping Timer1 back at once.
TEST(Timer1Sleep, EventsHurryTheNextTick) {
    struct Case {
        const char* name;
        std::function<void(Program&)> event;
    };
    for (const Case& c : std::vector<Case>{
             {"key down",
              [](Program& p) {
                  uint16_t k = kVkUp;
                  p.KeyDown(k, 0);
              }},
             {"key press",
              [](Program& p) {
                  char ch = 'a';
                  p.KeyPress(ch);
              }},
             {"key up",
              [](Program& p) {
                  uint16_t k = kVkShift;
                  p.KeyUp(k, 0);
              }},
             {"mouse move", [](Program& p) { p.MouseMove({}, 0, 5, 5); }},
             {"mouse down", [](Program& p) { p.MouseDown({}, MouseButton::Left, 0, 5, 5); }},
             {"wheel", [](Program& p) { p.MouseWheel(0, 120); }},
             {"deactivation", [](Program& p) { p.Deactivate(); }},
             {"activation", [](Program& p) { p.Activate(); }},
             {"a deferred message",
              [](Program& p) {
                  p.Link.PostPending(kErrDeviceGone, "/dev/ttyUSB0", 2);
                  p.ShowDeferredMessage();
              }},
             {"a menu's clear", [](Program& p) { p.ClearOrReset(ClearReset::TextLayer); }},
             {"the connect command", [](Program& p) { p.Connect(true); }},
         }) {
        test::ProgramRig rig;
        Program& p = Quiet(rig);
        ASSERT_GT(rig.view.timer1.back(), Program::kTimer1Interval) << c.name;
        c.event(p);
        EXPECT_EQ(rig.view.timer1.back(), Program::kTimer1Interval) << c.name;
    }
}

// An event ends a long sleep with a tick one interval after the last, at once when that has
// passed (a tick a whole interval from now would show each byte and key a tick late). That
// tick may come before the loop goes idle again: the wait it ended counts as idle, or the idle
// check would skip it.
TEST(Timer1Sleep, AnEventTicksOneIntervalAfterTheLastTickAndThatTickRuns) {
    test::ProgramRig rig;
    Program& p = Quiet(rig);
    ASSERT_GT(rig.view.timer1.back(), Program::kTimer1Interval);
    rig.clock.Advance(5);
    p.MouseMove({}, 0, 5, 5);
    EXPECT_EQ(rig.view.timer1.back(), Program::kTimer1Interval - 5);

    for (bool parity : {false, true}) {  // false: a tick the idle check could skip
        rig.Tick(3);
        for (int i = 0; i < 3 && p.Timer1Wait() != StatusBar::kBlinkQuarterMs; ++i) {
            p.Idle();
            SleptTick(rig);
        }
        ASSERT_EQ(p.Timer1Wait(), StatusBar::kBlinkQuarterMs) << parity;  // nothing due
        p.Idle();
        rig.clock.Advance(200);
        char c = 'a';
        p.KeyPress(c);  // the offline echo
        EXPECT_EQ(rig.view.timer1.back(), 0) << parity;
        const int applied = rig.view.statusApplied;
        p.Term.pump.TickParity = parity;
        p.ReceiveTick();
        EXPECT_EQ(rig.view.statusApplied, applied + 1) << parity;
    }
}

// A dialog or box runs a loop of its own, whose ticks sleep while nothing is due. What it
// changed (the new link's caption and lamps, the picture of the open dialog going) shows at
// the next interval once it closes, not at the end of the last sleep.
TEST(Timer1Sleep, AModalDialogClosingHurriesTheNextTick) {
    struct Case {
        const char* name;
        std::function<void(Program&)> open;
    };
    for (const Case& c : std::vector<Case>{
             {"the connect dialog", [](Program& p) { p.Connect(true); }},
             {"the control-string box",
              [](Program& p) {
                  uint16_t k = '7';
                  p.KeyUp(k, kAlt);
              }},
             {"the log's file dialog", [](Program& p) { p.StartLog(); }},
             {"the paste's file dialog", [](Program& p) { p.StartPaste(PasteSource::TextFile); }},
         }) {
        test::ProgramRig rig;
        test::FakeInputQuery query;
        ScriptedFileDialogs files;
        rig.withQuery = &query;
        rig.withFiles = &files;
        bool slept = false;
        auto loopMeanwhile = [&] {
            rig.Tick();
            rig.p().Idle();
            SleptTick(rig);
            slept = rig.view.timer1.back() > Program::kTimer1Interval;
        };
        rig.connectDialog.whileShown = loopMeanwhile;
        query.whileShown = loopMeanwhile;
        files.whileShown = loopMeanwhile;
        Program& p = Quiet(rig);
        c.open(p);
        ASSERT_TRUE(slept) << c.name;
        EXPECT_LE(rig.view.timer1.back(), Program::kTimer1Interval) << c.name;
    }
}

// The real clock and the real serial thread against a pty's far end.
struct LiveProgram : ProgramFixture {
    LiveProgram() {
        withClock = &steady;
        parts.serialThread = true;
    }
    // Timer1 ticks on the real clock until cond holds, two seconds at most.
    bool TickUntil(const std::function<bool()>& cond) {
        return test::Eventually([&] {
            program->Idle();
            program->ReceiveTick();
            return cond();
        });
    }
    PollClock steady;
    test::PtyPair pty;
};

TEST_F(LiveProgram, ConnectsThroughTheConnectCommandsAndKeysReachTheFarEnd) {
    Program& p = Started();

    // The reconnect hot key with remembered settings asks nothing.
    p.Link.SavedPort = pty.slavePath;
    p.Link.SavedBaud = 38400;
    p.Connect(false);
    ASSERT_EQ(p.Link.Link(), kConnected) << dialogs.log;
    EXPECT_EQ(connectDialog.shown, 0);
    EXPECT_FALSE(p.ConnectOffered());

    for (char c : std::string("hi")) p.KeyPress(c);
    uint16_t up = kVkUp;
    p.KeyDown(up, 0);
    char cr = '\r';
    p.KeyPress(cr);
    EXPECT_EQ(pty.Read(6), "hi\x1b[A\r");

    pty.Write("Hello\r\n\x05");
    EXPECT_TRUE(TickUntil([&] { return p.Term.screen.TextRow(1).substr(0, 5) == "Hello"; }));
    EXPECT_EQ(pty.Read(1), "\x06");  // the ENQ answer goes back through the link
    EXPECT_TRUE(TickUntil([&] { return view.caption.rfind(pty.slavePath + ":38400", 0) == 0; }));

    // DISCONNECT, then CONNECT through the dialog.
    p.Disconnect();
    EXPECT_EQ(p.Link.Link(), kOffline);
    EXPECT_TRUE(p.ConnectOffered());
    connectDialog.confirm = true;
    connectDialog.values.DialogPort = pty.slavePath;
    connectDialog.values.DialogBaud = 115200;
    connectDialog.dialogOpen = &p.DialogOpen;
    p.Connect(true);
    EXPECT_EQ(connectDialog.shown, 1);
    EXPECT_TRUE(connectDialog.sawDialogOpen);
    EXPECT_FALSE(p.DialogOpen);
    ASSERT_EQ(p.Link.Link(), kConnected);
    EXPECT_EQ(p.Link.BaudRate.load(), 115200);
    p.KeyPress(cr);
    EXPECT_EQ(pty.Read(1), "\r");

    p.ShutDown();
    EXPECT_EQ(p.Link.Link(), kOffline);
    EXPECT_EQ(p.Link.PortHandle.load(), kInvalidPort);
}

}  // namespace
}  // namespace pelmora
