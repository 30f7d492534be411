/*
 * Takes a run from the title picture to the end of the process. RunProgram reads one menu key, and
 * both answers end in ShowEndScreen, which leaves through EndProgram. Since the state is global, a
 * second run in the same process needs ResetRun first.
 */
#include "shell/startup.h"

#include "data/game_state.h"
#include "data/pictures.h"
#include "platform/files/textfile.h"
#include "platform/keys/keyboard.h"
#include "platform/keys/keyboard_feed.h"
#include "platform/program.h"
#include "platform/screen/screen.h"
#include "shell/level_sequence.h"
#include "shell/stage.h"

#include "platform/files/files.h"
#include "platform/screen/surface.h"

void ResetRun() {
    // LevelFile is a member of Game, so files are closed before ResetGameState touches it.
    CloseAllTextFiles();
    ResetGameState();
    ResetKeyboard();
    ResetScreen();
    EnterStage(Stage::Title);
}

void RunProgram() {
    OpenScreen();
    ShowTitlePicture();
    SetColour(2);
    // The frame's right edge covers the fifth picture's 19th column; its 20th stays outside.
    Rectangle(200, 100, 438, 145);
    TextAt(300, 200, "Select:");
    TextAt(280, 260, "1.Start game");
    TextAt(280, 270, "2.Exit");
    Game.FrameKey = ReadKey();
    // Every key but '2' starts the game, not just '1'. '2' skips loading and levels yet still
    // passes through the end screen.
    if (Game.FrameKey != '2') {
        LoadSpriteBanks();
        PlayLevelSequence();
    }
    ShowEndScreen();
}

void ShowEndScreen() {
    EnterStage(Stage::EndScreen);
    ClearScreen();
    SetTextStyle(TextFont::Gothic, 0, 8);
    TextAt(70, 180, "GAME OVER");
    if (Game.GameComplete == 1) {
        SetTextStyle(TextFont::Triplex, 0, 1);
        SetColour(4);
        TextAt(180, 300, "(This game has been complete!)");
    }
    WaitForKey();
    EndProgram(0);
}

std::string GameFileAt(const std::string& path) {
    std::string files[] = {
        std::string("Chars/") + TitleFile.Name,
        std::string("Chars/") + TileFile.Name,
        std::string("Chars/") + SpriteFile.Name,
        "Chars/levels.txt",
        StrokedFontFile(TextFont::Gothic),
        StrokedFontFile(TextFont::Triplex),
        // Not read, but shipped with the fonts: their licence.
        "HERSHEY-FONTS-NOTICE.txt",
    };
    // Each name is tried as written and as TextFilePath maps it, so a replacement levels file
    // matches too; the result is the game's own name, not path.
    for (const std::string& name : files)
        if (SameFile(name, path) || SameFile(TextFilePath(name.c_str()), path)) return name;
    return "";
}
