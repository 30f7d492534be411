// The open-addressing table of ids that the solver keeps its states and block sets in, and
// the mixing of a 64-bit key into its hash. The solver's benchmark puts the same states into
// one of these as the floor its search is measured against.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace levelcheck {

constexpr uint32_t NoNode = std::numeric_limits<uint32_t>::max();

inline uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Open addressing over ids; the caller keeps the keys and says when two are the same.
class IdTable {
  public:
    // Small at first: most searches hold few states, and the table doubles as they grow.
    IdTable() : slots(1 << 10) {}
    template <class Same> uint32_t Find(uint64_t hash, Same same) const {
        size_t mask = slots.size() - 1;
        for (size_t k = hash & mask;; k = (k + 1) & mask) {
            const Slot& s = slots[k];
            if (s.Id == NoNode) return NoNode;
            if (s.Hash == static_cast<uint32_t>(hash) && same(s.Id)) return s.Id;
        }
    }
    void Insert(uint64_t hash, uint32_t id) {
        if (2 * (count + 1) > slots.size()) Grow();
        Put({id, static_cast<uint32_t>(hash)});
        ++count;
    }

  private:
    struct Slot {
        uint32_t Id = NoNode;
        uint32_t Hash = 0;
    };
    void Put(Slot s) {
        size_t mask = slots.size() - 1;
        size_t k = s.Hash & mask;
        while (slots[k].Id != NoNode) k = (k + 1) & mask;
        slots[k] = s;
    }
    void Grow() {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        for (const Slot& s : old)
            if (s.Id != NoNode) Put(s);
    }
    std::vector<Slot> slots;
    size_t count = 0;
};

} // namespace levelcheck
