// The game's own window code under measure, in a real window (run it under Xvfb; see
// scripts/bench-window.sh). Prints one line a figure: NAME min p50 p99 max count, in
// microseconds, or NAME VALUE for CPU shares.
//
// usage: lairs_window_bench GAME_DIR present N | key N | play SECONDS KEYS_PER_SECOND |
//                           level KEYS_PER_SECOND | wait SECONDS
//   present: a step (the player's cell erased, the next drawn) then the window shown, N times
//   key:     keys typed into the window from a thread; the time from each to the present of
//            the frame that moved the player, in the game's own play loop
//   play:    frame after frame for SECONDS, as the play loop runs them but with nothing said
//            of the frames ahead (the pacing alone), keys typed at that rate (0: standing
//            still): the CPU share and the time between frames
//   level:   the game's own play loop on the level until the process is ended, keys typed at
//            that rate (0: standing still)
//   wait:    the title's wait for a key, for SECONDS (or, with a wait that sleeps until a
//            key comes, until the process is ended): the CPU share
// scripts/bench-window.sh reads the CPU share from /proc; the modes that end print their own.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/present_hook.h"
#include "bench/window_common.h"
#include "data/game_state.h"
#include "data/pictures.h"
#include "display/cells.h"
#include "display/play_screen.h"
#include "platform/backend.h"
#include "platform/backends/window/sdl_backend.h"
#include "platform/screen/screen.h"
#include "platform/time/clock.h"
#include "play/frame_loop.h"

namespace {
// Each present the game makes goes through here. While keys are measured, a present that
// shows the player in another column than the one before is the move's: the time from the
// last key pushed (keys come 100 ms apart) to its return is noted, and after the last key
// the figures are printed and the process ends.
int presents = 0;
bench::KeyPusher* measuredKeys = nullptr;
size_t keysToMeasure = 0;
int shownCol = 0;
std::vector<double> latencies;
} // namespace

void bench::Presented() {
    ++presents;
    if (!measuredKeys || Game.PageCol == shownCol) return;
    shownCol = Game.PageCol;
    latencies.push_back(bench::NowUs() - measuredKeys->Pushed);
    if (latencies.size() < keysToMeasure) return;
    bench::Report("key_to_screen", latencies);
    std::_Exit(0);
}

namespace {
// An open level, the player in the middle of the first page.
void SetUpLevel() {
    ResetGameState();
    LoadSpriteBanks();
    for (int c = 1; c <= MapColumns; ++c)
        for (int r = 1; r <= MapRows; ++r) {
            bool edge = c == 1 || r == 1 || c == MapColumns || r == MapRows;
            Cell(c, r) = edge ? Wall : (c * 7 + r * 3) % 11 == 0 ? Block : Empty;
        }
    for (int c = 6; c <= 11; ++c)
        for (int r = 4; r <= 6; ++r) Cell(c, r) = Empty;
    Game.PageCol = 8;
    Game.PageRow = 5;
    Game.Facing = 2;
    Game.Minutes = 4;
    Game.Seconds = 59;
    Game.Running = 1;
    Game.FrameKey = ' ';
    DrawPlayScreen();
}

void Step(int i) {
    ErasePlayerCell();
    Game.PageCol = static_cast<int16_t>(i % 2 ? Game.PageCol - 1 : Game.PageCol + 1);
    Game.Facing = i % 2 ? 4 : 2;
    DrawPlayer(Game.Facing);
}

void Play(double seconds, std::vector<double>* frameGaps) {
    double end = bench::NowUs() + seconds * 1e6, last = 0;
    while (bench::NowUs() < end) {
        if (RunFrame() != FrameEnd::Continue) std::abort();
        PaceFrame();
        double now = bench::NowUs();
        if (frameGaps && last) frameGaps->push_back(now - last);
        last = now;
        Game.Minutes = 4; // the countdown never runs out
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: lairs_window_bench GAME_DIR present N | key N | play "
                             "SECONDS KEYS_PER_SECOND | level KEYS_PER_SECOND | wait SECONDS\n");
        return 2;
    }
    std::string mode = argv[2];
    double n = std::atof(argv[3]);
    SdlBackend backend;
    SetBackend(&backend);
    OpenScreen();
    SetUpLevel();
    // The first showing, and time for the window to settle.
    for (int i = 0; i < 50; ++i) Delay(2);

    if (mode == "present") {
        std::vector<double> us;
        for (int i = 0; i < n; ++i) {
            Step(i);
            double t0 = bench::NowUs();
            Delay(0);
            us.push_back(bench::NowUs() - t0);
        }
        bench::Report("present_step", us);
    } else if (mode == "key") {
        // The game's own play loop, which sleeps between keys when nothing changes.
        shownCol = Game.PageCol;
        keysToMeasure = static_cast<size_t>(n);
        bench::KeyPusher keys(100, static_cast<int>(n) + 5, bench::FirstWindow(),
                              bench::KeyPusher::Spread);
        measuredKeys = &keys;
        Game.Minutes = 299;
        PlayLoop();
    } else if (mode == "play") {
        double rate = argc > 4 ? std::atof(argv[4]) : 0;
        std::unique_ptr<bench::KeyPusher> keys;
        if (rate > 0)
            keys = std::make_unique<bench::KeyPusher>(static_cast<int>(1000 / rate), 1 << 30,
                                                      bench::FirstWindow());
        Play(1, nullptr);
        std::vector<double> gaps;
        double cpu0 = bench::CpuUs(), wall0 = bench::NowUs();
        int presents0 = presents;
        Play(n, &gaps);
        double cpu = bench::CpuUs() - cpu0, wall = bench::NowUs() - wall0;
        std::printf("cpu_percent %.3f\npresents_per_second %.1f\n", 100 * cpu / wall,
                    (presents - presents0) * 1e6 / wall);
        bench::Report("frame_gap", gaps);
        bench::ReportGaps(gaps);
    } else if (mode == "level") {
        std::unique_ptr<bench::KeyPusher> keys;
        if (n > 0)
            keys = std::make_unique<bench::KeyPusher>(static_cast<int>(1000 / n), 1 << 30,
                                                      bench::FirstWindow());
        // The countdown at its longest, as "more+" sets it: it does not run out meanwhile.
        Game.Minutes = 299;
        PlayLoop();
    } else if (mode == "wait") {
        double cpu0 = bench::CpuUs(), wall0 = bench::NowUs(), end = wall0 + n * 1e6;
        while (bench::NowUs() < end) CurrentBackend().KeyboardEmpty(true);
        std::printf("cpu_percent %.3f\n", 100 * (bench::CpuUs() - cpu0) / (bench::NowUs() - wall0));
    }
    std::fflush(stdout);
    CurrentBackend().End(0);
}
