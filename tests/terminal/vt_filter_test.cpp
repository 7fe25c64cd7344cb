// The dispatch tables are the whole of what the interpreter carries out: every final byte they
// name is accepted, every other byte ends its sequence as rejected text.
#include "terminal/vt_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "support/terminal_fixture.h"

namespace pelmora::test {
namespace {

// What the last byte of the sequence hands back: nothing when it was carried out.
std::string LastResult(VtFilter& vt, const std::string& sequence) {
    Bytes out;
    for (char c : sequence) out = vt.Filter(uint8_t(c));
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

TEST(VtFilter, ExactlyTheFinalsTheTablesNameAreCarriedOut) {
    using Kind = VtFilter::SequenceKind;
    int controls = 0, escapes = 0;
    for (int f = 0x20; f <= 0x7E; ++f) {
        const uint8_t b = uint8_t(f);
        TerminalFixture t;
        const bool parameter = (b >= '0' && b <= '9') || b == ';' || b == '?';
        if (!parameter) {
            // Parameters each named sequence takes as well formed.
            const std::string params = b == 'n' ? "6" : (b == 'h' || b == 'l') ? "4" : "";
            const std::string control = "\x1b[" + params + char(b);
            const bool named = !VtFilter::Mnemonic(Kind::Control, b).empty();
            EXPECT_EQ(LastResult(t.term.vt, control), named ? "" : control)
                << "ESC [ " << params << char(b) << " " << VtFilter::Mnemonic(Kind::Control, b);
            controls += named;
        }
        if (b == '[') continue;
        const std::string escape = "\x1b" + std::string(1, char(b));
        const bool escNamed = !VtFilter::Mnemonic(Kind::Escape, b).empty();
        EXPECT_EQ(LastResult(t.term.vt, escape), escNamed ? "" : escape)
            << "ESC " << char(b) << " " << VtFilter::Mnemonic(Kind::Escape, b);
        escapes += escNamed;
    }
    EXPECT_EQ(controls, 18);
    EXPECT_EQ(escapes, 5);
    EXPECT_EQ(VtFilter::Mnemonic(Kind::Control, 'r'), "DECSTBM");
    EXPECT_EQ(VtFilter::Mnemonic(Kind::Escape, 'M'), "RI");
    EXPECT_EQ(VtFilter::Mnemonic(Kind::Control, 'M'), "DL");
}

}  // namespace
}  // namespace pelmora::test
