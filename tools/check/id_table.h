// The open-addressing table the solver keeps its states and its block sets in, and the store
// of fixed-size records beside it. The solver's benchmark puts the same states into an IdTable
// as the floor its search is measured against.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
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

// Records by number, in chunks that never move: growing copies nothing, so a store never
// holds its records twice, not even for a moment.
template <class T> class Chunked {
  public:
    static constexpr size_t ChunkBits = 14;
    T& operator[](size_t i) { return chunks[i >> ChunkBits][i & Mask]; }
    const T& operator[](size_t i) const { return chunks[i >> ChunkBits][i & Mask]; }
    void push_back(const T& value) {
        if ((count & Mask) == 0) chunks.push_back(std::make_unique<T[]>(size_t{1} << ChunkBits));
        chunks.back()[count & Mask] = value;
        ++count;
    }
    size_t size() const { return count; }
    size_t Bytes() const {
        return chunks.size() * (sizeof(T) << ChunkBits) + chunks.capacity() * sizeof(void*);
    }

  private:
    static constexpr size_t Mask = (size_t{1} << ChunkBits) - 1;
    std::vector<std::unique_ptr<T[]>> chunks;
    size_t count = 0;
};

// Open addressing over the ids 0, 1, 2, ... of records the caller keeps: a slot is 32 bits, an
// id and a few bits of its hash, and the caller says whether a record is the one looked for.
// Growing, the table is made anew from the records' hashes, in the order of their ids, once
// the old one is let go. The caller works a hash out once, for Prefetch and Find.
class IdTable {
  public:
    static constexpr uint32_t IdBits = 27;
    // Ids from 0 to below MaxIds.
    static constexpr uint32_t MaxIds = (uint32_t{1} << IdBits) - 1;
    // Where Find ended: the id found, or NoNode and the free slot the key would take.
    struct Place {
        uint32_t Id;
        size_t Slot;
    };
    // Small at first: most searches hold few states, and the table doubles as they grow.
    IdTable() : slots(size_t{1} << 10, Free) {}
    template <class Same> Place Find(uint64_t hash, Same same) const {
        const size_t mask = slots.size() - 1;
        const uint32_t tag = Tag(hash);
        for (size_t k = hash & mask;; k = (k + 1) & mask) {
            uint32_t s = slots[k];
            if (s == Free) return {NoNode, k};
            if ((s & ~IdMask) == tag && same(s & IdMask)) return {s & IdMask, k};
        }
    }
    // Asks for the slot Find(hash) looks at first, to be at hand by then.
    void Prefetch(uint64_t hash) const { __builtin_prefetch(&slots[hash & (slots.size() - 1)]); }
    // Puts id, the next one, into the free slot Find gave for its hash. Growing, hashOf(i)
    // gives the hash of each id i so far.
    template <class HashOf> void Add(Place free, uint64_t hash, HashOf hashOf) {
        slots[free.Slot] = Tag(hash) | count;
        if (2 * ++count > slots.size()) {
            size_t size = slots.size() * 2;
            slots = std::vector<uint32_t>(); // let go before the new one is taken
            slots.assign(size, Free);
            const size_t mask = size - 1;
            for (uint32_t id = 0; id < count; ++id) {
                uint64_t h = hashOf(id);
                size_t k = h & mask;
                while (slots[k] != Free) k = (k + 1) & mask;
                slots[k] = Tag(h) | id;
            }
        }
    }
    uint32_t Size() const { return count; }
    size_t Bytes() const { return slots.size() * sizeof(uint32_t); }
    // What the table will hold once more ids have come.
    size_t BytesAfter(size_t more) const {
        size_t size = slots.size();
        while (2 * (count + more) > size) size *= 2;
        return size * sizeof(uint32_t);
    }

  private:
    static constexpr uint32_t IdMask = MaxIds;
    static constexpr uint32_t Free = std::numeric_limits<uint32_t>::max();
    // The hash's top bits, which no table of fewer than 2^37 slots looks at.
    static uint32_t Tag(uint64_t hash) { return static_cast<uint32_t>(hash >> 59) << IdBits; }
    std::vector<uint32_t> slots;
    uint32_t count = 0;
};

} // namespace levelcheck
