#include "data/pictures.h"

#include "data/game_state.h"
#include "platform/screen.h"

uint8_t DigitColour(char c) {
    return c >= '0' && c <= '9' ? static_cast<uint8_t>(c - '0') : 0;
}

void ShowTitlePicture() {
    // The title file is never closed; it stays open until the program ends.
    static TextFile titleFile;
    OpenTextFile(titleFile, "Chars/OUT_TEXT.txt", {0x0C1F, 0x0024});
    for (int k = 1; k <= 5; ++k) {
        int x = 200 + 50 * (k - 1), y = 100;
        for (int j = 1; j <= 20; ++j) {
            ReadLine(titleFile, Game.LineBuffer, {0x0C1F, 0x0061});
            for (int i = 1; i <= 20; ++i)
                PutPixel(x + 2 * i, y + 2 * j, DigitColour(Game.LineBuffer.Chars[i - 1]));
        }
    }
}

static void LoadBank(const char* path, DigitPicture* bank, int first, int count, uint16_t segment) {
    TextFile file;
    OpenTextFile(file, path, {segment, 0x0012});
    for (int k = first; k < first + count; ++k)
        for (int j = 1; j <= 20; ++j) {
            ReadLine(file, Game.LineBuffer, {segment, 0x004E});
            for (int i = 1; i <= 20; ++i) {
                Game.VacatedPicture = DigitColour(Game.LineBuffer.Chars[i - 1]);
                bank[k].At(i, j) = Game.VacatedPicture;
            }
        }
    CloseTextFile(file, {segment, 0x00B3});
}

void LoadSpriteBanks() {
    LoadBank("Chars/picture.txt", Game.PictureBank, 1, 6, 0x0C3A);
    LoadBank("Chars/actor.txt", Game.ActorBank, 1, 12, 0x0C4D);
}
