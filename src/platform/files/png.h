// PNG files of palette pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes width x height palette indices as an 8-bit palette PNG with the given colours
// (0xRRGGBB) as entries 0..n-1. False when the file cannot be written, with why when asked.
bool WritePalettePng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const uint32_t* colours, int colourCount, std::string* why = nullptr);
// The same PNG's bytes, into out (emptied first); false when the picture cannot be made one.
bool EncodePalettePng(std::string& out, const uint8_t* pixels, int width, int height,
                      const uint32_t* colours, int colourCount);

// A picture read from a PNG: RGB for every pixel, whatever the file's format.
struct RgbImage {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels; // 0xRRGGBB, row by row
};
// Whether a reader takes an image of that size; false with the reason in why.
using PngSizeCheck = bool (*)(uint32_t width, uint32_t height, std::string& why);
// The largest image read when the caller sets no bound of its own.
constexpr uint64_t MaxPngPixels = 1u << 26;
// False with a message when the file cannot be read as a PNG (or is no regular file). The size
// its header claims is put to acceptSize (or, without one, held to MaxPngPixels) before
// anything is allocated for the pixels; a size refused gives that reason as the message.
bool ReadPngRgb(const std::string& path, RgbImage& image, std::string& error,
                PngSizeCheck acceptSize = nullptr);
