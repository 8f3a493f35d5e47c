// Code-page 932 (Shift-JIS) byte predicates and character conversions shared by every module.
// Bytes are taken as unsigned; a double-byte character is a lead byte followed by a trail byte.
#pragma once

#include <cstdint>

namespace engine {

constexpr bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool is_trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
constexpr bool is_lead(char c) { return is_lead(static_cast<unsigned char>(c)); }
constexpr bool is_trail(char c) { return is_trail(static_cast<unsigned char>(c)); }

}  // namespace engine
