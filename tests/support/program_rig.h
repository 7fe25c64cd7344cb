// One program on a fake clock with no threads, no files and no window: the test runs every
// step itself. A test puts its own parts in before Make (a port layer, a clipboard, a view, a
// configuration store ...); whatever it leaves out is the rig's stand-in.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/program.h"
#include "support/fake_clock.h"
#include "support/program_fakes.h"
#include "support/recording_dialogs.h"

namespace pelmora::test {

struct ProgramRig {
    static constexpr int kCharW = 8, kCharH = 16;

    // Builds the program over the services; nothing runs until StartUp.
    Program& Make() {
        program = std::make_unique<Program>(
            ProgramServices{
                .clock = ClockInUse(),
                .dialogs = dialogs,
                .pump = withPump ? *withPump : pump,
                .font = {glyphs, kCharW, kCharH},
                .player = player,
                .keys = keys,
                .connectDialog = connectDialog,
                .parts = parts,
                .config = withConfig ? *withConfig : config,
                .configFilePath = configFilePath,
                .paletteFilePath = paletteFilePath,
                .console = withConsole,
                .files = withFiles,
                .clipboard = withClipboard,
                .fonts = withFonts,
                .query = withQuery,
                .io = withIo,
                .sendTap = withSendTap,
            },
            withView ? *withView : view);
        return *program;
    }
    // Built, started and activated: the timers' work may begin.
    Program& Started() {
        Make();
        program->StartUp();
        program->Activate();
        return *program;
    }
    Program& p() { return *program; }
    Clock& ClockInUse() { return withClock ? *withClock : clock; }

    // Timer1 ticks 15 ms apart, the message loop idle in between and the serial thread's
    // heartbeat fresh.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(Program::kTimer1Interval);
            program->Idle();
            program->Link.SerialHeartbeat.store(clock.NowMs());
            program->ReceiveTick();
        }
    }
    // Bytes put in the receive ring as the serial thread would, for the next tick.
    void PutReceived(std::string_view bytes) {
        for (char c : bytes) program->Link.Rx().Push(uint8_t(c));
    }
    // What waits in the transmit ring, taken out (no serial thread takes it here).
    std::string Sent() {
        std::string s;
        uint8_t b;
        while (program->Link.Tx().Pop(b)) s += char(b);
        return s;
    }

    FakeClock clock;
    RecordingDialogs dialogs;
    NullPump pump;
    BlockGlyphRasterizer glyphs;
    SilentPlayer player;
    FakeKeyStates keys;
    FakeConnectDialog connectDialog;
    TestParts parts;
    NoConfigFiles config;
    RecordingView view;

    // A test's own parts in place of the rig's; null: the rig's.
    Clock* withClock = nullptr;
    MessagePump* withPump = nullptr;
    ConfigStore* withConfig = nullptr;
    ProgramView* withView = nullptr;
    // The services a program may go without; null: it does.
    const ConsolePlatform* withConsole = nullptr;
    FileDialogs* withFiles = nullptr;
    Clipboard* withClipboard = nullptr;
    ScreenFonts* withFonts = nullptr;
    InputQuery* withQuery = nullptr;
    PortIo* withIo = nullptr;
    SendTap* withSendTap = nullptr;
    std::string configFilePath = "/nowhere/Pelmora64.cfg";
    std::string paletteFilePath;

    std::unique_ptr<Program> program;
};

}  // namespace pelmora::test
