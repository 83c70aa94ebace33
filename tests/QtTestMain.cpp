// main() of every test that needs a QApplication: Qt's offscreen platform
// unless the environment chose another (test discovery runs the executable
// outside CTest's environment too), one application for the whole run.
// The offscreen screen is a desktop the main window fits on
// (OffscreenScreen.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryFile>
#include <cstdlib>
#include <string>

#include "OffscreenScreen.h"

int main(int argc, char** argv) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  QTemporaryFile screens;
  if (!platform || std::string(platform) == "offscreen") {
    if (screens.open()) {
      screens.write(QByteArray::fromStdString(velmora::test::OffscreenScreensJson()));
      screens.flush();
      setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.fileName().toStdString()).c_str(), 1);
    }
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
