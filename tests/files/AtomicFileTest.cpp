// Replacing files: either the old content or the new one, never a mixture,
// and no temporary files left behind.
#include "document/files/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileTestUtil.h"

namespace velmora::test {
namespace {

// Chooses unnamed or named temporary files for one scope.
struct UnnamedTemporaries {
  explicit UnnamedTemporaries(bool allow) { AtomicFile::AllowUnnamedTemporaries(allow); }
  ~UnnamedTemporaries() { AtomicFile::AllowUnnamedTemporaries(true); }
};

class AtomicFileTest : public TempDirTest {
 protected:
  mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
};

TEST_F(AtomicFileTest, CreatesAndReplacesWithoutLeftovers) {
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(Path("settings.ini"), "first", 5, error)) << error;
  EXPECT_EQ(ReadBytes(Path("settings.ini")), ToBytes("first"));
  ASSERT_TRUE(WriteFileAtomically(Path("settings.ini"), "second, longer", 14, error)) << error;
  EXPECT_EQ(ReadBytes(Path("settings.ini")), ToBytes("second, longer"));
  ASSERT_TRUE(WriteFileAtomically(Path("settings.ini"), "", 0, error)) << error;
  EXPECT_TRUE(ReadBytes(Path("settings.ini")).empty());
  EXPECT_EQ(Entries(), std::vector<std::string>{"settings.ini"});
}

// The temporary file has no name until it is complete; where the file
// system has no unnamed files, it is a hidden one in the same folder.
TEST_F(AtomicFileTest, TemporaryFileIsUnnamedOrHiddenUntilCommit) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    UnnamedTemporaries mode(unnamed);
    WriteBytes(Path("list.txt"), ToBytes("old"));
    AtomicFile file(Path("list.txt"));
    std::string error;
    ASSERT_TRUE(file.Open(error)) << error;
    const std::string temp = file.TemporaryPath();
    if (unnamed) {
      EXPECT_EQ(temp, "");
      EXPECT_EQ(Entries(), std::vector<std::string>{"list.txt"});
    } else {
      EXPECT_EQ(temp.rfind(dir_ + "/.list.txt.", 0), 0u) << temp;
    }
    std::fputs("new", file.Stream());
    EXPECT_EQ(ReadBytes(Path("list.txt")), ToBytes("old"));  // not yet
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(ReadBytes(Path("list.txt")), ToBytes("new"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"list.txt"});
  }
}

// A process killed while it writes leaves no temporary file: it has no
// name yet. A named one (no unnamed files) is removed by a termination
// signal's handler through RemoveTemporaryFiles.
TEST_F(AtomicFileTest, AKilledWriterLeavesNothingBehind) {
  struct Case {
    const char* name;
    bool unnamed;
    int signal;
  } cases[] = {{"unnamed, SIGKILL", true, SIGKILL}, {"named, SIGTERM", false, SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path("photo.png"), ToBytes("old photo"));
    const ChildOutcome outcome = RunInChild(
        [&] {
          AtomicFile::AllowUnnamedTemporaries(c.unnamed);
          signal(SIGTERM, [](int sig) {
            RemoveTemporaryFiles();
            std::signal(sig, SIG_DFL);
            raise(sig);
          });
          AtomicFile file(Path("photo.png"));
          std::string error;
          if (!file.Open(error)) return 2;
          const std::vector<char> block(1 << 20, 'x');
          for (int i = 0; i < 4; ++i) std::fwrite(block.data(), 1, block.size(), file.Stream());
          std::fflush(file.Stream());
          raise(c.signal);
          return 3;
        },
        20);
    EXPECT_EQ(outcome.signal, c.signal) << outcome.Describe();
    EXPECT_EQ(Entries(), std::vector<std::string>{"photo.png"});
    EXPECT_EQ(ReadBytes(Path("photo.png")), ToBytes("old photo"));
  }
}

TEST_F(AtomicFileTest, AbandonedOrFailedWritesKeepTheOldContent) {
  const Bytes old = ToBytes("precious");
  WriteBytes(Path("data.bin"), old);
  std::string error;

  // The writer reports a failure: its reason comes through.
  EXPECT_FALSE(WriteFileAtomically(
      Path("data.bin"),
      [](std::FILE* f, std::string& why) {
        std::fputs("half of the new", f);
        why = "encoder gave up";
        return false;
      },
      error));
  EXPECT_EQ(error, "encoder gave up");
  EXPECT_EQ(ReadBytes(Path("data.bin")), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"data.bin"});

  // Dropped without Commit (an exception, an early return).
  {
    AtomicFile file(Path("data.bin"));
    ASSERT_TRUE(file.Open(error)) << error;
    std::fputs("never committed", file.Stream());
  }
  EXPECT_EQ(ReadBytes(Path("data.bin")), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"data.bin"});
}

