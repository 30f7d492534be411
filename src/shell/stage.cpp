/*
 * Holds the one process-wide record of where the program is. EnterStage overwrites the stage and
 * its delay count together as the shell moves on, and StageJson joins them with the live fields of
 * Game for the page to read.
 */
#include "shell/stage.h"

#include "data/game_state.h"
#include "platform/files/json.h"

namespace {
Stage current = Stage::Title;
int delaysLeft = 0;
} // namespace

Stage CurrentStage() {
    return current;
}

int IntroDelaysLeft() {
    // A count passed along with any other stage is kept but not shown.
    return current == Stage::Intro ? delaysLeft : 0;
}

const char* StageName(Stage stage) {
    switch (stage) {
    case Stage::Title:
        return "title";
    case Stage::Intro:
        return "intro";
    case Stage::IntroWaits:
        return "intro-waits";
    case Stage::Play:
        return "play";
    case Stage::EndScreen:
        return "end-screen";
    }
    return "title";
}

void EnterStage(Stage stage, int left) {
    current = stage;
    // Callers that give no count put 0 here, so nothing of an old intro lingers.
    delaysLeft = left;
}

std::string StageJson(int64_t introMsLeft, std::optional<int> exitCode) {
    const GameState& g = Game;
    std::string out = "{\"Stage\": ";
    AppendJsonText(out, StageName(current));
    // Outside the intro the caller's figure is dropped for 0.
    out += ", \"IntroMsLeft\": " + std::to_string(current == Stage::Intro ? introMsLeft : 0);
    out += ", \"LevelName\": ";
    AppendJsonText(out, std::string_view(g.LevelName.Chars, g.LevelName.Length));
    out += ", \"Minutes\": " + std::to_string(g.Minutes);
    out += ", \"Seconds\": " + std::to_string(g.Seconds);
    out += ", \"GameComplete\": " + std::to_string(g.GameComplete);
    out += ", \"ExitCode\": " + (exitCode ? std::to_string(*exitCode) : std::string("null"));
    out += "}";
    return out;
}
