// The result of a costly per-colour function, remembered per colour. A
// photo repeats its colours, near each other above all: a direct-mapped
// table (up to 2^16 slots, 512 KB, fewer for small blocks) catches most of
// them. Each block of rows has its own, so threads share nothing; the
// function must give the same result for a colour wherever it is asked.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/IEBitmap.h"

namespace velmora {

class ColourCache {
 public:
  // For a block of about `pixels` pixels.
  explicit ColourCache(uint64_t pixels)
      : bits_(std::clamp(static_cast<int>(std::bit_width(pixels)), 8, 16)),
        slots_(new Slot[std::size_t{1} << bits_]()) {}

  template <class Fn>
  IETriple Get(IETriple in, Fn&& compute) {
    const uint32_t key = kUsed | uint32_t{in.r} << 16 | uint32_t{in.g} << 8 | in.b;
    Slot& slot = slots_[(key * 0x9E3779B1u) >> (32 - bits_)];
    if (slot.key != key) {
      slot.out = compute(in);
      slot.key = key;
    }
    return slot.out;
  }

 private:
  static constexpr uint32_t kUsed = 1u << 24;
  struct Slot {
    uint32_t key;  // kUsed | colour, 0 when empty
    IETriple out;
  };
  int bits_;
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace velmora
