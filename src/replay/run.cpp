/*
 * Plays a tape through the whole program on a headless backend and gathers how the run went.
 * RunTape resets the state, installs the backend and starts the program, which is left by a
 * HeadlessStop caught here; the result is then read from the backend and the keyboard. Dump and
 * screenshot steps write their files during the run, through a callback.
 */
#include "replay/run.h"

#include <cstdio>

#include "data/game_state.h"
#include "platform/files.h"
#include "platform/keyboard_feed.h"
#include "platform/png.h"
#include "platform/screen.h"
#include "shell/startup.h"

bool WriteScreenPng(const std::string& path) {
    return WritePalettePng(path, ScreenSurface().Pixels.data(), ScreenWidth, ScreenHeight,
                           Palette.data(), 16);
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::string why;
    return WriteWholeFile(path.c_str(), text, why);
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

RunResult RunTape(const Tape& tape, int64_t maxFrames, bool screenAvailable) {
    ResetRun();
    RunResult result;
    // The callback needs the backend it is handed to, so it goes through this pointer, filled in
    // once the backend exists.
    HeadlessBackend* self = nullptr;
    HeadlessBackend backend(tape, maxFrames, [&](StepKind kind, const std::string& file) {
        // WriteScreenPng gives no reason for a failure, so a failed screenshot is reported with
        // this text.
        std::string why = "cannot be written";
        bool ok = kind == StepKind::Dump
                      ? WriteWholeFile(file.c_str(),
                                       StateDump(nullptr, self->Frames(), self->ClockMs()), why)
                      : WriteScreenPng(file);
        if (!ok) result.OutputError = file + ": " + why;
        return ok;
    });
    self = &backend;
    backend.ScreenAvailable = screenAvailable;
    SetBackend(&backend);
    try {
        backend.Start();
        RunProgram();
    } catch (const HeadlessStop& stop) {
        result.End = stop.End;
        if (stop.End == RunEnd::Exit) result.ExitCode = stop.ExitCode;
    }
    // The files the run left open are closed; the rest of its state stays for the result.
    CloseAllTextFiles();
    // The backend is a local, so the platform must not keep its pointer after the return.
    SetBackend(nullptr);
    result.Frames = backend.Frames();
    result.ClockMs = backend.ClockMs();
    result.KeysWaiting = KeysWaiting();
    if (const TapeStep* step = backend.CurrentStep()) {
        result.StepLine = step->Line;
        result.Step = step->Kind;
    }
    return result;
}
