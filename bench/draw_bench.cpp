// How fast the game draws, each figure beside the bare floor for the same work measured in the
// same run: the same bytes written by row copies (memcpy of each run of written pixels, gaps of
// one pixel bridged), or a memset of the screen. The ratio column is the figure over its floor.
// Run on its own: build/bench/lairs_bench [--benchmark_min_time=0.5]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/game_state.h"
#include "data/pictures.h"
#include "display/cells.h"
#include "display/play_screen.h"
#include "platform/backend.h"
#if __has_include("platform/screen/present.h")
#include "platform/screen/present.h"
#endif
#include "platform/screen/screen.h"
#include "play/frame_loop.h"
#include "play/zombies.h"

namespace {
// A screen that opens, no keys and no time: the frame runs as in play without waiting.
class BenchBackend : public Backend {
  public:
    bool Open() override { return true; }
    void KeyboardEmpty(bool) override {}
    void Delay(int) override {}
    void PaceFrame() override {}
    [[noreturn]] void End(int) override { std::abort(); }
};
BenchBackend backend;

// A level with a wall round it, blocks, an exit and sixteen lairs on the first page, the
// player in the middle of it.
void SetUpLevel(int zombies) {
    ResetGameState();
    if (chdir(LAIRS_GAME_DIR) != 0) std::abort();
    LoadSpriteBanks();
    for (int c = 1; c <= MapColumns; ++c)
        for (int r = 1; r <= MapRows; ++r) {
            bool edge = c == 1 || r == 1 || c == MapColumns || r == MapRows;
            Cell(c, r) = edge ? Wall : (c * 7 + r * 3) % 11 == 0 ? Block : Empty;
        }
    Cell(15, 9) = Exit;
    Game.PageOriginCol = Game.PageOriginRow = 0;
    Game.PageCol = 8;
    Game.PageRow = 5;
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr) Cell(8 + dc, 5 + dr) = Empty;
    Game.Facing = 2;
    Game.Minutes = 4;
    Game.Seconds = 59;
    Game.Running = 1;
    Game.FrameKey = ' ';
    Game.ZombieCount = static_cast<int16_t>(zombies);
    for (int k = 1; k <= zombies; ++k) {
        ZombieEntry& z = Zombie(k);
        z.Col = static_cast<int8_t>(2 + (k - 1) % 8 * 2);
        z.Row = static_cast<int8_t>(k <= 8 ? 2 : 9);
        z.PrevCol = z.Col;
        z.PrevRow = z.Row;
        z.Sprite = 7;
        Cell(z.Col, z.Row) = ZombieCell;
    }
    Game.ZombiesOut = zombies > 0 ? 1 : 0;
    SetBackend(&backend);
    ResetScreen();
    OpenScreen();
    DrawPlayScreen();
}

// The bytes some drawing writes, as runs within rows: found by drawing on a screen of a value
// no drawing writes.
struct Run {
    int Offset, Length;
};
struct Floor {
    std::vector<Run> Runs;
    std::vector<uint8_t> Source;
    int Bytes = 0;
};

Floor Trace(const std::function<void()>& draw) {
    Surface& s = ScreenSurface();
    auto saved = s.Pixels;
    s.Pixels.fill(0xEE);
    draw();
    Floor f;
    f.Source.assign(s.Pixels.begin(), s.Pixels.end());
    for (int y = 0; y < ScreenHeight; ++y) {
        const uint8_t* row = s.Pixels.data() + y * ScreenWidth;
        int x = 0;
        while (x < ScreenWidth) {
            if (row[x] == 0xEE) {
                ++x;
                continue;
            }
            int start = x, end = x + 1;
            // Gaps of up to eight unwritten pixels (a spaced tile, a glyph, a transparent run)
            // are bridged: one copy for the row.
            for (;;) {
                while (end < ScreenWidth && row[end] != 0xEE) ++end;
                int next = end;
                while (next < ScreenWidth && next - end <= 8 && row[next] == 0xEE) ++next;
                if (next >= ScreenWidth || next - end > 8) break;
                end = next;
            }
            for (int i = start; i < end; ++i) f.Bytes += row[i] != 0xEE;
            f.Runs.push_back({y * ScreenWidth + start, end - start});
            x = end;
        }
    }
    s.Pixels = saved;
    return f;
}

// The runs as the offsets of eight-byte copies, the last of a run overlapping the one before;
// a run shorter than eight bytes is copied as eight (the same source bytes round it).
std::vector<int> Chunks(const std::vector<Run>& runs, int size = ScreenWidth * ScreenHeight) {
    std::vector<int> chunks;
    for (const Run& r : runs) {
        int start = std::min(r.Offset, size - 8);
        int end = std::max(r.Offset + r.Length, start + 8);
        for (int o = start; o + 8 < end; o += 8) chunks.push_back(o);
        chunks.push_back(end - 8);
    }
    return chunks;
}

