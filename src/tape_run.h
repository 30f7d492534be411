// A whole game run headless from a tape, as lairs-replay runs it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backends/headless_backend.h"

struct RunResult {
    RunEnd End = RunEnd::Tape;
    std::optional<int> ExitCode; // when End is Exit
    int64_t Frames = 0;
    int64_t ClockMs = 0;
    std::string KeysWaiting;
    std::string OutputError; // the file that could not be written, and why
    // The tape step in hand when the run stopped (its line and kind); StepLine is 0 when the
    // tape was done.
    int StepLine = 0;
    StepKind Step = StepKind::Type;
};

constexpr int64_t DefaultMaxFrames = 10'000'000;

// What a run that stopped at its limit of maxFrames says, with the step in hand then (its line,
// 0 once the tape is done, and its kind): "the run reached its limit of N frames at tape line
// L (wait)" and, for a wait, why.
std::string LimitMessage(int64_t maxFrames, int stepLine, StepKind step);

// What writes a dump or a screen step's file: the file as the step names it, its whole bytes;
// false with why.
using TapeFileWriter =
    std::function<bool(const std::string& file, std::string_view bytes, std::string& why)>;
// Writes each file whole below the folder open as folder, following no link on the way
// (WholeFile::ClaimBelow), whatever has come into the folder since the tape was checked.
TapeFileWriter WriterBelow(int folder);

// Runs the game from a zero state in the working directory. Dump and screen steps write their
// files through write; without one, at their paths (WriteWholeFile).
#if defined(__cpp_exceptions)
RunResult RunTape(const Tape& tape, int64_t maxFrames = DefaultMaxFrames,
                  bool screenAvailable = true, TapeFileWriter write = nullptr);
#else
// Without exceptions a run cannot come back out of the game once it stops: what it gave goes
// to done, inside the game's calls, and done must end the program.
[[noreturn]] void RunTapeThen(const Tape& tape, int64_t maxFrames,
                              const std::function<void(const RunResult&)>& done,
                              TapeFileWriter write = nullptr);
#endif

// The state dump: one JSON object with the run's fields and the game state's.
// run is null for a dump taken by a tape step (End and ExitCode null then).
std::string StateDump(const RunResult* run, int64_t frames, int64_t clockMs);
// The screen as an 8-bit palette PNG.
bool WriteScreenPng(const std::string& path, std::string* why = nullptr);
// The same PNG's bytes.
std::string ScreenPng();
