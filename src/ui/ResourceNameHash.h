#pragma once

#include <cstdint>

namespace QuvWebUi
{
// The hash that picks an embedded resource by name: h = h * 31 + c over the name's bytes (the
// terminating zero excluded), each byte taken as a signed 8-bit value, so that bytes of 0x80 and
// above add negative numbers whatever the platform's char is; 32-bit arithmetic that wraps.
constexpr std::int32_t resourceNameHash (const char* nameUTF8) noexcept
{
    std::uint32_t hash = 0;

    for (; *nameUTF8 != 0; ++nameUTF8)
        hash = hash * 31u + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (*nameUTF8)));

    return static_cast<std::int32_t> (hash);
}
} // namespace QuvWebUi
