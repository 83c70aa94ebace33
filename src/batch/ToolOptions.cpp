#include "batch/Treatment.h"

namespace velmora::batch {

// Each tool's options, from its own file.
std::vector<ToolOption> EffectOptions();

const std::vector<ToolOption>& ToolOptions() {
  static const std::vector<ToolOption> options = [] {
    std::vector<ToolOption> all;
    for (auto& o : EffectOptions()) all.push_back(std::move(o));
    return all;
  }();
  return options;
}

}  // namespace velmora::batch
