// Loaded with LD_PRELOAD into the game or the peer: the moment the program first shows its
// window (CLOCK_REALTIME in nanoseconds) is written to the file LAIRS_FIRST_PRESENT names, and
// its resident memory a second later to the same file's ".rss" (kB).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "bench/present_hook.h"

namespace {
std::atomic<bool> noted{false};

void Note() {
    if (noted.exchange(true)) return;
    const char* path = std::getenv("LAIRS_FIRST_PRESENT");
    if (!path) return;
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    if (FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
        std::fclose(f);
    }
    std::string rssPath = std::string(path) + ".rss";
    std::thread([rssPath] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        FILE* status = std::fopen("/proc/self/status", "r");
        char line[256];
        long rss = -1;
        while (status && std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmRSS:", 6) == 0) rss = std::atol(line + 6);
        if (status) std::fclose(status);
        if (FILE* f = std::fopen(rssPath.c_str(), "w")) {
            std::fprintf(f, "%ld\n", rss);
            std::fclose(f);
        }
    }).detach();
}
} // namespace

void bench::Presented() {
    Note();
}
