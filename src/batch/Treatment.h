// One step of velmora-batch's treatment, in the order given on the command
// line: an operation (--op) or a command of the editor's tools, which runs
// exactly the chain the window runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/canvas/LayerCanvas.h"

namespace velmora::batch {

struct Treatment {
  std::string text;  // as given, for messages
  // Runs on the photo's canvas; returns "" or the reason it could not run.
  // Empty for an option that only changes an earlier step (--caption-font).
  std::function<std::string(LayerCanvas&)> run;
};

// A command-line option of a tool: "--image", say, with the help text of
// its usage and the parser of its value (nullopt and `error` set when the
// value is not understood).
struct ToolOption {
  const char* name;
  const char* help;
  std::function<std::optional<Treatment>(const std::string& value, std::string& error)> parse;
  // The option takes no value (parse is given "").
  bool flag = false;
};

// What the tools' options share in reading their values: the parts
// between commas, and an integer of at most nine digits within lo..hi.
std::vector<std::string> SplitCommas(const std::string& text);
bool ParseIntIn(const std::string& text, int lo, int hi, int& out);

// The tools' options, each list from the tool's own file, in the order
// of the help text.
const std::vector<ToolOption>& ToolOptions();
std::vector<ToolOption> ImageMenuOptions();  // ImageOptions.cpp
std::vector<ToolOption> EffectOptions();     // EffectOptions.cpp
std::vector<ToolOption> DecorOptions();      // DecorOptions.cpp
std::vector<ToolOption> CaptionOptions();    // CaptionOptions.cpp

}  // namespace velmora::batch