void CopyChunks(uint8_t* to, const uint8_t* from, const std::vector<int>& chunks) {
    for (int o : chunks) std::memcpy(to + o, from + o, 8);
}

void CopyRuns(benchmark::State& state, const Floor& f) {
    static std::vector<uint8_t> screen(ScreenWidth * ScreenHeight);
    std::vector<int> chunks = Chunks(f.Runs);
    for (auto _ : state) {
        CopyChunks(screen.data(), f.Source.data(), chunks);
        benchmark::ClobberMemory();
    }
    state.counters["runs"] = static_cast<double>(f.Runs.size());
    state.counters["bytes"] = f.Bytes;
}

// ---- put pixel: a 20 x 20 square, one call a pixel
void PutPixels() {
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) PutPixel(100 + x, 100 + y, (x + y) & 15);
}
void BM_PutPixel400(benchmark::State& state) {
    SetUpLevel(0);
    for (auto _ : state) {
        PutPixels();
        benchmark::ClobberMemory();
    }
}
void BM_PutPixel400_Floor(benchmark::State& state) {
    SetUpLevel(0);
    CopyRuns(state, Trace(PutPixels));
}

// ---- one map tile, spaced 2:1
void BM_Tile(benchmark::State& state) {
    SetUpLevel(0);
    for (auto _ : state) {
        DrawTile(200, 120, 3);
        benchmark::ClobberMemory();
    }
}
void BM_Tile_Floor(benchmark::State& state) {
    SetUpLevel(0);
    CopyRuns(state, Trace([] { DrawTile(200, 120, 3); }));
}

// ---- the player's sprite, colour 0 transparent
void BM_Sprite(benchmark::State& state) {
    SetUpLevel(0);
    for (auto _ : state) {
        DrawPlayer(2);
        benchmark::ClobberMemory();
    }
}
void BM_Sprite_Floor(benchmark::State& state) {
    SetUpLevel(0);
    CopyRuns(state, Trace([] { DrawPlayer(2); }));
}

// ---- the whole play screen
void BM_Redraw(benchmark::State& state) {
    SetUpLevel(0);
    for (auto _ : state) {
        DrawPlayScreen();
        benchmark::ClobberMemory();
    }
}
// A memset of the screen, then row copies of the tiles' rows, the minimap's rows and the
// frames' rows and columns.
void BM_Redraw_Floor(benchmark::State& state) {
    SetUpLevel(0);
    DrawPlayScreen();
    std::vector<uint8_t> source(ScreenSurface().Pixels.begin(), ScreenSurface().Pixels.end());
    std::vector<Run> runs;
    for (int row = 1; row <= PageRows; ++row)
        for (int col = 1; col <= PageColumns; ++col)
            if (Cell(col, row) != Empty)
                for (int j = 0; j < 20; ++j)
                    runs.push_back({((row - 1) * 40 + 2 * j) * ScreenWidth + (col - 1) * 40, 39});
    for (int j = 1; j <= MapRows; ++j) runs.push_back({(437 + j) * ScreenWidth + 578, MapColumns});
    for (int y : {1, 400}) runs.push_back({y * ScreenWidth + 1, 639});
    for (int y : {436, 479}) runs.push_back({y * ScreenWidth + 576, 64});
    for (int y = 2; y < 400; ++y)
        for (int x : {1, 639}) runs.push_back({y * ScreenWidth + x, 1});
    for (int y = 437; y < 479; ++y)
        for (int x : {576, 639}) runs.push_back({y * ScreenWidth + x, 1});
    static std::vector<uint8_t> screen(ScreenWidth * ScreenHeight);
    std::vector<int> chunks = Chunks(runs);
    for (auto _ : state) {
        std::memset(screen.data(), 0, screen.size());
        CopyChunks(screen.data(), source.data(), chunks);
        benchmark::ClobberMemory();
    }
}

// ---- a play frame, the player standing still (no zombies)
void BM_FrameStill(benchmark::State& state) {
    SetUpLevel(0);
    for (auto _ : state) {
        // The countdown is held so that every frame draws the clock and nothing else.
        Game.FrameCount = 0;
        RunFrame();
        benchmark::ClobberMemory();
    }
}
void BM_FrameStill_Floor(benchmark::State& state) {
    SetUpLevel(0);
    CopyRuns(state, Trace([] {
                 Game.FrameCount = 0;
                 RunFrame();
             }));
}

