#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Before any backend is set the services still work: no screen, no keys, no time.
class NoBackend : public Backend {
  public:
    bool Open() override { return false; }
    void KeyboardEmpty(bool) override {}
    void Delay(int) override {}
    void PaceFrame() override {}
    [[noreturn]] void End(int code) override { std::exit(code); }
};
NoBackend noBackend;
Backend* current = &noBackend;
} // namespace

void Backend::Write(const char* text, unsigned long size) {
    std::fwrite(text, 1, size, stdout);
    std::fflush(stdout);
}

Backend& CurrentBackend() {
    return *current;
}
void SetBackend(Backend* backend) {
    current = backend ? backend : &noBackend;
}
