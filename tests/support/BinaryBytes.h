// Binary XML written by hand, byte by byte, for inputs that the library's own
// writer would never make.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace AnsiXmlTest {

// A PackedInt: one byte up to 127, two up to 32511, else 0xFF and four bytes.
inline std::string Packed(int32_t v) {
    if (v >= 0 && v <= 127) return std::string(1, static_cast<char>(v));
    if (v >= 128 && v <= 32511) return {static_cast<char>(0x80 + v / 256), static_cast<char>(v % 256)};
    std::string bytes(1, '\xFF');
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>(static_cast<uint32_t>(v) >> shift & 0xFF);
    return bytes;
}

// The five names every name table begins with, each length-prefixed.
inline std::string StartingNames() {
    std::string bytes;
    for (std::string_view name : {"#text", "#cdata-section", "#comment", "#document", "xml"})
        bytes += Packed(static_cast<int32_t>(name.size())) + std::string(name);
    return bytes;
}

// A name table of the five starting names and then names (ids from 5 on),
// with 4096 buckets and none stored.
inline std::string NameTableOf(const std::vector<std::string>& names) {
    std::string bytes = Packed(static_cast<int32_t>(5 + names.size())) + StartingNames();
    for (const std::string& name : names)
        bytes += Packed(static_cast<int32_t>(name.size())) + name;
    return bytes + Packed(4096) + Packed(0);
}

}  // namespace AnsiXmlTest
