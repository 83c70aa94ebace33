// Qt's offscreen platform with a screen of a common desktop's size, rather
// than the platform's own 800 x 600, which is smaller than the main
// window's design size.
#pragma once

#include <string>

namespace velmora::test {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

// The platform's configuration file for that screen; QT_QPA_PLATFORM is
// then "offscreen:configfile=" + its path.
inline std::string OffscreenScreensJson() {
  return "{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": " + std::to_string(kScreenWidth) +
         ", \"height\": " + std::to_string(kScreenHeight) + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}";
}

}  // namespace velmora::test
