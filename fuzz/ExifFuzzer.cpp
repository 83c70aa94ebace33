// Feeds arbitrary bytes to the EXIF block's parser as a block's TIFF
// structure, then rewrites what it accepts the ways a save does: a parsed
// block must always lay out again into a block that parses.
#include <cstdint>
#include <vector>

#include "document/files/Exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using velmora::exif::ExifBlock;
  const auto block = ExifBlock::Parse(data, size);
  if (!block) return 0;
  const std::vector<uint8_t> thumbnail(300, 0xAB);
  for (bool makerNote : {true, false}) {
    const std::vector<uint8_t> out = block->Write({640, 480, &thumbnail, makerNote});
    if (!ExifBlock::Parse(out.data(), out.size())) __builtin_trap();
  }
  const std::vector<uint8_t> payload = velmora::exif::JpegPayload(*block, 640, 480, nullptr);
  if (payload.size() > velmora::exif::kMaxPayload) __builtin_trap();
  return 0;
}
