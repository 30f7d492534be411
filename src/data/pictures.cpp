/*
 * Turns text files of digits into pixels, each line read through the shared Game.LineBuffer. The
 * title goes straight to the screen, while tiles and sprites are stored in the banks of Game for
 * later drawing. Each path passes its characters through DigitColour.
 */
#include "data/pictures.h"

#include <string>

#include "data/game_state.h"
#include "platform/screen/screen.h"

namespace {
std::string InChars(const PictureFileInfo& info) {
    return std::string("Chars/") + info.Name;
}
} // namespace

uint8_t DigitColour(char c) {
    return c >= '0' && c <= '9' ? static_cast<uint8_t>(c - '0') : 0;
}

void ShowTitlePicture() {
    // The title file is never closed; it stays open until the program ends.
    static TextFile titleFile;
    OpenTextFile(titleFile, InChars(TitleFile).c_str(), {0x0C1F, 0x0024});
    for (int k = 1; k <= TitleFile.Pictures; ++k) {
        // Picture 3 has x = 300, so its pixels run from 302 to 340 across and 102 to 140 down.
        int x = 200 + 50 * (k - 1), y = 100;
        for (int j = 1; j <= 20; ++j) {
            ReadLine(titleFile, Game.LineBuffer, {0x0C1F, 0x0061});
            for (int i = 1; i <= 20; ++i)
                PutPixel(x + 2 * i, y + 2 * j, DigitColour(Game.LineBuffer.Chars[i - 1]));
        }
    }
}

static void LoadBank(const PictureFileInfo& info, DigitPicture* bank, uint16_t segment) {
    TextFile file;
    OpenTextFile(file, InChars(info).c_str(), {segment, 0x0012});
    // Pictures count from 1, so the bank needs one entry more than the file has pictures, and
    // entry 0 is left alone.
    for (int k = 1; k <= info.Pictures; ++k)
        for (int j = 1; j <= 20; ++j) {
            ReadLine(file, Game.LineBuffer, {segment, 0x004E});
            for (int i = 1; i <= 20; ++i) {
                Game.VacatedPicture = DigitColour(Game.LineBuffer.Chars[i - 1]);
                bank[k].At(i, j) = Game.VacatedPicture;
            }
        }
    CloseTextFile(file, {segment, 0x00B3});
    // Comes after the last pixel: a drawn form prepared earlier is made again only when this count
    // changes.
    NotePicturesWritten();
}

void LoadSpriteBanks() {
    LoadBank(TileFile, Game.PictureBank, 0x0C3A);
    LoadBank(SpriteFile, Game.ActorBank, 0x0C4D);
}
