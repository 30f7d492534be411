// The command line of lairs-art.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "art/internal.h"
#include "platform/command_line.h"
#include "platform/files/files.h"

using namespace artdetail;

namespace {

// --- Command line ---

const char* const UsageText =
    "usage: lairs-art render [--as-shown] PICTURES.txt OUT.png\n"
    "       lairs-art map [--pictures PICTURES.txt] LEVELS.txt N OUT.png\n"
    "       lairs-art import [--replace] IN.png OUT.txt\n"
    "       lairs-art --help\n"
    "\n"
    "render  a contact sheet of a picture file at 8x, each picture numbered: OUT_TEXT.txt\n"
    "        (5 title pictures), picture.txt (6 tiles), actor.txt (12 sprites), or any file\n"
    "        of 100, 120 or 240 lines. --as-shown draws the title pictures and tiles as the\n"
    "        game shows them, each pixel two apart from the next with black between\n"
    "map     level N (from 1) of a level file drawn whole, with the tiles of the picture.txt\n"
    "        beside it (or of the file --pictures names): start, lairs, page borders and the\n"
    "        cells the level leaves unset\n"
    "import  a PNG of 20 x 20 pictures side by side turned into digit lines (CR LF), each\n"
    "        pixel the nearest of the game's colours 0..9. An OUT.txt that exists is kept\n"
    "        unless --replace is given\n"
    "\n"
    "Positions read \"row R, column C\", from 1.\n"
    "exit codes: 0 done, 1 input refused or output not written, 2 usage, or an output that\n"
    "names a file the command reads\n";

// A usage error: what was wrong, then the usage, on err.
int Usage(std::ostream& err, const std::string& what) {
    // The usage text is written to the error stream together with the complaint; only a call for
    // help writes it to the normal output. Callers return the 2 straight on, so it becomes the
    // exit code of the whole command.
    err << "lairs-art: " << what << "\n" << UsageText;
    return 2;
}

// The counterpart of Usage for a well-formed command whose input or output failed: one line
// without the usage text, and exit code 1. The message brings its own file name where it needs
// one.
int Refuse(std::ostream& err, const std::string& message) {
    err << "lairs-art: " << message << "\n";
    return 1;
}

// The files a command reads: the one named, and the picture files the game reads before it
// from the same folder (the line buffer they leave is read with it).
std::vector<std::string> FilesReadFor(const std::string& path, const std::string& name) {
    // The named file comes first, then whatever FilesReadBefore lists for the name. FolderOf keeps
    // the closing slash, so folder and name join directly, and a bare path gives bare names. A
    // name the game does not know adds nothing, and the list is then the path alone.
    std::vector<std::string> read = {path};
    for (const std::string& before : FilesReadBefore(name)) read.push_back(FolderOf(path) + before);
    return read;
}

// Refused before anything is read or written when the output is one of the files read, by any
// spelling, link or hard link.
bool WritesOverInput(std::ostream& err, const std::string& outPath,
                     const std::vector<std::string>& read) {
    // An empty answer means the output is none of the files in the list. Otherwise the answer is
    // the entry that matched, which the message quotes, so the user sees which input was about to
    // be lost even when the two spellings differ.
    std::string input = ReadFileAt(outPath, read);
    if (input.empty()) return false;
    err << "lairs-art: cannot write " << outPath << ": it is " << input
        << ", which this command reads; nothing was written\n";
    return true;
}

// Warnings go to err and leave the exit code alone, so a command that warns can still end with 0.
void PrintWarnings(std::ostream& err, const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings) err << "lairs-art: warning: " << w << "\n";
}

// The order matters: the output is compared with the inputs before ReadPictureFile opens anything,
// and the PNG is written only after the whole sheet has been drawn. A refused picture file
// therefore leaves an existing output as it was.
int Render(const std::string& in, const std::string& outPath, bool asShown, std::ostream& out,
           std::ostream& err) {
    if (WritesOverInput(err, outPath, FilesReadFor(in, BaseName(in)))) return 2;
    PictureFile file;
    std::string error;
    if (!ReadPictureFile(in, file, error)) return Refuse(err, error);
    // Printed before the drawing, so the warnings appear even when the PNG cannot be written
    // afterwards.
    PrintWarnings(err, file.Warnings);
    ArtImage sheet = RenderContactSheet(file, asShown);
    if (!WriteArtPng(outPath, sheet)) return Refuse(err, "cannot write " + outPath);
    out << "wrote " << outPath << ": " << SheetTitle(file, asShown) << ", " << sheet.Width << " x "
        << sheet.Height << "\n";
    return 0;
}

