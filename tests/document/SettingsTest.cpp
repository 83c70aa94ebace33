// Conf.ini: read with defaults for whatever is missing or garbled, written
// back in place in the order of its keys, colours as names or $00BBGGRR.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "ChildProcess.h"
#include "document/DocumentFixture.h"
#include "document/RecentList.h"
#include "document/Settings.h"

namespace velmora::test {
namespace {

// Fixture for the Settings tests. Each test has its own folder, dir_, and Conf.ini is written and
// read there. XDG_CONFIG_HOME points inside that folder for the length of the test, so a fallback
// write lands in user-config under dir_.
class SettingsTest : public DocumentTest {
 protected:
  // A failed write falls back to the user's folder: never the real one.
  void SetUp() override {
    DocumentTest::SetUp();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied at once because the pointer from std::getenv may not survive setenv. The
    // optional keeps an unset variable apart from one set to an empty string.
    oldConfigHome_ = old ? std::optional<std::string>(old) : std::nullopt;
    // The third argument 1 replaces any value already set.
    setenv("XDG_CONFIG_HOME", Path("user-config").c_str(), 1);
  }
  void TearDown() override {
    // The environment is put back exactly as it was. An earlier value is restored, and a variable
    // that was unset is removed, so later tests in the same process see what they would have seen.
    if (oldConfigHome_)
      setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    DocumentTest::TearDown();
  }
  // This is empty when XDG_CONFIG_HOME was unset before the test.
  std::optional<std::string> oldConfigHome_;

