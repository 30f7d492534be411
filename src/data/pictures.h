// Digit pictures: 20 lines of 20 digits, one digit per pixel naming a colour.
#pragma once
#include <cstdint>

// A picture file of Chars/: Pictures pictures of 20 lines each.
struct PictureFileInfo {
    const char* Name;
    int Pictures;
};
// The picture files in the order the game reads them, every one before the first level: the
// title (ShowTitlePicture), the map tiles and the actor sprites (LoadSpriteBanks). The line
// buffer they share carries what each leaves into the next and on into the levels.
inline constexpr PictureFileInfo PictureFiles[] = {
    {"OUT_TEXT.txt", 5},
    {"picture.txt", 6},
    {"actor.txt", 12},
};
inline constexpr const PictureFileInfo &TitleFile = PictureFiles[0], &TileFile = PictureFiles[1],
                                       &SpriteFile = PictureFiles[2];

// '0'..'9' give 0..9; every other character gives 0.
uint8_t DigitColour(char c);
// Draws the five title pictures straight from Chars/OUT_TEXT.txt, pixels two apart.
void ShowTitlePicture();
// Fills the map tiles 1..6 from Chars/picture.txt and the actor sprites 1..12 from
// Chars/actor.txt; every pixel passes through VacatedPicture on its way.
void LoadSpriteBanks();
