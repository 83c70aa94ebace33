#include "batch/Treatment.h"

namespace velmora::batch {


const std::vector<ToolOption>& ToolOptions() {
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
