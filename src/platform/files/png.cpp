#include "platform/files/png.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>

#include "platform/files/files.h"

namespace {
void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void FlushNothing(png_structp) {}

// The PNG's bytes into out, which is the caller's: libpng leaves through longjmp from any call
// below, and nothing of this frame that changes after setjmp may be relied on then.
bool EncodeInto(std::string& out, const uint8_t* pixels, int width, int height,
                const uint32_t* colours, int colourCount) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendBytes, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < colourCount && i < 256; ++i) {
        palette[i].red = static_cast<png_byte>(colours[i] >> 16);
        palette[i].green = static_cast<png_byte>(colours[i] >> 8);
        palette[i].blue = static_cast<png_byte>(colours[i]);
    }
    png_set_PLTE(png, info, palette, colourCount);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool EncodePalettePng(std::string& out, const uint8_t* pixels, int width, int height,
                      const uint32_t* colours, int colourCount) {
    out.clear();
    return EncodeInto(out, pixels, width, height, colours, colourCount);
}

bool WritePalettePng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const uint32_t* colours, int colourCount, std::string* why) {
    // Made whole first, then written as every whole file is: a FIFO that no one reads is
    // refused at once, and every write is checked.
    std::string bytes, reason;
    if (!EncodePalettePng(bytes, pixels, width, height, colours, colourCount))
        reason = "the picture cannot be made into a PNG";
    else if (WriteWholeFile(path.c_str(), bytes, reason))
        return true;
    if (why) *why = reason;
    return false;
}

namespace {
// Everything the decoder holds, as plain data: libpng leaves through longjmp from any call
// below, which would skip the destructor of any C++ object alive in between. What is held
// here is freed by the caller, whichever way the decoder ended.
struct PngRead {
    FILE* File = nullptr;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    png_bytep Pixels = nullptr;       // Height rows of RowBytes, from malloc
    png_bytepp RowPointers = nullptr; // from malloc
    png_uint_32 Width = 0, Height = 0;
    size_t RowBytes = 0;
    char Why[200] = {}; // libpng's last error, for the message
};

// The most memory libpng may take for one chunk it keeps. The pictures need only the header,
// the palette and the image data, which is read in pieces; a chunk's length in a file is a
// claim, and a claim of gigabytes must not be allocated on trust.
constexpr png_alloc_size_t MaxChunkBytes = 1 << 20;

// libpng's errors end up in the caller's message, not on the console; its warnings (a
// damaged chunk of text it skips) are of no use to a reader of pictures.
void KeepError(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(r->Why, sizeof r->Why, "%s", message);
    png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

enum class Decoded { Done, NotPng, SizeRefused, NoMemory };

Decoded Decode(PngRead* r, PngSizeCheck acceptSize, std::string* why) {
    r->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, KeepError, IgnoreWarning);
    if (!r->Png) return Decoded::NoMemory;
    r->Info = png_create_info_struct(r->Png);
    if (!r->Info) return Decoded::NoMemory;
    if (setjmp(png_jmpbuf(r->Png))) return Decoded::NotPng;
    // Every ancillary chunk (text, colour profiles, times) is skipped unread: none changes
    // the pixels as they are read here, and skipping allocates nothing whatever length a
    // chunk claims. What is kept is held to MaxChunkBytes.
    png_set_keep_unknown_chunks(r->Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(r->Png, MaxChunkBytes);
    png_set_chunk_cache_max(r->Png, 100);
    png_init_io(r->Png, r->File);
    png_read_info(r->Png, r->Info);
    r->Width = png_get_image_width(r->Png, r->Info);
    r->Height = png_get_image_height(r->Png, r->Info);
    // The size is settled before a byte is allocated for it. The check runs between libpng's
    // calls, so its own objects are gone again before any jump.
    if (acceptSize ? !acceptSize(r->Width, r->Height, *why)
                   : uint64_t{r->Width} * r->Height > MaxPngPixels) {
        if (!acceptSize) *why = "the image is too large";
        return Decoded::SizeRefused;
    }
    png_set_expand(r->Png);
    png_set_strip_16(r->Png);
    png_set_strip_alpha(r->Png);
    png_set_gray_to_rgb(r->Png);
    png_set_interlace_handling(r->Png);
    png_read_update_info(r->Png, r->Info);
    r->RowBytes = png_get_rowbytes(r->Png, r->Info);
    if (r->RowBytes < 3 * size_t{r->Width}) return Decoded::NotPng;
    r->Pixels = static_cast<png_bytep>(std::malloc(r->RowBytes * r->Height + 1));
    r->RowPointers = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * r->Height + 1));
    if (!r->Pixels || !r->RowPointers) return Decoded::NoMemory;
    for (png_uint_32 y = 0; y < r->Height; ++y) r->RowPointers[y] = r->Pixels + r->RowBytes * y;
    png_read_image(r->Png, r->RowPointers);
    png_read_end(r->Png, nullptr);
    return Decoded::Done;
}
} // namespace

bool ReadPngRgb(const std::string& path, RgbImage& image, std::string& error,
                PngSizeCheck acceptSize) {
    OpenResult opened = OpenRegularFile(path.c_str());
    if (opened.Problem != OpenProblem::None) {
        error = "cannot open " + path + ": " + OpenProblemText(opened);
        return false;
    }
    PngRead r;
    r.File = opened.File;
    std::string why;
    Decoded result = Decode(&r, acceptSize, &why);
    if (result == Decoded::Done) {
        image.Width = static_cast<int>(r.Width);
        image.Height = static_cast<int>(r.Height);
        image.Pixels.resize(size_t{r.Width} * r.Height);
        for (png_uint_32 y = 0; y < r.Height; ++y)
            for (png_uint_32 x = 0; x < r.Width; ++x) {
                const png_byte* p = r.Pixels + r.RowBytes * y + 3 * x;
                image.Pixels[size_t{y} * r.Width + x] =
                    (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            }
    }
    png_destroy_read_struct(&r.Png, &r.Info, nullptr);
    std::free(r.Pixels);
    std::free(r.RowPointers);
    std::fclose(r.File);
    switch (result) {
    case Decoded::Done:
        return true;
    case Decoded::SizeRefused:
        error = path + ": " + why;
        return false;
    case Decoded::NoMemory:
        error = "no memory to read " + path;
        return false;
    case Decoded::NotPng:
        break;
    }
    error = path + " is not a readable PNG";
    if (r.Why[0]) error += std::string(" (") + r.Why + ")";
    return false;
}
