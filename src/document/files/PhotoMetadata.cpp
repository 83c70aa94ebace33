#include "document/files/PhotoMetadata.h"

#include <cstring>

namespace velmora {

namespace {

constexpr std::size_t kIccHeaderSize = 128;
// A JPEG carries at most 255 segments of a profile; no real profile comes
// near that.
constexpr std::size_t kMaxIccSize = 255 * 65519;

}  // namespace

bool IsIccProfile(const uint8_t* data, std::size_t size) {
  if (!data || size < kIccHeaderSize || size > kMaxIccSize) return false;
  const uint32_t declared =
      uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | uint32_t{data[3]};
  return declared == size && std::memcmp(data + 36, "acsp", 4) == 0;
}

bool IccFitsPixels(const std::vector<uint8_t>& icc, bool grey) {
  if (!IsIccProfile(icc.data(), icc.size())) return false;
  return std::memcmp(icc.data() + 16, grey ? "GRAY" : "RGB ", 4) == 0;
}

}  // namespace velmora
