// PNG files of palette pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes width x height palette indices as an 8-bit palette PNG with the given colours
// (0xRRGGBB) as entries 0..n-1. False when the file cannot be written.
bool WritePalettePng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const uint32_t* colours, int colourCount);

// A picture read from a PNG: RGB for every pixel, whatever the file's format.
struct RgbImage {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels; // 0xRRGGBB, row by row
};
// False with a message when the file cannot be read as a PNG.
bool ReadPngRgb(const std::string& path, RgbImage& image, std::string& error);