  // Writes `content` as Conf.ini in dir_, then builds Settings over that folder and loads it.
  Settings LoadFrom(const std::string& content) {
    WriteText("Conf.ini", content);
    Settings s(dir_);
    s.Load();
    return s;
  }
  // A failed Save explains itself in `error`, which becomes the failure message. The file is read
  // back from dir_, not from Folder(), so this checks a write made in place.
  std::string SaveAndRead(Settings& s) {
    std::string error;
    EXPECT_TRUE(s.Save(error)) << error;
    return ReadText(Path("Conf.ini"));
  }
};

// Every key appears in the order Save writes them, with CRLF endings. The same text serves as
// input and as expected output, so any change of order, case or line ending breaks the round trips
// below.
const std::string kKnownFile =
    "[Base]\r\n"
    "Window=Custom\r\n"
    "Left=120\r\n"
    "Top=-8\r\n"
    "Width=1024\r\n"
    "Height=768\r\n"
    "Color=$000080FF\r\n"
    "Skin=Blue Steel\r\n"
    "Panel=Left\r\n"
    "SaveProp=No\r\n"
    "Skinable=Yes\r\n";

TEST_F(SettingsTest, AKnownFileIsReadAndWrittenBackByteForByte) {
  Settings s = LoadFrom(kKnownFile);
  // "Custom" reads as a normal window that has its own geometry, not as a maximized one.
  EXPECT_EQ(s.Window, WindowState::Normal);
  EXPECT_FALSE(s.StartMaximized);
  EXPECT_TRUE(s.CustomGeometry);
  EXPECT_EQ(s.Left, 120);
  EXPECT_EQ(s.Top, -8);
  EXPECT_EQ(s.Width, 1024);
  EXPECT_EQ(s.Height, 768);
  // The $ form is read as a hex number exactly as written. In $00BBGGRR this value has blue 00,
  // green 80 and red FF.
  EXPECT_EQ(s.Background, 0x000080FFu);
  EXPECT_EQ(s.Skin, "Blue Steel");
  EXPECT_EQ(s.Panel, PanelSide::Left);
  EXPECT_FALSE(s.SaveProp);
  EXPECT_EQ(s.Skinable, SkinSupport::Enabled);
  // Nothing was changed, so the save must give back the same bytes, CRLF included.
  EXPECT_EQ(SaveAndRead(s), kKnownFile);
}

TEST_F(SettingsTest, AMissingFileGivesTheDefaultsAndIsWrittenInKeyOrder) {
  Settings s(dir_);
  s.Load();
  EXPECT_EQ(s.Window, WindowState::Normal);
  EXPECT_FALSE(s.CustomGeometry);
  EXPECT_EQ(s.Width, 877);
  EXPECT_EQ(s.Height, 701);
  EXPECT_EQ(s.Background, clBtnFace);
  EXPECT_EQ(s.Skin, "");
  EXPECT_EQ(s.Panel, PanelSide::Right);
  EXPECT_TRUE(s.SaveProp);
  // Skinable loads as Unset, yet the file written below says Skinable=Yes.
  EXPECT_EQ(s.Skinable, SkinSupport::Unset);

  // Setting Left and Top is enough for a Normal window to write Window=Custom and all four
  // geometry keys, although CustomGeometry was false after loading.
  s.Left = 10;
  s.Top = 20;
  // A file made from nothing gets every key in the fixed order with CRLF endings, including an
  // empty Skin= line.
  EXPECT_EQ(SaveAndRead(s),
            "[Base]\r\nWindow=Custom\r\nLeft=10\r\nTop=20\r\nWidth=877\r\nHeight=701\r\nColor=clBtnFace\r\n"
            "Skin=\r\nPanel=Right\r\nSaveProp=Yes\r\nSkinable=Yes\r\n");
}

// Each case loads one damaged file and checks only the fields it concerns. The other fields fall
// back on their own.
TEST_F(SettingsTest, GarbledValuesFallBackOneByOne) {
  struct Case {
    const char* name;
    std::string content;
    std::function<void(const Settings&)> check;
  };
  // The binary case is built with an explicit length of 22 so its embedded NUL bytes stay in the
  // string.
  const std::vector<Case> cases = {
      {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0[Base\0]\r\n==\r\n", 22),
       [](const Settings& s) {
         EXPECT_FALSE(s.CustomGeometry);
         EXPECT_EQ(s.Background, clBtnFace);
         EXPECT_EQ(s.Panel, PanelSide::Right);
       }},
      {"geometry not numbers",
       "[Base]\r\nWindow=Custom\r\nLeft=abc\r\nTop=1\r\nWidth=800\r\nHeight=600\r\n",
       [](const Settings& s) {
         // One bad number drops the whole custom geometry. Width and height go back to 877 x 701,
         // not to the 800 x 600 that were read.
         EXPECT_FALSE(s.CustomGeometry);
         EXPECT_EQ(s.Width, 877);
         EXPECT_EQ(s.Height, 701);
       }},
      {"size not positive", "[Base]\r\nWindow=Custom\r\nLeft=0\r\nTop=0\r\nWidth=0\r\nHeight=600\r\n",
       [](const Settings& s) { EXPECT_FALSE(s.CustomGeometry); }},
      {"unknown window word", "[Base]\r\nWindow=max\r\nLeft=1\r\nTop=1\r\nWidth=800\r\nHeight=600\r\n",
       [](const Settings& s) {
         // An unknown Window word counts as Normal, and it also throws away the valid geometry
         // that follows it. Geometry counts only with Window=Custom.
         EXPECT_EQ(s.Window, WindowState::Normal);
         EXPECT_FALSE(s.StartMaximized);
         EXPECT_FALSE(s.CustomGeometry);
       }},
      {"maximized", "[Base]\r\nWindow=Max\r\n",
       [](const Settings& s) {
         // StartMaximized records that the loaded file asked for a maximized window.
         EXPECT_EQ(s.Window, WindowState::Maximized);
         EXPECT_TRUE(s.StartMaximized);
       }},
      {"bad colour", "[Base]\r\nColor=clNoSuchColour\r\n",
       [](const Settings& s) { EXPECT_EQ(s.Background, clBtnFace); }},
      {"colour forms", "[base]\nCOLOR = $00FF0000 \n",
       [](const Settings& s) { EXPECT_EQ(s.Background, 0x00FF0000u); }},
      {"decimal colour", "[Base]\r\nColor=255\r\n", [](const Settings& s) { EXPECT_EQ(s.Background, 0xFFu); }},
      {"only exact words count", "[Base]\r\nPanel=left\r\nSaveProp=no\r\nSkinable=YES\r\n",
       [](const Settings& s) {
         // Section and key names are matched without regard to case, and spaces around = are
         // trimmed, as "colour forms" shows. The words that are values must match exactly, so
         // "left", "no" and "YES" leave their defaults.
         EXPECT_EQ(s.Panel, PanelSide::Right);
         EXPECT_TRUE(s.SaveProp);
         EXPECT_EQ(s.Skinable, SkinSupport::Unset);
       }},
      {"skins off", "[Base]\r\nSkinable=No\r\n",
       [](const Settings& s) { EXPECT_EQ(s.Skinable, SkinSupport::Disabled); }},
      {"keys of another section", "[Other]\r\nPanel=Left\r\n[Base]\r\nSkin=Mac\r\n",
       [](const Settings& s) {
         // Keys count only inside [Base], so Panel=Left under [Other] is ignored.
         EXPECT_EQ(s.Panel, PanelSide::Right);
         EXPECT_EQ(s.Skin, "Mac");
       }},
  };
  for (const Case& c : cases) {
    // The trace names the failing case, since every case reloads the same Conf.ini.
    SCOPED_TRACE(c.name);
    c.check(LoadFrom(c.content));
  }
}

// Colours that have a name are written by that name. 0x00F0CAA6, for instance, has the name
// clSkyBlue. All other colours are written as $ and eight hex digits, and reading the text back
// must give the same number.
TEST_F(SettingsTest, ColoursAreWrittenAsNamesOrAsDollarAndBgr) {
  const std::pair<Color, const char*> cases[] = {
      {clWhite, "clWhite"},
      {clBtnFace, "clBtnFace"},
      {0x00F0CAA6, "clSkyBlue"},
      {0x000080FF, "$000080FF"},  // red 255, green 128, blue 0
      {0x00123456, "$00123456"},
  };
  for (const auto& [colour, text] : cases) {
    SCOPED_TRACE(text);
    // Each case starts from kKnownFile, so only the Color line differs.
    Settings s = LoadFrom(kKnownFile);
    s.Background = colour;
    const std::string out = SaveAndRead(s);
    // The search includes the CRLF on both sides, so a longer value that merely begins with the
    // expected text cannot match.
    EXPECT_NE(out.find(std::string("\r\nColor=") + text + "\r\n"), std::string::npos) << out;
    // A separate Settings loads the written file, which proves the text parses back to the same
    // value.
    Settings back(dir_);
    back.Load();
    EXPECT_EQ(back.Background, colour);
  }
}

TEST_F(SettingsTest, WindowStateDecidesWhichGeometryKeysAreWritten) {
  // Minimized: the geometry in the file stays as it was.
  Settings s = LoadFrom(kKnownFile);
  s.Window = WindowState::Minimized;
  // The geometry becomes 5 everywhere, yet the output equals kKnownFile. A minimized window leaves
  // both the Window line and the geometry lines as they were.
  s.Left = s.Top = s.Width = s.Height = 5;
  EXPECT_EQ(SaveAndRead(s), kKnownFile);

  // Maximized: only Window changes.
  s = LoadFrom(kKnownFile);
  s.Window = WindowState::Maximized;
  std::string expected = kKnownFile;
  // "Custom" is 6 characters long. The expected file differs only in the Window word.
  expected.replace(expected.find("Custom"), 6, "Max");
  EXPECT_EQ(SaveAndRead(s), expected);

  // Back to normal from a maximized start: the geometry is written again.
  s.Load();
  // Reloading the file that was just saved with Window=Max sets StartMaximized. Switching back to
  // Normal then writes Custom and all four new values.
  EXPECT_TRUE(s.StartMaximized);
  s.Window = WindowState::Normal;
  s.Left = 1;
  s.Top = 2;
  s.Width = 300;
  s.Height = 200;
  const std::string out = SaveAndRead(s);
  EXPECT_NE(out.find("Window=Custom\r\nLeft=1\r\nTop=2\r\nWidth=300\r\nHeight=200\r\n"), std::string::npos) << out;
}

TEST_F(SettingsTest, OtherContentOfTheFileIsKept) {
  const std::string file =
      "; written by hand\n"
      "[Base]\n"
      "Skin = Old Skin\n"
      "Extra=1\n"
      "\n"
      "[Later]\n"
      "Key=Value\n";
  Settings s = LoadFrom(file);
  EXPECT_EQ(s.Skin, "Old Skin");
  // The window is minimized, so neither Window nor the geometry keys are written. The keys missing
  // from [Base] are added after its last key line, Extra=1, and before the blank line. They use
  // the file's LF endings, and the comment, the spaced Skin line and [Later] stay as they were.
  s.Window = WindowState::Minimized;
  EXPECT_EQ(SaveAndRead(s),
            "; written by hand\n"
            "[Base]\n"
            "Skin = Old Skin\n"
            "Extra=1\n"
            "Color=clBtnFace\n"
            "Panel=Right\n"
            "SaveProp=Yes\n"
            "Skinable=Yes\n"
            "\n"
            "[Later]\n"
            "Key=Value\n");
}

// A FIFO (or a device) in place of Conf.ini or Recent.lst would block the
// start for good; each is read in a child with a deadline.
TEST_F(SettingsTest, FilesThatAreNotRegularCountAsMissing) {
  // Named pipes take the place of both files. Opening one to read would wait for a writer.
  ASSERT_EQ(mkfifo(Path("Conf.ini").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(Path("Recent.lst").c_str(), 0600), 0);
  // The child returns 0 only when Load gave the defaults: no custom geometry and the design width.
  // The child gets a deadline, so a blocked read fails the test instead of hanging it.
  const ChildOutcome settings = RunInChild(
      [&] {
        Settings s(dir_);
        s.Load();
        return s.CustomGeometry || s.Width != Settings::kDesignWidth ? 1 : 0;
      },
      10);
  EXPECT_TRUE(settings.Succeeded()) << settings.Describe();
  const ChildOutcome recent = RunInChild(
      [&] {
        RecentList r;
        // The entry added first must be gone after both loads. Count() has to be 0, so loading a
        // file that is not regular leaves an empty list.
        r.AddToRecent("/old.jpg");
        r.Load(Path("Recent.lst"));
        r.Load("/dev/zero");  // a device that never ends
        return r.Count() == 0 ? 0 : 1;
      },
      10);
  EXPECT_TRUE(recent.Succeeded()) << recent.Describe();
}

// A file beyond 1 MiB is read as far as 1 MiB: the keys found there count,
// and it is written back as that much, never grown.
TEST_F(SettingsTest, AnOversizeFileKeepsTheKeysItsFirstMebibyteHolds) {
  // [Base] comes first. More than 3 MiB of [Junk] filler follows, in lines of 7 + 90 + 2 = 99
  // bytes each.
  std::string content = "[Base]\r\nWindow=Custom\r\nLeft=5\r\nTop=6\r\nWidth=700\r\nHeight=500\r\nPanel=Left\r\n"
                        "[Junk]\r\n";
  while (content.size() < (3u << 20)) content += "Filler=" + std::string(90, 'z') + "\r\n";
  Settings s = LoadFrom(content);
  EXPECT_TRUE(s.CustomGeometry);
  EXPECT_EQ(s.Width, 700);
  EXPECT_EQ(s.Panel, PanelSide::Left);
  const std::string written = SaveAndRead(s);
  // At most 1 << 20 = 1,048,576 bytes are written, from an input of more than 3 MiB.
  EXPECT_LE(written.size(), 1u << 20);
  // Using rfind with position 0 is a starts-with test: the keys keep their place at the top.
  EXPECT_EQ(written.rfind("[Base]\r\nWindow=Custom\r\nLeft=5\r\nTop=6\r\nWidth=700\r\nHeight=500\r\nPanel=Left\r\n", 0),
            0u);
  // Whole lines only: no filler line was cut short.
  const std::string filler = "Filler=" + std::string(90, 'z');
  std::size_t start = written.find("[Junk]\r\n");
  ASSERT_NE(start, std::string::npos);
  // Adding 8 skips "[Junk]\r\n". Every line after it must be a whole filler line that ends in
  // CRLF, so the cut at 1 MiB fell on a line boundary.
  for (start += 8; start < written.size();) {
    const std::size_t end = written.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(written.substr(start, end - start), filler) << "at " << start;
    start = end + 2;
  }
}

// The program's folder turned read-only while it ran: Conf.ini and
// Recent.lst go to the user's folder, as they would at the next start; when
// that cannot be written either, the message names both files. Run as
// nobody, since root may write anywhere.
TEST_F(SettingsTest, AReadOnlyFolderFallsBackToTheUsersFolder) {
  WriteText("Conf.ini", kKnownFile);
  // Conf.ini gets 0666 and home gets 0777 so the child, running as another user, can read the file
  // and create home/Velmora. Mode 0555 then takes away write access to dir_.
  ASSERT_EQ(chmod(Path("Conf.ini").c_str(), 0666), 0);
  ASSERT_TRUE(std::filesystem::create_directory(Path("home")));
  ASSERT_EQ(chmod(Path("home").c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  // The fallback folder is XDG_CONFIG_HOME followed by /Velmora.
  const std::string user = Path("home/Velmora");
  // The child's exit code tells which step failed: 2 for a save error, which is printed to stderr,
  // and 3 when Folder() did not move.
  const ChildOutcome fallback = RunInChild(
      [&] {
        setenv("XDG_CONFIG_HOME", Path("home").c_str(), 1);
        Settings s(dir_);
        s.Load();
        s.Left = 77;
        RecentList recent;
        recent.AddToRecent("/photos/new.jpg");
        std::string error;
        if (!s.Save(error) || !s.SaveRecent(recent, error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          return 2;
        }
        return s.Folder() == user ? 0 : 3;
      },
      20, true);
  EXPECT_TRUE(fallback.Succeeded()) << fallback.Describe();
  // Recent.lst is written one path per line with CRLF.
  EXPECT_EQ(ReadText(user + "/Recent.lst"), "/photos/new.jpg\r\n");
  Settings back(user);
  back.Load();
  EXPECT_EQ(back.Left, 77);
  EXPECT_EQ(back.Skin, "Blue Steel");  // the rest of the file came along
  // The Conf.ini in the read-only folder is left byte for byte.
  EXPECT_EQ(ReadText(Path("Conf.ini")), kKnownFile);

  // Home is now read-only too, and the earlier fallback folder is removed, so neither place can be
  // written.
  ASSERT_EQ(chmod(Path("home").c_str(), 0555), 0);
  std::filesystem::remove_all(user);
  const ChildOutcome nowhere = RunInChild(
      [&] {
        setenv("XDG_CONFIG_HOME", Path("home").c_str(), 1);
        Settings s(dir_);
        s.Load();
        std::string error;
        if (s.Save(error)) return 2;
        // The error must begin with the line for the program's folder and hold the line for the
        // user's folder after a newline: one line for each place tried, in order.
        const bool named = error.find(Path("Conf.ini") + ": the folder " + dir_ + " cannot be written") == 0 &&
                           error.find("\n" + user + "/Conf.ini: ") != std::string::npos;
        if (!named) std::fprintf(stderr, "%s\n", error.c_str());
        return named ? 0 : 3;
      },
      20, true);
  EXPECT_TRUE(nowhere.Succeeded()) << nowhere.Describe();
  // Write access comes back so the fixture can remove the folder. The result of chmod is not
  // checked.
  chmod(dir_.c_str(), 0700);
}

TEST_F(SettingsTest, TheFolderIsTheExecutablesWhenWritable) {
  // A writable folder of the executable is returned as it is, and the user folder is not created.
  EXPECT_EQ(Settings::ConfigFolder(dir_, Path("user")), dir_);
  EXPECT_FALSE(std::filesystem::exists(Path("user")));
  const std::string user = Path("user/config/Velmora");
  // When the executable's folder is missing, the user folder is returned and created, along with
  // its missing parents.
  EXPECT_EQ(Settings::ConfigFolder(Path("no-such-exe-folder"), user), user);
  EXPECT_TRUE(std::filesystem::is_directory(user));
}

TEST_F(SettingsTest, AFailedWriteKeepsTheOldFile) {
  Settings s = LoadFrom(kKnownFile);
  std::filesystem::remove(Path("Conf.ini"));
  // Neither can be replaced by a file.
  std::filesystem::create_directory(Path("Conf.ini"));
  std::filesystem::create_directories(Path("user-config/Velmora/Conf.ini"));
  // A change gives the save something to write.
  s.Panel = PanelSide::Right;
  std::string error;
  EXPECT_FALSE(s.Save(error));
  // The error holds one "path: reason" line for each place tried. The lines are joined by a
  // newline, with none at the end.
  EXPECT_EQ(error, Path("Conf.ini") + ": Is a directory\n" + Path("user-config/Velmora/Conf.ini") + ": Is a directory");
  // The directory standing in place of Conf.ini is still there after the failed save.
  EXPECT_TRUE(std::filesystem::is_directory(Path("Conf.ini")));
}

}  // namespace
}  // namespace velmora::test
