/*
 * Writes palette pictures as PNG files and reads PNG files back as packed RGB, both through
 * libpng. An error inside libpng jumps back to the setjmp test, so each function has a single
 * branch there that frees the structs, closes the file and returns false.
 */
#include "platform/png.h"

#include <cstdio>
#include <png.h>

bool WritePalettePng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const uint32_t* colours, int colourCount) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // setjmp gives 0 when first reached and non-zero when a later libpng call fails. The null
    // tests stand before it because the jump buffer lives inside the png struct.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < colourCount && i < 256; ++i) {
        // The casts keep the low byte: 0x123456 gives 0x12, 0x34 and 0x56.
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
    // Closing flushes what is still buffered, so a full disk may show only here.
    return std::fclose(f) == 0;
}

bool ReadPngRgb(const std::string& path, RgbImage& image, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> rows;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        error = path + " is not a readable PNG";
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // Together these turn palette, grey, 16-bit and alpha pictures into three bytes a pixel, which
    // the 3 * x below relies on. They must be set before png_read_update_info, and the row size
    // asked for after it.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    int w = static_cast<int>(png_get_image_width(png, info));
    int h = static_cast<int>(png_get_image_height(png, info));
    size_t rowBytes = png_get_rowbytes(png, info);
    rows.resize(rowBytes * static_cast<size_t>(h));
    std::vector<png_bytep> rowPointers(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rowPointers[static_cast<size_t>(y)] = rows.data() + rowBytes * y;
    png_read_image(png, rowPointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    // The caller's image is touched only once the whole file has been decoded, so a failed read
    // leaves it as it was.
    image.Width = w;
    image.Height = h;
    image.Pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const png_byte* p = rows.data() + rowBytes * y + 3 * x;
            // Bytes 0x12, 0x34, 0x56 become 0x123456.
            image.Pixels[static_cast<size_t>(y) * w + x] =
                (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    return true;
}
