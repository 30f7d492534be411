// Which screen a key comes to, told at every moment a backend takes keys as a game goes
// through the title, the intros, play and the end screen.
#include <filesystem>
#include <gtest/gtest.h>

#include "key_screen.h"
#include "platform/backends/headless_backend.h"
#include "platform/files/textfile.h"
#include "shell/startup.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {
const char* Name(KeyScreen s) {
    switch (s) {
    case KeyScreen::Title:
        return "title";
    case KeyScreen::Intro:
        return "intro";
    case KeyScreen::Play:
        return "play";
    case KeyScreen::End:
        return "end";
    }
    // The switch has no default, so a compiler can warn when a new enumerator lacks a case; this
    // return covers a value outside the four.
    return "?";
}

// The screens one after another, each named once however many moments it lasts.
class Screens : public Backend {
  public:
    explicit Screens(Backend& in) : inner(in) {}
    std::string Seen;
    bool Open() override { return inner.Open(); }
    void KeyboardEmpty(bool waiting) override {
        // A call with waiting false is passed on without a note, so such a poll adds no screen.
        if (waiting) Note();
        inner.KeyboardEmpty(waiting);
    }
    void Delay(int ms) override {
        // Noting first records the screen even when the forwarded call leaves by an exception.
        Note();
        inner.Delay(ms);
    }
    void PaceFrame() override {
        Note();
        inner.PaceFrame();
    }
    [[noreturn]] void End(int code) override {
        inner.End(code);
        // End promises not to return, so abort keeps that promise should the inner call come back.
        std::abort();
    }

  private:
    void Note() {
        std::string name = Name(ScreenTakingKeys());
        // Only the end of Seen is compared: after "title intro", another "intro" adds nothing,
        // while "play" gives "title intro play" and a later "intro" is named again. This works
        // because no screen's name is the ending of another's.
        if (!Seen.ends_with(name)) Seen += (Seen.empty() ? "" : " ") + name;
    }
    Backend& inner;
};

std::string ScreensOf(const GameDir& dir, const std::string& tapeText) {
    Tape tape;
    std::string error;
    EXPECT_TRUE(ParseTape(tapeText, tape, error)) << error;
    fs::path before = fs::current_path();
    // The working directory belongs to the whole process, so the old one is kept above and put
    // back before returning.
    fs::current_path(dir.Path());
    ResetRun();
    HeadlessBackend headless(tape, 100000, [](StepKind, const std::string&) { return true; });
    Screens screens(headless);
    // The registered pointer is to a local object, so it must be cleared before this function
    // returns.
    SetBackend(&screens);
    try {
        headless.Start();
        RunProgram();
    } catch (const HeadlessStop&) {
    }
    // Cleanup stands after the try block, so it runs both when RunProgram returns and when
    // HeadlessStop ends the run.
    CloseAllTextFiles();
    SetBackend(nullptr);
    fs::current_path(before);
    return screens.Seen;
}

TEST(KeyScreens, EachMomentIsTakenOnItsScreen) {
    LevelMap one;
    // The exit is two columns right of the start, and the first case needs a single 6 to win this
    // level. Level two has no exit; there the tape types "champ" before the end screen is due.
    one.Set(5, 5, '2').Set(7, 5, '4');
    LevelMap two;
    two.Set(5, 5, '2');
    std::string twoLevels = LevelFile({one.Block("One"), two.Block("Two")});
    struct Case {
        const char* name;
        std::string levels, tape, screens;
    };
    const Case cases[] = {
        {"a level won, the next one's intro, its wait, play and the end screen", twoLevels,
         "wait\ntype 1\nwait\ntype 6\nframes 1\nwait\ntype 2\nframes 2\ntype champ\nframes 6\n"
         "wait\ntype x\nwait\n",
         "title intro play intro play end"},
        {"the menu's 2 goes straight to the end screen", twoLevels,
         "wait\ntype 2\nwait\ntype x\nwait\n", "title end"},
        {"an arrow at the menu starts the game", twoLevels, "wait\ntype \\x00P\nms 1000\n",
         "title intro"},
        {"a levels file without levels ends at once", "End.\r\n", "wait\ntype 1\nwait\ntype x\n",
         "title end"},
        {"caught by a zombie, whose wait is the end screen",
         [] {
             LevelMap m;
             m.Set(5, 5, '2').Set(6, 5, '3');
             return LevelFile({m.Block("Caught")});
         }(),
         "wait\ntype 1\nwait\ntype 8\nframes 1\ntype rush on\nframes 2000\nwait\ntype x\n",
         "title intro play end"},
    };
    for (const Case& c : cases) {
        // Each case gets its own game directory, so no levels file carries over.
        GameDir dir;
        dir.Write("Chars/levels.txt", c.levels);
        EXPECT_EQ(ScreensOf(dir, c.tape), c.screens) << c.name;
    }
}
} // namespace
