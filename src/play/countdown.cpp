#include "play/countdown.h"

#include <charconv>
#include <string_view>

#include "data/game_state.h"
#include "display/cells.h"
#include "platform/program.h"
#include "platform/screen/screen.h"

FrameEnd AdvanceCountdown() {
    if (Game.Running == 1) ++Game.FrameCount;
    if (Game.FrameCount >= FramesPerSecond) {
        // A second has passed: the clock area goes black, to be written anew.
        SetFill(SolidFill, 0);
        Bar(1, 479, 50, 469);
        Game.FrameCount = 0;
        --Game.Seconds;
        if (Game.Seconds < 0) {
            Game.Seconds = 59;
            --Game.Minutes;
            if (Game.Minutes < 0) {
                ReleaseZombies();
                Game.Running = 0;
                Game.Seconds = 0;
                Game.Minutes = 0;
                Game.FrameCount = 0;
                return FrameEnd::PageRedraw;
            }
        }
    }
    DrawClock();
    return FrameEnd::Continue;
}

int FramesBeforeNextSecond() {
    // Every frame draws the clock's text over itself; the bar goes black only for a second.
    if (Game.FrameCount >= FramesPerSecond) return 0;
    if (Game.Running != 1) return QuietForever;
    return FramesPerSecond - 1 - Game.FrameCount;
}

void ReleaseZombies() {
    for (int k = 1; k <= Game.ZombieCount; ++k) {
        ZombieEntry& z = Zombie(k);
        // Entries always hold a lair inside the map; a cell outside it is never written.
        if (InMap(z.Col, z.Row)) Cell(z.Col, z.Row) = OpenLair;
        z.Sprite = 7;
        DrawZombie(k, z.Sprite);
        int lairCol = z.Col, lairRow = z.Row;
        bool found = false;
        for (int dr = -1; dr <= 1 && !found; ++dr)
            for (int dc = -1; dc <= 1 && !found; ++dc)
                if (CellOrOutside(lairCol + dc, lairRow + dr) == Empty) {
                    z.Col = static_cast<int8_t>(lairCol + dc);
                    z.Row = static_cast<int8_t>(lairRow + dr);
                    found = true;
                }
        z.PrevCol = z.Col;
        z.PrevRow = z.Row;
        Game.ZombiesOut = 1;
    }
}

void DrawClock() {
    // Minutes, a colon and the seconds, a 0 before seconds below 10 (drawn every frame: made
    // without the heap).
    char text[16];
    char* end = std::to_chars(text, text + 6, Game.Minutes).ptr;
    *end++ = ':';
    if (Game.Seconds < 10) *end++ = '0';
    end = std::to_chars(end, text + sizeof text, Game.Seconds).ptr;
    TextAt(1, 469, std::string_view(text, static_cast<size_t>(end - text)));
}
