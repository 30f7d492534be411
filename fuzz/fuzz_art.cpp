// lairs-art import on a fuzzed PNG. The harness mends every chunk's CRC first, so that the
// fuzzer's changes reach the decoder rather than stopping at the checksum. The tool must end
// with 0 or 1, within the fuzzer's memory bounds, and what it writes must be a row of pictures
// in the digit format.
#include <cstdio>
#include <sstream>
#include <string>

#include "art/art.h"
#include "harness.h"
#include "platform/backends/headless_backend.h"
#include "platform/files/files.h"

namespace {
uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Every whole chunk after the signature gets the CRC of its type and data.
void MendChunkCrcs(std::string& png) {
    auto* b = reinterpret_cast<uint8_t*>(png.data());
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        uint32_t length = Be32(b + pos);
        if (length > png.size() - pos - 12) break;
        uint32_t crc = Crc32(b + pos + 4, length + 4);
        uint8_t* at = b + pos + 8 + length;
        at[0] = static_cast<uint8_t>(crc >> 24);
        at[1] = static_cast<uint8_t>(crc >> 16);
        at[2] = static_cast<uint8_t>(crc >> 8);
        at[3] = static_cast<uint8_t>(crc);
        pos += 12 + length;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::PrepareScratchGame(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string png(reinterpret_cast<const char*>(data), size);
    MendChunkCrcs(png);
    fuzz::InScratchGame inside;
    fuzz::WriteFile("in.png", png);
    std::remove("out.txt");
    std::ostringstream out, err;
    int code = RunArt({"import", "in.png", "out.txt"}, out, err);
    if (code != 0 && code != 1) fuzz::Fail("exit code %d: %s", code, err.str().c_str());
    FILE* f = std::fopen("out.txt", "rb");
    if (code == 1) {
        if (f) fuzz::Fail("a refused image left a file: %s", err.str().c_str());
        if (err.str().empty()) fuzz::Fail("refused without a word");
        return 0;
    }
    if (!f) fuzz::Fail("done, yet nothing written");
    std::string digits;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) digits.append(chunk, n);
    std::fclose(f);
    // Lines of 20 digits 0..9, each ended by CR LF, 20 to a picture.
    if (digits.empty() || digits.size() % (22 * 20) != 0)
        fuzz::Fail("%zu bytes are no whole pictures", digits.size());
    for (size_t i = 0; i < digits.size(); ++i) {
        char c = digits[i];
        bool ok = i % 22 < 20 ? c >= '0' && c <= '9' : c == (i % 22 == 20 ? '\r' : '\n');
        if (!ok) fuzz::Fail("byte %zu of the digits is %d", i, c);
    }
    return 0;
}
