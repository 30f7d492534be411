#include "backend.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Before any backend is set the services still work: no screen, no keys, no time.
class NoBackend : public Backend {
  public:
    bool Open() override { return false; }
    void KeyboardEmpty(bool) override {}
    void Delay(int) override {}
    void FrameDone() override {}
    [[noreturn]] void End(int code) override { std::exit(code); }
    void Write(const char* text, unsigned long size) override {
        std::fwrite(text, 1, size, stdout);
        std::fflush(stdout);
    }
};
NoBackend noBackend;
Backend* current = &noBackend;
} // namespace

Backend& CurrentBackend() {
    return *current;
}
void SetBackend(Backend* backend) {
    current = backend ? backend : &noBackend;
}