// ---- a play frame with 16 zombies out (the last one is drawn every frame)
void BM_Frame16Zombies(benchmark::State& state) {
    SetUpLevel(16);
    for (auto _ : state) {
        Game.FrameCount = 0;
        Game.ZombieTick = 2;
        RunFrame();
        benchmark::ClobberMemory();
    }
}
void BM_Frame16Zombies_Floor(benchmark::State& state) {
    SetUpLevel(16);
    CopyRuns(state, Trace([] {
                 Game.FrameCount = 0;
                 Game.ZombieTick = 2;
                 RunFrame();
             }));
}

// ---- one zombie's step: its cell erased, the sprite drawn in the next
void ZombieStepAndBack(int k) {
    ZombieEntry& z = Zombie(k);
    int col = z.Col, row = z.Row;
    StepZombie(k);
    // Back where it was, so that every iteration takes the same step.
    Cell(z.Col, z.Row) = Empty;
    z.Col = z.PrevCol = static_cast<int8_t>(col);
    z.Row = z.PrevRow = static_cast<int8_t>(row);
    Cell(col, row) = ZombieCell;
}
void BM_ZombieStep(benchmark::State& state) {
    SetUpLevel(16);
    for (auto _ : state) {
        ZombieStepAndBack(3);
        benchmark::ClobberMemory();
    }
}
void BM_ZombieStep_Floor(benchmark::State& state) {
    SetUpLevel(16);
    CopyRuns(state, Trace([] { ZombieStepAndBack(3); }));
}

#if __has_include("platform/screen/present.h")
// ---- a cell-sized change (40 x 40) as a window presents it: compared with what the window
// shows, converted at scale 2 into a 1280 x 960 picture and copied into what is shown. The
// floor: row copies of the same 80 rows of 320 bytes.
constexpr int OutPitch = 2 * ScreenWidth * 4;
constexpr PixelBox ChangedCell{200, 120, 240, 160};

void BM_PresentCell(benchmark::State& state) {
    static ScreenPixels shown{}, now{}, copied{};
    static std::vector<uint8_t> out(static_cast<size_t>(OutPitch) * 2 * ScreenHeight);
    std::array<uint32_t, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[i] = Palette[i];
    for (int y = ChangedCell.Top; y < ChangedCell.Bottom; ++y)
        for (int x = ChangedCell.Left; x < ChangedCell.Right; ++x)
            now[y * ScreenWidth + x] = static_cast<uint8_t>(1 + (x * y) % 15);
    for (auto _ : state) {
        int differing = 0;
        PixelBox d = DifferingBox(shown, now, ChangedCell, differing);
        ConvertBox(now, d, colours, out.data(), OutPitch, 2);
        // Into a copy, so that every round finds the whole cell changed.
        CopyBox(copied, now, d);
        benchmark::ClobberMemory();
    }
}
void BM_PresentCell_Floor(benchmark::State& state) {
    static std::vector<uint8_t> out(static_cast<size_t>(OutPitch) * 2 * ScreenHeight);
    static std::vector<uint8_t> source(out.size(), 7);
    std::vector<Run> runs;
    for (int y = 2 * ChangedCell.Top; y < 2 * ChangedCell.Bottom; ++y)
        runs.push_back({y * OutPitch + 2 * ChangedCell.Left * 4, 2 * ChangedCell.Width() * 4});
    std::vector<int> chunks = Chunks(runs, static_cast<int>(out.size()));
    for (auto _ : state) {
        CopyChunks(out.data(), source.data(), chunks);
        benchmark::ClobberMemory();
    }
}
#define PRESENT_FIGURE FIGURE(PresentCell)
#else
#define PRESENT_FIGURE
#endif

#define FIGURE(name)                                                                               \
    BENCHMARK(BM_##name);                                                                          \
    BENCHMARK(BM_##name##_Floor)
FIGURE(PutPixel400);
FIGURE(Tile);
FIGURE(Sprite);
FIGURE(Redraw);
FIGURE(FrameStill);
FIGURE(Frame16Zombies);
FIGURE(ZombieStep);
PRESENT_FIGURE;

// Prints every figure beside its floor with the ratio, after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
            order.push_back(r.benchmark_name());
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-22s %12s %12s %8s\n", "figure", "ns", "floor ns", "ratio");
        for (const std::string& name : order) {
            if (name.size() > 6 && name.compare(name.size() - 6, 6, "_Floor") == 0) continue;
            auto floor = times.find(name + "_Floor");
            if (floor == times.end()) continue;
            std::printf("%-22s %12.1f %12.1f %7.1fx\n", name.substr(3).c_str(), times[name],
                        floor->second, times[name] / floor->second);
        }
        std::fflush(stdout);
    }

  private:
    std::map<std::string, double> times;
    std::vector<std::string> order;
};
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
