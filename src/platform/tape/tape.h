// The tape: the steps that type keys into a headless game and let its time pass, one a
// line, as lairs-replay plays them and the recorder writes them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A tape is one step a line; blank lines and lines starting with # are skipped. The headless
// backend (headless_backend.h) looks at the step at the tape's head at the start (time 0,
// before anything is drawn), after every frame, after every delay, and on every empty look at
// the keyboard while the game waits for a key (from the second empty look on: a play frame's
// single look is no wait). A step begins when it is first looked at; steps that are done at
// once are done one after another, so the steps up to the next one that takes time all happen
// at the same moment.
//
//   type TEXT   types the keys at once. TEXT begins after exactly one space; \\, \r, \n, \t
//               and \xHH write a backslash, CR, LF, tab and any byte. Each character is one
//               key, except that a zero byte (\x00) and the character after it are one key (a
//               key without a character). A key that does not fit into the type-ahead buffer
//               is dropped; one line on standard error tells of a step's dropped keys (of
//               the first ten such steps; the rest are counted in one line at the end).
//   frames N    done once N frames have ended since it began. Should the game wait for a key
//               with the buffer empty before that, no frame will ever end: the run is
//               "blocked".
//   wait        done as soon as the game waits for a key with the buffer empty. Play itself
//               never waits for one, so a wait during play lasts until the frame limit.
//   ms N        done once N milliseconds of the virtual clock have passed since it began
//               (delays and frames move the clock). Should the game wait for a key with the
//               buffer empty first, the clock jumps to the step's end and the step is done:
//               waiting costs no time of its own. N of frames and ms is at most 1000000000.
//   dump FILE   writes the state dump now; screen FILE writes the screen as a PNG now. A file
//               that cannot be written stops the run ("output"). lairs-replay takes only
//               files below the folder it writes in (WhyNotBelow in files.h), at most
//               MaxTapeFiles of them, and writes each whole, opened from that folder through
//               no link (WholeFile::ClaimBelow); watching a tape writes none.
//
// When the backend looks and no step is left, the run stops ("tape"); it stops too after the
// frame that reaches the frame limit ("limit") and when the program ends ("exit").
//
// A recording is written a moment at a time, each moment's lines at once; a recording cut off
// (a full disk, a killed game) may end in the middle of a line. A last line without its line
// end that is no whole step ("fra", "type \x4") is left out, with a warning, and the tape is
// played up to it. The first line of a recording says which levels file it was recorded with:
// "# Recorded by lairs ... (N bytes, CRC-32 XXXXXXXX)", what stands between being free text (a
// time and the file's name; older recordings name the whole path).
enum class StepKind { Type, Frames, Wait, Ms, Dump, Screen };
constexpr StepKind StepKinds[] = {StepKind::Type, StepKind::Frames, StepKind::Wait,
                                  StepKind::Ms,   StepKind::Dump,   StepKind::Screen};

struct TapeStep {
    StepKind Kind;
    std::string Text{}; // type: the keys (escapes resolved); dump, screen: the file
    int64_t N = 0;      // frames, ms
    int Line = 0;
};

struct Tape {
    std::vector<TapeStep> Steps;
    // The last line, cut short and left out (0: none), and what it lacks.
    int CutLine = 0;
    std::string CutWhy;
    // The levels file of the recording, from its first line, when it names one.
    bool HasLevels = false;
    uint64_t LevelsBytes = 0;
    uint32_t LevelsCrc = 0;
};

// The largest tape read, in bytes: some 300 times a recording of 13 minutes' play (33 KB).
constexpr size_t MaxTapeBytes = 10'000'000;

// The most files one tape's dump and screen steps write (a file named again counts once): a
// tape from anyone fills no disk.
constexpr size_t MaxTapeFiles = 100;

// The largest number a frames or ms step may hold: a billion frames are about 115 days of
// play, a billion ms about 11.5 days.
constexpr int64_t MaxTapeNumber = 1'000'000'000;

// Reads a tape: one step a line. False with a message naming the line when it is malformed
// (an unknown step word, a number that is not a whole number of at most MaxTapeNumber), or
// when it is longer than MaxTapeBytes. A last line cut short is left out (CutLine).
bool ParseTape(std::string_view text, Tape& tape, std::string& error);
// Reads the tape file at path, a regular file of at most MaxTapeBytes, and parses it. False
// with the message to give after the program's name: "cannot read tape PATH: " and why, or
// "PATH: " and what ParseTape found.
bool ReadTapeFile(const std::string& path, Tape& tape, std::string& error);
// The warning for a last line left out: "tape line N is cut short and left out, the tape
// played up to it: " and what it lacks. Empty when none was.
std::string CutLineWarning(const Tape& tape);
// The warning for a tape recorded with other levels than those of the file at levelsPath
// (its size or CRC-32 differ), saying both; empty when they are the same, when the tape names
// no levels file or when the file cannot be read (the game itself will say so).
std::string LevelsWarning(const Tape& tape, const char* levelsPath);
// The word that begins a step of this kind on a tape line: "type", "frames", "wait", "ms",
// "dump", "screen".
const char* StepWord(StepKind kind);
// The length of the key that starts at text[pos]: each character is one key, except that a 0
// and the character after it are one key (a key without a character).
inline size_t KeyLength(std::string_view text, size_t pos) {
    return text[pos] == '\0' && pos + 1 < text.size() ? 2 : 1;
}
// Splits a type text into keys, as KeyLength does.
std::vector<std::string> SplitKeys(std::string_view text);

// How a run ended: the tape's last step done, the program's own end (with its exit code), a
// frames step the game can never finish, the frame limit reached, a dump or screen that could
// not be written; and, for the window's own dump, the window closed before the game's end.
enum class RunEnd { Tape, Exit, Blocked, Limit, Output, Closed };
// The name a dump gives it: "tape", "exit", "blocked", "limit", "output", "closed".
const char* RunEndName(RunEnd end);

// A key as a message shows it: printable characters but the backslash as they are, the rest
// (a blank among them) as \xHH.
std::string KeyName(const std::string& key);
// A type step's text for keys: printable characters as they are, the rest (a blank, a
// backslash, control characters, the 0 of a key without a character) escaped.
std::string TypeStepText(std::string_view keys);
// A step as the tape line that reads back as it, LF included: its word, then a type step's
// keys escaped, a frames or ms step's number, a dump or screen step's file (one without a line
// end or blanks at its ends, which a tape line cannot hold).
std::string StepLine(const TapeStep& step);
// A comment line: "# ", the text with its line ends made blanks (so that no text can end the
// comment and write a step), LF.
std::string CommentLine(std::string_view text);