// The most levels a number may name; no level file holds so many.
constexpr int MaxLevelNumber = 1000000;

// Takes digits only, so a sign, a space or a decimal point is refused. Leading zeros are allowed:
// "007" gives 7. On failure n may already hold a part of the number, as "12x" leaves 12, so it
// counts only when the result is true.
bool ParseLevelNumber(const std::string& text, int& n) {
    if (text.empty()) return false;
    n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
        // Tested after every digit, which keeps n from overflowing however long the text is: the
        // largest value reached before a refusal is 1000000 * 10 + 9 = 10000009, well inside an
        // int.
        if (n > MaxLevelNumber) return false;
    }
    // Refuses "0" and "000", which pass the loop, because levels count from 1.
    return n >= 1;
}

// The picture.txt beside the level file, or the file named.
std::string TilesPath(const std::string& levelsPath, const std::string& named) {
    // An empty name stands for "no --pictures given". Map uses this same function for its
    // overwrite check and LoadTiles for the reading, so both speak of the same file.
    return named.empty() ? FolderOf(levelsPath) + "picture.txt" : named;
}

// The game's tiles as it loads them from the picture.txt beside the level file, or from the
// file named.
bool LoadTiles(const std::string& levelsPath, const std::string& named, DigitPicture* tiles,
               std::string& error) {
    std::string path = TilesPath(levelsPath, named);
    // Tried before ReadPictureFile so that the message can fit the case: a missing picture.txt
    // beside the level file leads to a hint at --pictures, while a file the user named is reported
    // by its path.
    if (!Readable(path)) {
        error = named.empty() ? "the map needs its tiles, and there is no readable " + path +
                                    " beside the level file (name one with --pictures FILE)"
                              : "cannot read the tiles from " + path;
        return false;
    }
    PictureFile file;
    if (!ReadPictureFile(path, file, error)) return false;
    // The caller must pass an array of seven. The size is spelled out because tiles is a pointer
    // here, and sizeof tiles would give only the size of the pointer. Entry 0 stays all zero, the
    // black tile RenderLevelMap expects.
    std::memset(tiles, 0, sizeof(DigitPicture) * 7);
    for (int k = 1; k <= 6; ++k) tiles[k] = file.Pictures[static_cast<size_t>(k - 1)];
    return true;
}

int Map(const std::string& in, const std::string& number, const std::string& outPath,
        const std::string& pictures, std::ostream& out, std::ostream& err) {
    int n = 0;
    // The number is checked before any file is touched, and a bad one counts as wrong usage (2),
    // whereas a good number beyond the levels of the file is refused by ReadLevelBlock (1).
    if (!ParseLevelNumber(number, n))
        return Usage(err, "the level number must be a whole number from 1 to " +
                              std::to_string(MaxLevelNumber) + ", not \"" + number + "\"");
    // The fixed name "levels.txt" is deliberate whatever the file is called: FilesReadBefore then
    // lists every picture file, while a name it does not know would give an empty list and leave
    // those files out of the overwrite check.
    std::vector<std::string> read = FilesReadFor(in, "levels.txt");
    // Without --pictures this may repeat an entry already in the list, which does no harm. With
    // it, the file can lie in another folder and has to be added.
    read.push_back(TilesPath(in, pictures));
    if (WritesOverInput(err, outPath, read)) return 2;
    LevelBlock level;
    std::string error;
    // The level is read before the tiles, so when both are at fault the message is about the
    // level.
    if (!ReadLevelBlock(in, n, level, error)) return Refuse(err, error);
    DigitPicture tiles[7];
    if (!LoadTiles(in, pictures, tiles, error)) return Refuse(err, error);
    PrintWarnings(err, level.Warnings);
    ArtImage map = RenderLevelMap(level, tiles);
    if (!WriteArtPng(outPath, map)) return Refuse(err, "cannot write " + outPath);
    out << "wrote " << outPath << ": level " << n << " of " << level.LevelCount << ", \""
        << level.Name << "\", " << map.Width << " x " << map.Height << "\n";
    return 0;
}

