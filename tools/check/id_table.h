// The open-addressing tables the solver keeps its states and its block sets in. The solver's
// benchmark puts the same states into a StateTable as the floor its search is measured
// against.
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

// The hash of a search state (block set << 15 | position << 3 | pending key): states of one
// block set with positions near each other lie near each other in the table, so that the
// states a frame leads to are mostly found in memory the state before brought in.
// It is the hash of the block set, the same for all of the set's states, with the rest added.
inline uint64_t BlockSetHash(uint64_t key) {
    return Mix(key >> 15);
}
inline uint64_t StateHash(uint64_t key) {
    return BlockSetHash(key) + (key & 0x7FFF);
}

// The search's states, open addressing by StateHash: each slot holds a state's id and 32 bits
// of its hash; the caller keeps the keys and says when two are the same. The caller works the
// hash out once, for Prefetch and Find.
class StateTable {
  public:
    struct Slot {
        uint32_t Id = NoNode;
        uint32_t Hash = 0;
    };
    StateTable() : slots(1 << 10) {}
    // The slot of the key of this StateHash; when the key is not in the table, the free slot
    // it would take, with Id NoNode and the hash already in it (good until the next Add).
    template <class Same> Slot& Find(uint64_t hash, Same same) {
        size_t mask = slots.size() - 1;
        for (size_t k = hash & mask;; k = (k + 1) & mask) {
            Slot& s = slots[k];
            if (s.Id == NoNode) {
                s.Hash = static_cast<uint32_t>(hash);
                return s;
            }
            if (s.Hash == static_cast<uint32_t>(hash) && same(s.Id)) return s;
        }
    }
    // Asks for the slot Find(hash) looks at first, to be at hand by then.
    void Prefetch(uint64_t hash) const { __builtin_prefetch(&slots[hash & (slots.size() - 1)]); }
    // Puts a key into the free slot Find gave for it.
    void Add(Slot& free, uint32_t id) {
        free.Id = id;
        if (2 * ++count > slots.size()) Grow();
    }

  private:
    void Grow() {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        size_t mask = slots.size() - 1;
        for (const Slot& s : old) {
            if (s.Id == NoNode) continue;
            // The slot is found again from the hash's low 32 bits, all a table this size uses.
            size_t k = s.Hash & mask;
            while (slots[k].Id != NoNode) k = (k + 1) & mask;
            slots[k] = s;
        }
    }
    std::vector<Slot> slots;
    size_t count = 0;
};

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
