// Scratch memory for whole-picture work planes, reporting a failed
// allocation instead of throwing. Large blocks are mapped from the system
// and ask for huge pages: such planes are filled right after they are taken
// and often walked down their columns, and with small pages nearly every
// step costs a page fault or a page-table walk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

class ScratchBlock {
 public:
  ScratchBlock() = default;
  explicit ScratchBlock(std::size_t bytes) { Allocate(bytes); }
  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;
  ~ScratchBlock() { Free(); }

  // Replaces the block by one of at least `bytes` bytes (not zeroed);
  // false, and empty, when the memory cannot be had.
  bool Allocate(std::size_t bytes);
  void Free();
  uint8_t* Data() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  uint8_t* data_ = nullptr;
  std::size_t mapped_ = 0;  // 0: from the heap
};

}  // namespace velmora
