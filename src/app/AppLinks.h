// The program's links out: its help page and its web pages, opened by the
// desktop's own "open" action.
#pragma once

#include <string>

namespace velmora {

constexpr const char* kTutorialUrl = "https://velmora.org/tutorial";
constexpr const char* kExamplesUrl = "https://velmora.org/examples";
constexpr const char* kTemplatesUrl = "https://velmora.org/templates";
constexpr const char* kHomeUrl = "https://velmora.org/";

void OpenHelp(const std::string& exeFolder);
void OpenWebPage(const char* url);

}  // namespace velmora
