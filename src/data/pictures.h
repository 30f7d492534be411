// Digit pictures: 20 lines of 20 digits, one digit per pixel naming a colour.
#pragma once
#include <cstdint>

// '0'..'9' give 0..9; every other character gives 0.
uint8_t DigitColour(char c);
// Draws the five title pictures straight from Chars/OUT_TEXT.txt, pixels two apart.
void ShowTitlePicture();
// Fills the map tiles 1..6 from Chars/picture.txt and the actor sprites 1..12 from
// Chars/actor.txt; every pixel passes through VacatedPicture on its way.
void LoadSpriteBanks();
