// What a photo carries besides its pixels and Velmora keeps when the photo
// is saved again: the camera's EXIF block and the colour profile. Read
// alongside the pixels, handed back to the writer through SaveParams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

struct PhotoMetadata {
  // The TIFF structure of the EXIF block (byte order mark first, without
  // the "Exif\0\0" of a JPEG segment); only blocks that parse are kept.
  std::vector<uint8_t> exif;
  // An ICC profile, as stored.
  std::vector<uint8_t> icc;

  bool Empty() const { return exif.empty() && icc.empty(); }
  void Clear() {
    exif.clear();
    icc.clear();
  }
};

// True when `data` looks like an ICC profile: its header's size field
// matches and it has the profile signature.
bool IsIccProfile(const uint8_t* data, std::size_t size);
// True when the profile describes the pixels written: RGB for colour,
// grey for grey (a CMYK camera file decoded to RGB keeps no profile).
bool IccFitsPixels(const std::vector<uint8_t>& icc, bool grey);

}  // namespace velmora
