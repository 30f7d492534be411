// What the art tool's parts share: reading files as the game does, drawing, the pictures' uses.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "art/art.h"
#include "platform/files/textfile.h"

namespace artdetail {

// The reads of the tool stand in no place of the game's code.
constexpr CallSite ToolSite = {0, 0};

// What map tile 1..6 shows: the name of the cell kind the page draws it for.
const char* TileUse(int tile);

std::string BaseName(const std::string& path);
// The folder part of a path with its slash, empty for a bare name.
std::string FolderOf(const std::string& path);
std::string Num(long v);
// A character as a message shows it.
std::string Shown(char c);

// The game's reader ends the program when a file cannot be opened, so every file is tried
// here first.
bool CheckReadable(const std::string& path, std::string& error);
bool Readable(const std::string& path);

// Where each position of the line buffer got its character: 0 never written, otherwise the
// number of the source that wrote it last.
using BufferOrigins = std::array<int, LineLimit>;

// Reads count lines of a file into the buffer as the game does. each(lineNumber, endedBefore)
// runs after every read.
template <class Each>
void ReadLines(const std::string& path, int count, LineText& buffer, BufferOrigins& origins,
               int source, Each&& each) {
    TextFile file;
    OpenTextFile(file, path.c_str(), ToolSite);
    for (int n = 1; n <= count; ++n) {
        bool ended = ContentEnded(file);
        ReadLine(file, buffer, ToolSite);
        for (int i = 0; i < buffer.Length; ++i) origins[static_cast<size_t>(i)] = source;
        each(n, ended);
    }
    CloseTextFile(file, ToolSite);
}

// The lines of a file as the game's reader sees them; an empty file has none.
int CountLines(const std::string& path);
// A word on a file whose line feeds stand alone: the game reads it as one long line.
std::string LineEndHint(const std::string& path);
// The picture files the game reads before the file of this name, in its order.
std::vector<std::string> FilesReadBefore(const std::string& name);
// Reads the files the game reads before `name` from the folder into the buffer. Their names,
// as sources 1, 2, ..., are returned.
std::vector<std::string> PrimeBuffer(const std::string& folder, const std::string& name,
                                     LineText& buffer, BufferOrigins& origins);

// Keeps warnings of one kind to a few lines.
class WarningList {
  public:
    WarningList(std::vector<std::string>& to, std::string what) : to(to), what(std::move(what)) {}
    ~WarningList() {
        if (dropped > 0) to.push_back("... and " + Num(dropped) + " more " + what);
    }
    WarningList(const WarningList&) = delete;
    WarningList& operator=(const WarningList&) = delete;
    void Add(const std::string& text) {
        if (kept < 6) {
            to.push_back(text);
            ++kept;
        } else {
            ++dropped;
        }
    }

  private:
    std::vector<std::string>& to;
    std::string what;
    int kept = 0, dropped = 0;
};

std::string TrailWarning(char last, const std::string& where);

// Drawing.
void FillRect(ArtImage& img, int x, int y, int w, int h, uint8_t colour);
void Outline(ArtImage& img, int x, int y, int w, int h, uint8_t colour);
// Text in the game's 8 x 8 font, each font pixel scale x scale.
void DrawText(ArtImage& img, int x, int y, std::string_view text, uint8_t colour, int scale = 1);
int TextWidth(std::string_view text, int scale = 1);
void DrawPicture(ArtImage& img, int x0, int y0, const DigitPicture& p, int scale);

std::string SheetTitle(const PictureFile& file, bool asShown);

} // namespace artdetail
