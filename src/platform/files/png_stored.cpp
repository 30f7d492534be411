// PNG files of palette pictures without libpng, for the builds that have none (lairs-replay
// for Node.js): the same header, palette and rows as the libpng writer gives, the image data
// kept in stored deflate blocks, uncompressed. The file is larger; the picture is the same.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/files/files.h"
#include "platform/files/png.h"

namespace {

void Put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// A chunk: its length, its type and data, and the CRC-32 of the type and data.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    Put32(out, Crc32(body.data(), body.size()));
}

// The rows, each after its filter byte 0 (none), as a zlib stream of stored blocks.
std::string StoredZlib(const uint8_t* pixels, int width, int height) {
    std::string raw;
    raw.reserve(static_cast<size_t>(width + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(pixels) + static_cast<size_t>(y) * width,
                   static_cast<size_t>(width));
    }
    std::string z = "\x78\x01"; // deflate, a 32K window, no dictionary, the fastest level
    constexpr size_t MaxStored = 65535;
    size_t at = 0;
    do {
        size_t n = std::min(MaxStored, raw.size() - at);
        z += static_cast<char>(at + n == raw.size() ? 1 : 0); // the last block, stored
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, b << 16 | a);
    return z;
}

} // namespace

bool EncodePalettePng(std::string& png, const uint8_t* pixels, int width, int height,
                      const uint32_t* colours, int colourCount) {
    png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x03\x00\x00\x00", 5); // 8-bit palette, not interlaced
    Chunk(png, "IHDR", header);
    std::string palette;
    for (int i = 0; i < colourCount && i < 256; ++i)
        for (int shift = 16; shift >= 0; shift -= 8)
            palette += static_cast<char>((colours[i] >> shift) & 0xFF);
    Chunk(png, "PLTE", palette);
    Chunk(png, "IDAT", StoredZlib(pixels, width, height));
    Chunk(png, "IEND", "");
    return true;
}

bool WritePalettePng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const uint32_t* colours, int colourCount, std::string* why) {
    std::string png, reason;
    EncodePalettePng(png, pixels, width, height, colours, colourCount);
    if (WriteWholeFile(path.c_str(), png, reason)) return true;
    if (why) *why = reason;
    return false;
}
