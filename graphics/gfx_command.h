// The grammar of one graphics command, DLE to CR, and the table of commands it knows.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "graphics/graphics_layer.h"

namespace pelmora {

struct GfxCommandInfo {
    std::string_view name;  // empty for the size query, which has only its letter
    char letter;
    int count;                                            // parameters, all required
    void (*run)(GraphicsLayer& layer, const int32_t* p);  // nullptr: the size query
};

extern const std::array<GfxCommandInfo, 10> kGfxCommands;

struct GfxCommand {
    const GfxCommandInfo* info = nullptr;
    int32_t params[6] = {};
};

// Parses a complete command buffer (the DLE first, the CR last). False: the command fails.
bool ParseGfxCommand(std::span<const uint8_t> buffer, GfxCommand& cmd);

// Optional sign, digits, optional "." fraction, optional exponent; truncated toward zero, and
// saturated to the 32-bit range instead of wrapping. The decimal separator is always ".".
bool ParseGfxNumber(std::string_view text, int32_t& value);

}  // namespace pelmora
