// Several photos at once for velmora-batch. Decoding and encoding a photo
// run on one thread, so a folder goes through as many photos at a time as
// there are cores, but never more than fit in a quarter of physical memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace velmora::batch {

class PhotoRunner;

// What one photo's work tells the runner.
class PhotoSlot {
 public:
  // The photo is decoded, width x height: its memory counts from now on.
  void Loaded(int width, int height);

 private:
  friend void RunPhotos(int, int, std::size_t, std::size_t, const std::function<void(int, PhotoSlot&)>&);
  PhotoSlot(PhotoRunner& runner, int index) : runner_(runner), index_(index) {}
  PhotoRunner& runner_;
  int index_;
};

// The memory a photo of width x height pixels is expected to take while it
// is treated: the picture and one working copy of it.
std::size_t PhotoFootprint(int width, int height);
std::size_t PhotoFootprint(uint64_t pixels);

// Runs work(i, slot) for every i in [0, count), up to `workers` at a time.
// A further photo starts only when the photos under way (those not yet
// decoded counted as large as the largest so far) and one more of that
// size fit in `memoryBudget`. Before any photo is decoded, the photos are
// counted as large as the reader lets through (`largestFootprint`): where
// that fits several times, the first photos start together, otherwise one
// at a time. A photo always starts when none is under way.
// Returns when every photo is done; work must not throw.
void RunPhotos(int count, int workers, std::size_t memoryBudget, std::size_t largestFootprint,
               const std::function<void(int index, PhotoSlot& slot)>& work);

// The cores (VELMORA_THREADS when set), at most `count`, at least 1.
int PhotoWorkers(int count);
// A quarter of physical memory.
std::size_t PhotoMemoryBudget();

}  // namespace velmora::batch