int Import(const std::string& in, const std::string& outPath, bool replace, std::ostream& out,
           std::ostream& err) {
    std::error_code ec;
    // The error_code form does not throw when the path cannot be examined; it gives false. The
    // result is kept for the closing message, since after the write the file exists in any case.
    bool existed = std::filesystem::exists(outPath, ec);
    // Comes before the comparison with the input, so naming the PNG itself as output ends here
    // with 1 when --replace is absent, and with 2 in the next check when it is given.
    if (existed && !replace)
        return Refuse(err, outPath + " exists and is kept; give --replace to write over it");
    if (WritesOverInput(err, outPath, {in})) return 2;
    RgbImage image;
    std::string error, digits;
    // ImportSizeAccepted is handed to the reader so that an image of the wrong size is turned away
    // from its header, before memory is spent on its pixels.
    if (!ReadPngRgb(in, image, error, ImportSizeAccepted)) return Refuse(err, error);
    if (!ImportPictures(image, digits, error)) return Refuse(err, in + ": " + error);
    int count = image.Width / 20;
    std::string name = BaseName(outPath);
    // A count that differs from what the name calls for is only a warning, and the file is still
    // written. Names the game does not use give 0 and are not compared.
    int wanted = PicturesByName(name);
    if (wanted != 0 && wanted != count)
        err << "lairs-art: warning: the game reads " << wanted << " pictures from " << name
            << "; this image holds " << count << "\n";
    // Line 20 of the last picture, column 20: the digit before the last CR LF.
    char last = digits[digits.size() - 3];
    // The trail tile matters for sprites only: a file called actor.txt whatever its count, or an
    // unknown name with 12 pictures. A picture.txt made from 12 pictures gets the count warning
    // but not this one. For a single picture digits has 440 characters, and index 437 is its last
    // digit, with CR at 438 and LF at 439.
    if ((name == "actor.txt" || (wanted == 0 && count == 12)) && last != '0')
        err << "lairs-art: warning: "
            << TrailWarning(last, "picture " + Num(count) + ", row 20, column 20") << "\n";
    std::string why;
    if (!WriteWholeFile(outPath.c_str(), digits, why))
        return Refuse(err, "cannot write " + outPath + ": " + why);
    out << "wrote " << outPath << ": " << count << " picture" << (count == 1 ? "" : "s") << ", "
        << 20 * count << " lines" << (existed ? ", in place of the file that was there" : "")
        << "\n";
    return 0;
}

} // namespace

int RunArt(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Help is looked for in every argument before the command is examined, so "render x --help"
    // prints the usage and ends with 0. The bare word "help" counts only when it stands alone,
    // which leaves it usable as a file name.
    for (const std::string& a : args)
        if (a == "-h" || a == "--help" || (a == "help" && args.size() == 1)) {
            out << UsageText;
            return 0;
        }
    if (args.empty()) return Usage(err, "which command?");
    const std::string& command = args[0];
    if (command != "render" && command != "map" && command != "import")
        return Usage(err, "unknown command " + command);
    bool asShown = false, replace = false;
    std::string pictures;
    std::vector<std::string> operands;
    CommandLine line;
    line.HelpWords = {}; // looked for above, anywhere on the line
    // Only the options of the chosen command are registered, so "render --replace" ends as an
    // unknown option instead of being quietly accepted.
    if (command == "render") line.Flag("--as-shown", asShown);
    if (command == "import") line.Flag("--replace", replace);
    if (command == "map")
        line.Value(
            "--pictures",
            [&](const std::string& value) {
                // Giving the option again overwrites the earlier value, so the last one counts.
                // The empty string returned means the value is accepted.
                pictures = value;
                return std::string();
            },
            CommandLine::Twice::Allowed, "--pictures needs a file");
    // (a map's level number may be given as -1, and is refused as a number)
    line.LooksLikeOption = [&](const std::string& word) {
        // A lone "-" is an operand. For map, once LEVELS.txt is taken, the next word is the level
        // number: "-1" then reaches ParseLevelNumber, whose message explains the allowed range,
        // instead of being called an unknown option. This relies on operands growing while the
        // line is read.
        return word.size() > 1 && word[0] == '-' && !(command == "map" && operands.size() == 1);
    };
    line.Unknown = [&](const std::string& word) {
        return "unknown option " + word + " for " + command;
    };
    line.Operands([&](const std::string& word) {
        operands.push_back(word);
        return std::string();
    });
    std::string what;
    // Skipping the first argument is possible because an empty list was turned away above.
    if (line.Read(std::vector<std::string>(args.begin() + 1, args.end()), what) !=
        CommandLine::Outcome::Go)
        return Usage(err, what);
    if (command == "render") {
        if (operands.size() != 2) return Usage(err, "render takes PICTURES.txt and OUT.png");
        return Render(operands[0], operands[1], asShown, out, err);
    }
    if (command == "map") {
        if (operands.size() != 3) return Usage(err, "map takes LEVELS.txt, N and OUT.png");
        return Map(operands[0], operands[1], operands[2], pictures, out, err);
    }
    // Only import is left here, since every other command word was refused before the options were
    // read.
    if (operands.size() != 2) return Usage(err, "import takes IN.png and OUT.txt");
    return Import(operands[0], operands[1], replace, out, err);
}
