// The command line of lairs-art.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>

#include "art/internal.h"

using namespace artdetail;

namespace {

// --- Command line ---

const char* const UsageText =
    "usage: lairs-art render PICTURES.txt OUT.png\n"
    "       lairs-art map LEVELS.txt N OUT.png\n"
    "       lairs-art import IN.png OUT.txt\n"
    "\n"
    "render  a contact sheet of a picture file at 8x, each picture numbered: OUT_TEXT.txt\n"
    "        (5 title pictures), picture.txt (6 tiles), actor.txt (12 sprites), or any file\n"
    "        of 100, 120 or 240 lines\n"
    "map     level N (from 1) of a level file drawn whole, with the tiles of the picture.txt\n"
    "        beside it: start, lairs, page borders and the cells the level leaves unset\n"
    "import  a PNG of 20 x 20 pictures side by side turned into digit lines (CR LF), each\n"
    "        pixel the nearest of the game's colours 0..9\n"
    "\n"
    "exit codes: 0 done, 1 input refused or output not written, 2 usage\n";

int Usage(std::ostream& err) {
    err << UsageText;
    return 2;
}

int Refuse(std::ostream& err, const std::string& message) {
    err << "lairs-art: " << message << "\n";
    return 1;
}

void PrintWarnings(std::ostream& err, const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings) err << "lairs-art: warning: " << w << "\n";
}

int Render(const std::string& in, const std::string& outPath, std::ostream& out,
           std::ostream& err) {
    PictureFile file;
    std::string error;
    if (!ReadPictureFile(in, file, error)) return Refuse(err, error);
    PrintWarnings(err, file.Warnings);
    ArtImage sheet = RenderContactSheet(file);
    if (!WriteArtPng(outPath, sheet)) return Refuse(err, "cannot write " + outPath);
    out << "wrote " << outPath << ": " << SheetTitle(file) << ", " << sheet.Width << " x "
        << sheet.Height << "\n";
    return 0;
}

bool ParseLevelNumber(const std::string& text, int& n) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    n = std::atoi(text.c_str());
    return n >= 1;
}

// The game's tiles as it loads them from the picture.txt beside the level file.
bool LoadTilesBeside(const std::string& levelsPath, DigitPicture* tiles, std::string& error) {
    std::string path = FolderOf(levelsPath) + "picture.txt";
    if (!Readable(path)) {
        error =
            "the map needs its tiles, and there is no readable " + path + " beside the level file";
        return false;
    }
    PictureFile file;
    if (!ReadPictureFile(path, file, error)) return false;
    std::memset(tiles, 0, sizeof(DigitPicture) * 7);
    for (int k = 1; k <= 6; ++k) tiles[k] = file.Pictures[static_cast<size_t>(k - 1)];
    return true;
}

int Map(const std::string& in, const std::string& number, const std::string& outPath,
        std::ostream& out, std::ostream& err) {
    int n = 0;
    if (!ParseLevelNumber(number, n)) {
        err << "lairs-art: the level number must be 1 or more, not \"" << number << "\"\n";
        return Usage(err);
    }
    LevelBlock level;
    std::string error;
    if (!ReadLevelBlock(in, n, level, error)) return Refuse(err, error);
    DigitPicture tiles[7];
    if (!LoadTilesBeside(in, tiles, error)) return Refuse(err, error);
    PrintWarnings(err, level.Warnings);
    ArtImage map = RenderLevelMap(level, tiles);
    if (!WriteArtPng(outPath, map)) return Refuse(err, "cannot write " + outPath);
    out << "wrote " << outPath << ": level " << n << " of " << level.LevelCount << ", \""
        << level.Name << "\", " << map.Width << " x " << map.Height << "\n";
    return 0;
}

int Import(const std::string& in, const std::string& outPath, std::ostream& out,
           std::ostream& err) {
    RgbImage image;
    std::string error, digits;
    if (!ReadPngRgb(in, image, error, ImportSizeAccepted)) return Refuse(err, error);
    if (!ImportPictures(image, digits, error)) return Refuse(err, in + ": " + error);
    int count = image.Width / 20;
    std::string name = BaseName(outPath);
    int wanted = PicturesByName(name);
    if (wanted != 0 && wanted != count)
        err << "lairs-art: warning: the game reads " << wanted << " pictures from " << name
            << "; this image holds " << count << "\n";
    // Line 20 of the last picture, column 20: the digit before the last CR LF.
    char last = digits[digits.size() - 3];
    if ((name == "actor.txt" || (wanted == 0 && count == 12)) && last != '0')
        err << "lairs-art: warning: "
            << TrailWarning(last, "picture " + Num(count) + ", pixel (20, 20)") << "\n";
    std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
    file << digits;
    file.close();
    if (!file) return Refuse(err, "cannot write " + outPath);
    out << "wrote " << outPath << ": " << count << " picture" << (count == 1 ? "" : "s") << ", "
        << 20 * count << " lines\n";
    return 0;
}

} // namespace

int RunArt(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return Usage(err);
    const std::string& command = args[0];
    if (args.size() == 1 && (command == "-h" || command == "--help" || command == "help")) {
        out << UsageText;
        return 0;
    }
    if (command == "render" && args.size() == 3) return Render(args[1], args[2], out, err);
    if (command == "map" && args.size() == 4) return Map(args[1], args[2], args[3], out, err);
    if (command == "import" && args.size() == 3) return Import(args[1], args[2], out, err);
    return Usage(err);
}
