// lairs on a web page: the game in the embedded game folder, shown on the page's canvas.
// Every game is recorded as a tape, into /recorded.tape of the page's file system as it goes
// (the page's Record button downloads it); when the page puts a tape at /watch.tape before the
// start, that tape plays instead and the page's keys are the watcher's. A tape at
// /catch-up.tape is played first and the game then goes on live, recorded whole: at full speed,
// unseen, or, with /catch-up.watched beside it, shown at the clock's speed until the page takes
// the game over (lairs_take_over) or the tape runs out.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "key_screen.h"
#include "platform/backend.h"
#include "platform/backends/catch_up_backend.h"
#include "platform/backends/headless_backend.h"
#include "platform/backends/recording_backend.h"
#include "platform/backends/watch_backend.h"
#include "platform/backends/web_backend.h"
#include "platform/files/files.h"
#include "shell/stage.h"
#include "shell/startup.h"
#include "tape_run.h"

// The page's side (web/game.js): Module.lairsRecord. How the tape's run ended ("tape",
// "exit", "blocked", "limit"), the game's exit code when it ended (else -1), and the frames
// played.
EM_JS(void, PageWatchEnded, (const char* end, int code, double frames), {
    if (Module.lairsRecord) Module.lairsRecord.watchEnded(UTF8ToString(end), code, frames);
});

// The tape played first has run out (or was taken over) at that frame: the page has the game.
EM_JS(void, PageCaughtUp, (double frames), {
    if (Module.lairsRecord && Module.lairsRecord.caughtUp) Module.lairsRecord.caughtUp(frames);
});

namespace {
WebBackend backend;
std::optional<CatchUpBackend> catchUp;
std::optional<RecordingBackend> recorder;
// How the program ended, once it has.
std::optional<int> endedWith;

// A file the page reads when it wants: a write that fails is told on the console, once a file.
void WriteFile(const char* path, const std::string& text, bool append) {
    static std::string told;
    std::string why;
    if (append ? AppendToFile(path, text, why) : WriteWholeFile(path, text, why)) return;
    if (told == path) return;
    told = path;
    std::string message = std::string("lairs: cannot write ") + path + ": " + why + "\n";
    backend.Write(message.data(), message.size());
}

void Dump(const char* path, RunEnd end, std::optional<int> code, int64_t frames, int64_t ms) {
    RunResult run;
    run.End = end;
    run.ExitCode = code;
    WriteFile(path, StateDump(&run, frames, ms), false);
}

[[noreturn]] void Watch(const std::string& text) {
    static Tape tape;
    std::string error;
    if (!ParseTape(text, tape, error)) {
        std::string message = "lairs: the tape to watch: " + error + "\n";
        backend.Write(message.data(), message.size());
        backend.End(2);
    }
    // Told on the browser's console; the tape plays on.
    for (const std::string& warning :
         {CutLineWarning(tape), LevelsWarning(tape, "Chars/levels.txt")})
        if (!warning.empty())
            std::fprintf(stderr, "lairs: warning: the tape to watch: %s\n", warning.c_str());
    static WatchBackend* self = nullptr;
    static WatchBackend watch(backend, tape, DefaultMaxFrames, [](const HeadlessStop& stop) -> int {
        bool exit = stop.End == RunEnd::Exit;
        if (exit) endedWith = stop.ExitCode;
        Dump("/watch-end.json", stop.End, exit ? std::optional<int>(stop.ExitCode) : std::nullopt,
             self->Frames(), self->ClockMs());
        PageWatchEnded(RunEndName(stop.End), exit ? stop.ExitCode : -1,
                       static_cast<double>(self->Frames()));
        // The last screen stays; the page leaves the tape when the watcher says so.
        backend.WaitForever();
    });
    self = &watch;
    SetBackend(&watch);
    watch.Start();
    RunProgram();
    backend.End(0);
}
} // namespace

extern "C" {
// Writes /download.tape: the tape so far and the steps that bring a replay to this moment.
EMSCRIPTEN_KEEPALIVE void lairs_save_tape() {
    std::string text, why;
    ReadWholeFile("/recorded.tape", text, why);
    WriteFile("/download.tape", text + (recorder ? recorder->PendingSteps() : ""), false);
}

// What the page says beside the picture (shell/stage.h): where the program is, the intro's time
// left, the level's name, the countdown, how the game ended. The text stays until the next call.
// The tape played first runs out now, at the frame the game is at: the keys typed from here on
// are the player's. 1 when a tape was being played.
EMSCRIPTEN_KEEPALIVE int lairs_take_over() {
    if (!catchUp || catchUp->CaughtUp()) return 0;
    catchUp->HandOver();
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* lairs_stage() {
    static std::string text;
    // The delays after the one running, and what is left of it: while the page sleeps through
    // them the game still counts the first, whose end has passed.
    double intro = 0;
    if (int left = IntroDelaysLeft(); left > 0)
        intro = std::max(0.0, static_cast<double>(left - 1) * IntroDelayMs + backend.DelayEndsIn());
    text = StageJson(static_cast<int64_t>(std::ceil(intro)), endedWith);
    return text.c_str();
}
}

int main() {
    backend.ScreenOfKeys = ScreenTakingKeys;
    // The page puts the tape to watch there; no file, no tape.
    std::string watched, why;
    if (ReadWholeFile("/watch.tape", watched, why)) Watch(watched);
    WriteFile("/recorded.tape", "", false);
    static Tape first;
    std::string firstText;
    if (ReadWholeFile("/catch-up.tape", firstText, why)) {
        std::string error;
        if (!ParseTape(firstText, first, error)) {
            std::string message = "lairs: the tape to play first: " + error + "\n";
            backend.Write(message.data(), message.size());
            backend.End(2);
        }
        catchUp.emplace(backend, first);
        catchUp->Watched = ReadWholeFile("/catch-up.watched", firstText, why);
        catchUp->OnCaughtUp = [] { PageCaughtUp(static_cast<double>(recorder->Frames())); };
    }
    recorder.emplace(
        catchUp ? static_cast<Backend&>(*catchUp) : backend,
        [](std::string_view lines) { WriteFile("/recorded.tape", std::string(lines), true); });
    recorder->Comment(RecordingHeading(" on a web page"));
    recorder->Comment("Play it back in the game's folder: lairs-replay TAPE --dump FILE, or "
                      "lairs --watch TAPE");
    // At the end the tape is whole, and /end.json holds the state as lairs-replay's dump does.
    recorder->OnEnd = [](int code) {
        endedWith = code;
        Dump("/end.json", RunEnd::Exit, code, recorder->Frames(), recorder->ClockMs());
    };
    SetBackend(&*recorder);
    if (catchUp) catchUp->Start();
    RunProgram();
}
