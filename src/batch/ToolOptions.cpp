/*
 * Shared helpers for reading the tools' option values, and the one list of all tool options.
 * SplitCommas and ParseIntIn serve the tools' own parsers. ToolOptions joins the image, effect,
 * decor and caption lists once, in the order their help is printed.
 */
#include "batch/Treatment.h"

#include <cstdlib>

namespace velmora::batch {

// Always returns at least one part and keeps empty fields: "" gives {""}, and "a,,b" gives
// {"a","","b"}.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const auto comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

bool ParseIntIn(const std::string& text, int lo, int hi, int& out) {
  // At most nine characters, a sign included, keeps every accepted value within an int, so strtol
  // cannot overflow here.
  if (text.empty() || text.size() > 9) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

const std::vector<ToolOption>& ToolOptions() {
  // Built on the first call and then reused; the static's initialisation runs only once, even when
  // called from several threads.
  static const std::vector<ToolOption> options = [] {
    std::vector<ToolOption> all;
    for (auto& o : ImageMenuOptions()) all.push_back(std::move(o));
    for (auto& o : EffectOptions()) all.push_back(std::move(o));
    for (auto& o : DecorOptions()) all.push_back(std::move(o));
    for (auto& o : CaptionOptions()) all.push_back(std::move(o));
    return all;
  }();
  return options;
}

}  // namespace velmora::batch