TEST_F(AtomicFileTest, MissingFolderOrDirectoryInTheWayFails) {
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(Path("no/such/folder/file.txt"), "x", 1, error));
  EXPECT_EQ(error, std::strerror(ENOENT));

  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
  EXPECT_FALSE(WriteFileAtomically(Path("sub"), "x", 1, error));
  EXPECT_EQ(error, std::strerror(EISDIR));
  EXPECT_TRUE(std::filesystem::is_directory(Path("sub")));
  EXPECT_TRUE(std::filesystem::is_empty(Path("sub")));
  EXPECT_EQ(Entries(), std::vector<std::string>{"sub"});
}

TEST_F(AtomicFileTest, KeepsPermissionsAndFollowsLinks) {
  std::string error;
  WriteBytes(Path("private.txt"), ToBytes("a"));
  ASSERT_EQ(chmod(Path("private.txt").c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(Path("private.txt"), "b", 1, error)) << error;
  EXPECT_EQ(ModeOf(Path("private.txt")), 0640u);

  // A new file gets what the umask allows, not mkstemp's 0600.
  const mode_t old = umask(022);
  ASSERT_TRUE(WriteFileAtomically(Path("new.txt"), "c", 1, error)) << error;
  umask(old);
  EXPECT_EQ(ModeOf(Path("new.txt")), 0644u);

  // Writing through a link replaces the file it points at; the link stays.
  ASSERT_EQ(symlink("private.txt", Path("link.txt").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(Path("link.txt"), "through", 7, error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.txt")));
  EXPECT_EQ(ReadBytes(Path("private.txt")), ToBytes("through"));
}

// Names up to the file system's limit (255 bytes) save like any other: the
// temporary file's name is cut to fit, also in the middle of a long
// multi-byte name.
TEST_F(AtomicFileTest, NamesUpToTheLimitCanBeSaved) {
  std::vector<std::string> names;
  for (std::size_t length : {247u, 248u, 251u, 255u}) names.push_back(std::string(length - 4, 'n') + ".png");
  std::string accented;
  while (accented.size() + 2 <= 251) accented += "\xc3\xa9";
  names.push_back(accented + ".png");
  for (const bool unnamed : {true, false}) {
    UnnamedTemporaries mode(unnamed);
    for (const std::string& name : names) {
      SCOPED_TRACE(std::to_string(name.size()) + (unnamed ? " unnamed" : " named"));
      std::string error;
      ASSERT_TRUE(WriteFileAtomically(Path(name), "x", 1, error)) << error;
      ASSERT_TRUE(WriteFileAtomically(Path(name), "yz", 2, error)) << error;
      EXPECT_EQ(ReadBytes(Path(name)), ToBytes("yz"));
      EXPECT_EQ(Entries(), std::vector<std::string>{name});
      std::filesystem::remove(Path(name));
    }
  }
}

// A link whose file does not exist yet is followed as any other: the file
// is created where the link points, and the link stays.
TEST_F(AtomicFileTest, ADanglingLinkIsFollowed) {
  ASSERT_EQ(mkdir(Path("photos").c_str(), 0755), 0);
  ASSERT_EQ(symlink("photos/new.png", Path("link.png").c_str()), 0);
  ASSERT_EQ(symlink("link.png", Path("link2.png").c_str()), 0);  // a chain of two
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(Path("link2.png"), "made", 4, error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.png")));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link2.png")));
  EXPECT_EQ(ReadBytes(Path("photos/new.png")), ToBytes("made"));
}

// A writable file in a folder that cannot be written: the message says it
// is the folder. Run as nobody, since root may write anywhere.
TEST_F(AtomicFileTest, AReadOnlyFolderIsNamedInTheMessage) {
  WriteBytes(Path("photo.png"), ToBytes("old"));
  ASSERT_EQ(chmod(Path("photo.png").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    const ChildOutcome outcome = RunInChild(
        [&] {
          AtomicFile::AllowUnnamedTemporaries(unnamed);
          std::string error;
          if (WriteFileAtomically(Path("photo.png"), "new", 3, error)) return 2;
          if (error != "the folder " + dir_ + " cannot be written (Permission denied)") {
            std::fprintf(stderr, "message: %s\n", error.c_str());
            return 3;
          }
          return 0;
        },
        20, true);
    EXPECT_TRUE(outcome.Succeeded()) << outcome.Describe();
  }
  chmod(dir_.c_str(), 0700);
  EXPECT_EQ(ReadBytes(Path("photo.png")), ToBytes("old"));
}

}  // namespace
}  // namespace velmora::test
