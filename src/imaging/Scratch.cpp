/*
 * Gets and frees a ScratchBlock's memory. Requests of 8 MiB or more are mapped anonymously,
 * rounded up to whole 2 MiB units and given a huge-page hint; smaller ones come from the heap.
 * mapped_ tells Free which release to use.
 */
#include "imaging/Scratch.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace velmora {

bool ScratchBlock::Allocate(std::size_t bytes) {
  Free();
  // A request for zero bytes still gets one byte, so a successful Allocate never leaves data_
  // null.
  const std::size_t size = std::max<std::size_t>(1, bytes);
  constexpr std::size_t kHuge = std::size_t{1} << 21;
  if (size >= 4 * kHuge) {
    const std::size_t mapped = (size + kHuge - 1) / kHuge * kHuge;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    madvise(p, mapped, MADV_HUGEPAGE);
    data_ = static_cast<uint8_t*>(p);
    mapped_ = mapped;
  } else {
    data_ = new (std::nothrow) uint8_t[size];
  }
  return data_ != nullptr;
}

void ScratchBlock::Free() {
  if (mapped_)
    munmap(data_, mapped_);
  else
    delete[] data_;
  data_ = nullptr;
  mapped_ = 0;
}

}  // namespace velmora
