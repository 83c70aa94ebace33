// velmora-batch run as a process in a scratch folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/files/ImageFile.h"
#include "imaging/IEBitmap.h"

namespace velmora::test {

namespace fs = std::filesystem;

// status is the program's exit code, or -1 when it did not exit normally; err is what it wrote on
// stderr.
struct RunResult {
  int status = -1;
  std::string err;
};

// Wraps s in single quotes for the shell. A quote inside becomes '\'' (close, escaped quote,
// reopen), so it's gives 'it'\''s'.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process and test name, emptied first, so that parallel runs and leftovers of
    // an earlier run do not meet.
    dir_ = fs::temp_directory_path() /
           ("velmora-batch-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // `program`: velmora-batch, or a copy of it in a folder of the test's own.
  RunResult Run(const std::vector<std::string>& args, const std::string& program = VELMORA_BATCH) {
    std::string cmd = Quote(program);
    for (const auto& a : args) {
      cmd += ' ';  // not " " + Quote(a): g++ 12 warns wrongly (-Wrestrict) on that
      cmd += Quote(a);
    }
    const std::string errFile = Path("stderr.txt");
    // --quiet goes after the caller's arguments. stderr is caught in a file that is read and then
    // removed, so each Run sees only its own messages.
    cmd += " --quiet 2>" + Quote(errFile) + " >/dev/null";
    const int raw = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.err = ss.str();
    fs::remove(errFile);
    return r;
  }

  // A small colour picture with distinct pixels.
  std::string MakePhoto(const std::string& name, int w = 8, int h = 6) {
    // Each channel is cast to 8 bits, wrapping modulo 256 on wider or taller photos; the default 8
    // x 6 gives every pixel its own colour.
    IEBitmap bmp(w, h, IEPixelFormat::ie24RGB);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        bmp.Pixel24(x, y) = IETriple{static_cast<uint8_t>(20 * x), static_cast<uint8_t>(30 * y),
                                     static_cast<uint8_t>(200 - 10 * x - 5 * y)};
    const std::string path = Path(name);
    EXPECT_TRUE(WriteImage(path, bmp).ok);
    return path;
  }

  IEBitmap Read(const std::string& path) {
    IEBitmap bmp;
    EXPECT_TRUE(ReadImage(path, bmp).ok) << path;
    return bmp;
  }

  fs::path dir_;
};

}  // namespace velmora::test
