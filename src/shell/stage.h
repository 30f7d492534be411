// Where the program is: for what a page may say beside the picture (the level's intro, its
// time, the end). The game's rules never read it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

enum class Stage {
    Title,      // the title screen and its menu
    Intro,      // a level's name on the black screen, for IntroDelays delays of IntroDelayMs
    IntroWaits, // the intro's time is over: it waits for a key
    Play,       // the level is played
    EndScreen,  // "GAME OVER": a key ends the program
};

constexpr int IntroDelays = 1000;
constexpr int IntroDelayMs = 200;

Stage CurrentStage();
// In a level's intro: its delays not yet ended, the one running counted; 0 elsewhere.
int IntroDelaysLeft();
// The stage's name as the page reads it: "title", "intro", "intro-waits", "play", "end-screen".
const char* StageName(Stage stage);

// For the shell: the program is there now (delaysLeft for the intro).
void EnterStage(Stage stage, int delaysLeft = 0);

// What a page says beside the picture, as JSON, its fields named as the state dump names them
// where the dump has them: {"Stage": "intro", "IntroMsLeft": 199800, "LevelName": "...",
// "Minutes": 4, "Seconds": 59, "GameComplete": 0, "ExitCode": null}. introMsLeft is the time
// left of the intro on the game's clock (the backend's to know: how much of the delay running
// is left); exitCode, once the program has ended.
std::string StageJson(int64_t introMsLeft, std::optional<int> exitCode);
