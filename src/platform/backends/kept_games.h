// The games the window keeps to resume (lairs --resume). Each game played in the window is
// kept as a tape in the user's state folder while it is played, a new file for every run,
// held by its writer's lock (LockForWriting in files.h) for as long as the game runs; a game played
// over a levels file of its own keeps a copy of that file's bytes beside its tape. A game that ends
// itself takes its tape away; a window closed or a game killed leaves it to be resumed. A tape
// that is resumed, or refused, is put aside in the folder's aside/, never written over.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/tape/tape.h"

// The folder: $XDG_STATE_HOME/lairs, else ~/.local/state/lairs (an XDG_STATE_HOME that is no
// absolute path counts as none). Empty when neither can be told (no HOME).
std::string KeptGamesFolder();
// A new kept game's file name: game-YYYYMMDD-HHMMSS-PID.tape, the time in UTC.
std::string NewKeptGameName();
// The comment of a kept tape that names the copy of its levels beside it, and the copy's name.
std::string KeptLevelsComment(const std::string& levelsName);
std::string KeptLevelsName(const std::string& tapeName);

struct KeptGame {
    std::string Path;   // the tape
    std::string Levels; // the copy of the levels it was played over; empty: Chars/levels.txt
    Tape Steps;
    // The game's time on the tape: frames (101 a second) and delay milliseconds.
    int64_t Frames = 0, Ms = 0;
};

struct KeptGamesLook {
    // The newest kept game that can be resumed.
    std::optional<KeptGame> Newest;
    // Newer ones that cannot be, each with why, in a few words.
    std::vector<std::pair<std::string, std::string>> Refused;
    // Newer ones in which no key was typed: nothing to resume.
    std::vector<std::string> Empty;
};

// Looks at the kept games, newest first (by their last write), leaving out those a running
// game holds: one that cannot be read, that names no levels file, that was played over other
// levels than the file at levelsPath (its size or CRC-32), or over kept levels that are gone or
// not those it was played over, is refused; one without a typed key holds nothing. Stops at the
// first that can be resumed.
KeptGamesLook LookAtKeptGames(const std::string& folder, const std::string& levelsPath);

// Moves a kept tape, and the copy of its levels when it has one, into the folder's aside/
// folder (made when not there); the path it has there, empty with why when it cannot.
std::string PutAside(const std::string& folder, const std::string& path, std::string& why);
