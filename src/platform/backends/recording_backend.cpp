#include "platform/backends/recording_backend.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/files/files.h"
#include "platform/files/textfile.h"
#include "platform/keys/keyboard_feed.h"

std::string RecordingHeading(std::string_view where) {
    std::string read = TextFilePath("Chars/levels.txt");
    const char* levels = read.c_str();
    std::time_t now = std::time(nullptr);
    char when[80] = "an unknown time";
    // As strftime's "%Y-%m-%d %H:%M:%S UTC" writes it: the page's runtime would carry a
    // strftime of its own for this one line.
    if (std::tm* utc = std::gmtime(&now))
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d UTC", utc->tm_year + 1900,
                      utc->tm_mon + 1, utc->tm_mday, utc->tm_hour, utc->tm_min, utc->tm_sec);
    // The file by its name alone: a tape is shared, and the folders it lies in are the
    // recorder's own. The size and the CRC-32 tell the levels apart.
    std::string heading = "Recorded by lairs" + std::string(where) + " on " + when +
                          " with the levels file " +
                          std::filesystem::path(levels).filename().string();
    uint32_t crc = 0;
    uint64_t size = 0;
    char sum[64];
    if (FileCrc32(levels, crc, size)) {
        std::snprintf(sum, sizeof sum, " (%llu bytes, CRC-32 %08x)",
                      static_cast<unsigned long long>(size), crc);
        heading += sum;
    } else {
        heading += " (not readable)";
    }
    return heading;
}

RecordingBackend::RecordingBackend(Backend& in, Writer w) : inner(in), write(std::move(w)) {
    ListenToTypedKeys([this](std::string_view chars) {
        if (!stopped) keys.emplace_back(chars);
    });
}

RecordingBackend::~RecordingBackend() {
    ListenToTypedKeys(nullptr);
}

void RecordingBackend::Comment(std::string_view text) {
    WriteKeys();
    if (write) write(CommentLine(text));
    if (keep) keep(CommentLine(text));
}

void RecordingBackend::KeepAlongside(Writer k, int64_t units) {
    keep = std::move(k);
    keepEvery = units;
    keptUnits = this->units;
    kept.clear();
}

void RecordingBackend::QuietFrames(int frames) {
    if (keep) frames = static_cast<int>(std::min<int64_t>(frames, keepEvery / UnitsPerFrame));
    inner.QuietFrames(frames);
}

void RecordingBackend::QuietDelays(int delays) {
    if (keep) delays = std::min(delays, 1);
    inner.QuietDelays(delays);
}

void RecordingBackend::Emit(const std::string& after) {
    std::string out = RunSteps() + after;
    if (write && !out.empty()) write(out);
    if (keep) {
        std::string lines = RunStepsNotKept() + after;
        if (!lines.empty()) keep(lines);
    }
    pending.clear();
    kept.clear();
    keptUnits = units;
}

void RecordingBackend::KeepUp() {
    if (!keep || stopped || units - keptUnits < keepEvery) return;
    std::string out = RunStepsNotKept();
    kept = pending;
    keptUnits = units;
    if (!out.empty()) keep(out);
}

std::string RecordingBackend::RunStepsNotKept() const {
    std::string out;
    for (size_t i = 0; i < pending.size(); ++i) {
        const PendingRun& run = pending[i];
        int64_t n = run.N;
        if (i < kept.size()) {
            // A wait is one moment, given already; a run goes on from where it was given.
            if (run.Kind == StepKind::Wait) continue;
            n -= kept[i].N;
            if (n <= 0) continue;
        }
        out += StepLine({run.Kind, {}, n});
    }
    return out;
}

bool RecordingBackend::Open() {
    bool open = inner.Open();
    WriteKeys();
    return open;
}

void RecordingBackend::KeyboardEmpty(bool waiting) {
    // A single look is no moment of its own: keys a backend types there are written with the
    // moment before it, which the game cannot tell apart (it has not looked at the buffer since).
    if (waiting) Passed(StepKind::Wait, 0);
    inner.KeyboardEmpty(waiting);
    WriteKeys();
}

void RecordingBackend::Delay(int ms) {
    // Keys typed while the delay lasts enter at its end, as far as the game can tell.
    if (ms > 0) units += static_cast<int64_t>(ms) * UnitsPerMs;
    Passed(StepKind::Ms, ms > 0 ? ms : 0);
    inner.Delay(ms);
    WriteKeys();
}

void RecordingBackend::PaceFrame() {
    ++frames;
    units += UnitsPerFrame;
    Passed(StepKind::Frames, 1);
    inner.PaceFrame();
    WriteKeys();
}

void RecordingBackend::End(int code) {
    WriteKeys();
    // The steps since the last keys, and a wait that is still waiting when the game ends: a
    // replay stops as soon as its tape runs out, so without it the replay would stop short
    // of the end, before the game has even read the last keys.
    if (!stopped) Emit(StepLine({StepKind::Wait}));
    pending.clear();
    stopped = true;
    if (OnEnd) OnEnd(code);
    inner.End(code);
    std::abort(); // a backend's End never comes back
}

void RecordingBackend::StopHere() {
    if (!stopped) Emit(KeySteps());
    keys.clear();
    pending.clear();
    stopped = true;
}

std::string RecordingBackend::PendingSteps() const {
    return stopped ? std::string() : RunSteps() + KeySteps();
}

void RecordingBackend::Passed(StepKind kind, int64_t n) {
    // Keys typed at the moment before are written before this one counts.
    WriteKeys();
    if (!pending.empty() && pending.back().Kind == kind)
        pending.back().N += n;
    else
        pending.push_back({kind, n});
    KeepUp();
}

std::string RecordingBackend::RunSteps() const {
    std::string out;
    for (const PendingRun& run : pending) out += StepLine({run.Kind, {}, run.N});
    return out;
}

std::string RecordingBackend::KeySteps() const {
    std::string out, text;
    for (const std::string& key : keys) {
        text += key;
        // A lone 0 would take the next key's character as its scan code: its line ends here.
        if (key == std::string_view("\0", 1)) {
            out += StepLine({StepKind::Type, text});
            text.clear();
        }
    }
    if (!text.empty()) out += StepLine({StepKind::Type, text});
    return out;
}

void RecordingBackend::WriteKeys() {
    if (keys.empty() || stopped) return;
    std::string out = KeySteps();
    keys.clear();
    Emit(out);
}
