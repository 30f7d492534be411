#include "shell/level_sequence.h"

#include <cstring>

#include "data/game_state.h"
#include "data/level_loader.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/time/clock.h"
#include "play/countdown.h"
#include "play/frame_loop.h"
#include "shell/stage.h"

void PlayLevelSequence() {
    OpenTextFile(Game.LevelFile, "Chars/levels.txt", {0x0B2E, 0x0035});
    while (StartNextLevel()) {
        if (PlayLoop() == FrameEnd::EndScreen) return;
    }
}

bool StartNextLevel() {
    // A file that runs out where a name is due ends the game as "End." does.
    bool ranOut = ContentEnded(Game.LevelFile);
    ReadLine(Game.LevelFile, Game.LevelName, {0x0B2E, 0x0092});
    if (ranOut || IsLevelTerminator(Game.LevelName)) {
        Game.GameComplete = 1;
        return false;
    }
    LoadLevelMap();
    ClearScreen();
    TextAt(10, 240, {Game.LevelName.Chars, Game.LevelName.Length});
    // The level intro: 1000 delays of 200 ms, 200 seconds in all. Keys typed meanwhile wait.
    for (int i = 0; i < IntroDelays; ++i) {
        EnterStage(Stage::Intro, IntroDelays - i);
        // Nothing is drawn between them: the platform may sleep through the rest.
        ForeseeQuietDelays(IntroDelays - 1 - i);
        Delay(IntroDelayMs);
    }
    EnterStage(Stage::IntroWaits);
    WaitForKey();
    EnterStage(Stage::Play);
    Game.Facing = 0;
    Game.Minutes = CountdownMinutes;
    Game.Seconds = CountdownSeconds;
    Game.FrameCount = 0;
    Game.Running = 1;
    Game.ZombiesOut = 0;
    return true;
}
