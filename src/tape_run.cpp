/*
 * Plays the whole game against a headless backend driven by a tape and gathers what came of it.
 * Each run clears the global state, builds a TapeRun that installs its backend, starts the tape
 * and enters RunProgram. A HeadlessStop brings the end back, as an exception where there are any
 * and through the backend's Finish callback otherwise, and Stopped turns it into the RunResult.
 * The backend and the game state are process-wide, so only one run can be in hand at a time.
 */
#include "tape_run.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "data/game_state.h"
#include "platform/files/files.h"
#include "platform/files/png.h"
#include "platform/keys/keyboard_feed.h"
#include "platform/screen/screen.h"
#include "shell/startup.h"

bool WriteScreenPng(const std::string& path, std::string* why) {
    return WritePalettePng(path, ScreenSurface().Pixels.data(), ScreenWidth, ScreenHeight,
                           Palette.data(), 16, why);
}

std::string ScreenPng() {
    std::string bytes;
    EncodePalettePng(bytes, ScreenSurface().Pixels.data(), ScreenWidth, ScreenHeight,
                     Palette.data(), 16);
    return bytes;
}

TapeFileWriter WriterBelow(int folder) {
    // Only the number of the folder is captured: the caller must keep it open for as long as the
    // writer is used.
    return [folder](const std::string& file, std::string_view bytes, std::string& why) {
        WholeFile out;
        return out.ClaimBelow(folder, file, why) && out.Write(bytes, why);
    };
}

std::string LimitMessage(int64_t maxFrames, int stepLine, StepKind step) {
    std::string text = "the run reached its limit of " + std::to_string(maxFrames) + " frames";
    if (stepLine == 0) return text;
    text += " at tape line " + std::to_string(stepLine) + " (" + StepWord(step) + ")";
    if (step == StepKind::Wait)
        text += ": play never waits for a key, so a wait during play lasts to the limit; let play "
                "run with frames N";
    return text;
}

namespace {
// A run in hand: the tape's backend set up as the screen and keyboard, its dump and screen
// steps writing their files, and what the run gave once it stopped.
struct TapeRun {
    RunResult Result;
    // Declared after Result, which its callback writes to. The callback holds this and SetBackend
    // holds the member's address, so a TapeRun must stay where it was built.
    HeadlessBackend Backend;
    TapeRun(const Tape& tape, int64_t maxFrames, bool screenAvailable, TapeFileWriter write)
        : Backend(tape, maxFrames, [this, write](StepKind kind, const std::string& file) {
              // Stands as the reason if the writer fails without giving its own.
              std::string why = "cannot be written";
              std::string bytes = kind == StepKind::Dump
                                      ? StateDump(nullptr, Backend.Frames(), Backend.ClockMs())
                                      : ScreenPng();
              bool ok = write ? write(file, bytes, why) : WriteWholeFile(file.c_str(), bytes, why);
              if (!ok) Result.OutputError = file + ": " + why;
              return ok;
          }) {
        Backend.ScreenAvailable = screenAvailable;
        SetBackend(&Backend);
    }
    // stop: how it stopped; null when the game came back by itself.
    RunResult& Stopped(const HeadlessStop* stop) {
        // Without a stop, End keeps its default, RunEnd::Tape; ExitCode is filled for an Exit
        // alone.
        if (stop) {
            Result.End = stop->End;
            if (stop->End == RunEnd::Exit) Result.ExitCode = stop->ExitCode;
        }
        // The files the run left open are closed; the rest of its state stays for the result.
        CloseAllTextFiles();
        // The backend dies with this TapeRun, so the global pointer to it is dropped first. The
        // object itself can still be asked for its figures below.
        SetBackend(nullptr);
        Result.Frames = Backend.Frames();
        Result.ClockMs = Backend.ClockMs();
        Result.KeysWaiting = KeysWaiting();
        if (const TapeStep* step = Backend.CurrentStep()) {
            Result.StepLine = step->Line;
            Result.Step = step->Kind;
        }
        return Result;
    }
};
} // namespace

#if defined(__cpp_exceptions)
RunResult RunTape(const Tape& tape, int64_t maxFrames, bool screenAvailable, TapeFileWriter write) {
    ResetRun();
    // Built outside the try block, so it outlives the unwinding and the handler can still read its
    // backend.
    TapeRun run(tape, maxFrames, screenAvailable, std::move(write));
    try {
        run.Backend.Start();
        RunProgram();
    } catch (const HeadlessStop& stop) {
        return run.Stopped(&stop);
    }
    return run.Stopped(nullptr);
}
#else
void RunTapeThen(const Tape& tape, int64_t maxFrames,
                 const std::function<void(const RunResult&)>& done, TapeFileWriter write) {
    ResetRun();
    TapeRun run(tape, maxFrames, true, std::move(write));
    // Capturing by reference works because Finish runs inside the calls below, while this frame is
    // still on the stack.
    run.Backend.Finish = [&](const HeadlessStop& stop) { done(run.Stopped(&stop)); };
    run.Backend.Start();
    RunProgram();
    done(run.Stopped(nullptr));
    // Keeps the promise of noreturn should done come back.
    std::abort();
}
#endif
