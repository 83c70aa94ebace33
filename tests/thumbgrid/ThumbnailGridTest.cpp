// The thumbnail grid as callers and users drive it: files read when shown,
// placeholders for what cannot be read, clicks, layout, clearing while the
// workers are busy, and the processor on a picture item.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "widgets/ThumbnailGrid.h"
#include "document/files/ImageFile.h"
#include "imaging/Pictures.h"

extern char** environ;

namespace velmora {
namespace {

using test::RGB;
using test::Solid;
using State = ThumbnailGrid::ThumbState;

constexpr int kWaitMs = 20000;  // generous: the sanitizer build is slow

// A grid of 90 x 80 thumbnails spaced 6 pixels, without a scroll bar, so
// that its viewport is exactly its size; and a folder of small files.
class ThumbnailGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    red = Write("red.png", Solid(120, 60, RGB(255, 0, 0)));
    blue = Write("blue.jpg", Solid(40, 100, RGB(0, 0, 255)));
    broken = dir.filePath("broken.png");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x89PNG\r\n\x1a\n this is no picture");
    f.close();
    grid = std::make_unique<ThumbnailGrid>();
    grid->SetThumbnailSize(90, 80);
    grid->SetSpacing(6, 6);
    grid->SetScrollBars(ThumbnailGrid::ScrollBars::None);
    grid->SetBackgroundColor(QColor(40, 40, 40));
    grid->SetThumbBackground(Qt::white);
    grid->SetBorderColor(Qt::black);
    grid->resize(297, 265);
  }
  void TearDown() override { grid.reset(); }

  QString Write(const char* name, const IEBitmap& bmp) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(WriteImage(QFile::encodeName(path).toStdString(), bmp).ok) << name;
    return path;
  }
  void Show() {
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  }
  bool WaitSettled(int index) {
    return QTest::qWaitFor(
        [&] { return grid->ItemState(index) == State::Ready || grid->ItemState(index) == State::Failed; }, kWaitMs);
  }
  QImage Shown() { return grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888); }
  QColor CentreOf(int index) { return Shown().pixelColor(grid->ItemRect(index).center()); }
  void Click(int index) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->ItemRect(index).center());
  }

  QTemporaryDir dir;
  QString red, blue, broken;
  std::unique_ptr<ThumbnailGrid> grid;
};

TEST_F(ThumbnailGridTest, EmptyGridSelectsNothing) {
  EXPECT_EQ(grid->SelectedIndex(), -1);
  grid->SetSelectedIndex(0);
  EXPECT_EQ(grid->SelectedIndex(), -1);
  EXPECT_TRUE(grid->ItemPath(0).isEmpty());
  Show();
  EXPECT_EQ(grid->ItemAt(QPoint(40, 40)), -1);
  EXPECT_EQ(CentreOf(0), QColor(40, 40, 40)) << "an empty grid is all background";
}

TEST_F(ThumbnailGridTest, FileThumbnailsAreReadWhenShownAndFitTheirBox) {
  grid->BeginUpdate();
  grid->AppendFile(red);
  grid->AppendFile(blue);
  grid->EndUpdate();
  EXPECT_EQ(grid->ItemPath(1), blue);
  EXPECT_EQ(grid->ItemState(0), State::NotRequested) << "nothing is read before the item is shown";

  Show();
  ASSERT_TRUE(WaitSettled(0) && WaitSettled(1));
  EXPECT_EQ(grid->ItemState(0), State::Ready);
  EXPECT_EQ(grid->ItemState(1), State::Ready);
  QTest::qWait(20);

  const QImage shown = Shown();
  const QRect r0 = grid->ItemRect(0), r1 = grid->ItemRect(1);
  EXPECT_EQ(shown.pixelColor(r0.center()), QColor(255, 0, 0));
  // 120 x 60 fitted into the 86 x 76 inner box: 86 x 43, centred, so the
  // top of the box stays thumbnail background.
  EXPECT_EQ(shown.pixelColor(r0.center().x(), r0.top() + 4), QColor(Qt::white));
  const QColor b = shown.pixelColor(r1.center());
  EXPECT_LT(b.red(), 40);
  EXPECT_GT(b.blue(), 215);
  // The border.
  EXPECT_EQ(shown.pixelColor(r0.left(), r0.center().y()), QColor(Qt::black));
}

TEST_F(ThumbnailGridTest, OnlyItemsScrolledIntoViewAreRead) {
  grid->resize(297, 100);  // one row shows
  grid->BeginUpdate();
  for (int i = 0; i < 12; ++i) grid->AppendFile(red);
  grid->EndUpdate();
  Show();
  ASSERT_TRUE(WaitSettled(0));
  EXPECT_EQ(grid->ItemState(11), State::NotRequested);

  // The wheel scrolls even without a scroll bar; a notch is a row.
  for (int n = 0; n < 4; ++n) {
    QWheelEvent wheel(QPointF(50, 50), grid->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
  }
  EXPECT_EQ(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
  EXPECT_GT(grid->verticalScrollBar()->value(), 0);
  ASSERT_TRUE(WaitSettled(11));
  EXPECT_EQ(grid->ItemState(11), State::Ready);
}

TEST_F(ThumbnailGridTest, UnreadableFilesGetAPlaceholder) {
  grid->AppendFile(broken);
  grid->AppendFile(dir.filePath("missing.jpg"));
  grid->AppendFile(dir.filePath("no-extension"));
  grid->AppendFile(red);
  Show();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(WaitSettled(i)) << i;
  EXPECT_EQ(grid->ItemState(0), State::Failed);
  EXPECT_EQ(grid->ItemState(1), State::Failed);
  EXPECT_EQ(grid->ItemState(2), State::Failed);
  EXPECT_EQ(grid->ItemState(3), State::Ready) << "a bad file does not spoil its neighbours";
  QTest::qWait(20);

  // The placeholder is drawn inside the box, in the border colour.
  const QImage shown = Shown();
  const QRect inner = grid->ItemRect(0).adjusted(4, 4, -4, -4);
  int dark = 0;
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x) dark += shown.pixelColor(x, y) == QColor(Qt::black);
  EXPECT_GT(dark, 20);
}

TEST_F(ThumbnailGridTest, ClicksSelectAndDoubleClickReportsTheClickedItem) {
  grid->AppendFile(red);
  grid->AppendFile(blue);
  grid->AppendFile(red);
  Show();
  QSignalSpy doubles(grid.get(), &ThumbnailGrid::DoubleClicked);

  Click(1);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  EXPECT_EQ(grid->ItemPath(grid->SelectedIndex()), blue);

  // Selected 1, double-clicks 2: the event names 2 and 2 is selected.
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->ItemRect(2).center());
  ASSERT_EQ(doubles.count(), 1);
  EXPECT_EQ(doubles.at(0).at(0).toInt(), 2);
  EXPECT_EQ(grid->SelectedIndex(), 2);

  // The selection frame is drawn just outside the thumbnail.
  grid->SetSelectionFrame(QColor(255, 0, 0), 3);
  QTest::qWait(20);
  const QRect r2 = grid->ItemRect(2);
  EXPECT_EQ(Shown().pixelColor(r2.left() - 2, r2.center().y()), QColor(255, 0, 0));

  // Empty space (the spacing, the area after the last item) selects nothing
  // and a double-click there reports nothing.
  const QPoint gap(grid->ItemRect(0).right() + 3, grid->ItemRect(0).center().y());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, gap);
  EXPECT_EQ(grid->SelectedIndex(), -1);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(40, 200));
  EXPECT_EQ(doubles.count(), 1);
  EXPECT_EQ(grid->SelectedIndex(), -1);
}

TEST_F(ThumbnailGridTest, ColumnsAreAsManyAsFitTheWidth) {
  for (int i = 0; i < 7; ++i) grid->AppendFile(red);
  Show();
  struct Case { int width, columns; };
  // 6 + n x (90 + 6) pixels hold n columns.
  for (Case c : {Case{297, 3}, Case{294, 3}, Case{293, 2}, Case{198, 2}, Case{197, 1}, Case{40, 1}}) {
    grid->resize(c.width, 265);
    QApplication::processEvents();
    EXPECT_EQ(grid->Columns(), c.columns) << c.width;
    // Item `columns` starts the second row.
    EXPECT_EQ(grid->ItemRect(c.columns).left(), 6) << c.width;
    EXPECT_EQ(grid->ItemRect(c.columns).top(), 6 + 80 + 6) << c.width;
  }
}

TEST_F(ThumbnailGridTest, SettingTheSelectionScrollsItIntoView) {
  grid->SetScrollBars(ThumbnailGrid::ScrollBars::Vertical);
  grid->resize(297, 150);
  grid->BeginUpdate();
  for (int i = 0; i < 30; ++i) grid->AppendFile(i % 2 ? red : blue);
  grid->EndUpdate();
  Show();
  grid->SetSelectedIndex(29);
  EXPECT_EQ(grid->SelectedIndex(), 29);
  const QRect r = grid->ItemRect(29);
  EXPECT_GE(r.top(), 0);
  EXPECT_LE(r.bottom(), grid->viewport()->height());
  grid->SetSelectedIndex(0);
  EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
  grid->SetSelectedIndex(30);
  EXPECT_EQ(grid->SelectedIndex(), -1);
}

TEST_F(ThumbnailGridTest, ClearingOrDestroyingWhileReadingIsSafe) {
  // Large enough that reads are still running when the grid lets go.
  const QString big = Write("big.jpg", test::Random(1600, 1200, IEPixelFormat::ie24RGB));
  grid->resize(600, 800);
  grid->BeginUpdate();
  for (int i = 0; i < 40; ++i) grid->AppendFile(big);
  grid->EndUpdate();
  Show();
  grid->repaint();  // the reads start now
  ASSERT_EQ(grid->ItemState(0), State::Loading);

  // Results for the cleared items must not land on the new ones, which are
  // waiting for reads of their own at the same indices.
  grid->Clear();
  EXPECT_EQ(grid->Count(), 0);
  EXPECT_EQ(grid->SelectedIndex(), -1);
  for (int i = 0; i < 8; ++i) grid->AppendFile(broken);
  grid->repaint();
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(WaitSettled(i)) << i;
  QTest::qWait(300);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(grid->ItemState(i), State::Failed) << i;

  // Destroyed while its workers read.
  grid->Clear();
  for (int i = 0; i < 40; ++i) grid->AppendFile(big);
  grid->repaint();
  ASSERT_EQ(grid->ItemState(0), State::Loading);
  grid.reset();
  QTest::qWait(100);  // any call posted for the dead grid would run here
}

// --- Memory ------------------------------------------------------------------
// A legal PNG of a huge, blank picture is a few hundred kilobytes; a grid
// full of them (a recent list of nine) must neither exhaust the memory nor
// keep its readers busy for long. The grid runs in a child process of this
// executable under an address-space limit, and reports its peak resident
// memory through its own checks.

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ASAN 1
#endif
#endif

// An RGB PNG of `w` x `h` black pixels, compressed row by row.
void WriteBlankPng(const std::string& path, uint32_t w, uint32_t h) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  auto chunk = [&png](const char* type, const std::string& data) {
    auto be32 = [](uint32_t v) {
      return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    png += be32(static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    png += body;
    png += be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
  };
  std::string ihdr;
  for (uint32_t v : {w, h}) ihdr += std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  ihdr += std::string{8, 2, 0, 0, 0};  // 8-bit RGB, not interlaced
  chunk("IHDR", ihdr);
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 1), Z_OK);
  std::vector<Bytef> row(1 + 3 * std::size_t{w}, 0);
  std::string idat;
  std::vector<Bytef> out(1 << 16);
  for (uint32_t y = 0; y <= h; ++y) {
    z.next_in = row.data();
    z.avail_in = y < h ? static_cast<uInt>(row.size()) : 0;
    const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      idat.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk("IDAT", idat);
  chunk("IEND", "");
  std::ofstream(path, std::ios::binary) << png;
}

constexpr const char* kHugeFolderVariable = "VELMORA_TEST_HUGE_FOLDER";
constexpr long kPeakResidentLimitKb = 600 * 1024;

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Run only as the child of the test below.
TEST(ThumbnailGridMemory, DISABLED_ChildShowsHugePictures) {
  const char* folder = std::getenv(kHugeFolderVariable);
  ASSERT_NE(folder, nullptr);
  ThumbnailGrid grid;
  grid.resize(500, 400);
  for (int i = 0; i < 8; ++i) grid.AppendFile(QString::fromStdString(std::string(folder) + "/huge" + std::to_string(i) + ".png"));
  grid.AppendFile(QString::fromStdString(std::string(folder) + "/small.png"));
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (int i = 0; i < grid.Count(); ++i)
          if (grid.ItemState(i) != State::Ready && grid.ItemState(i) != State::Failed) return false;
        return true;
      },
      kWaitMs));
  // Beyond the budget: the placeholder of a file that cannot be read.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(grid.ItemState(i), State::Failed) << i;
  EXPECT_EQ(grid.ItemState(8), State::Ready);
  const long peak = PeakResidentKb();
  std::printf("peak resident memory: %ld MB\n", peak / 1024);
  EXPECT_LT(peak, kPeakResidentLimitKb);
}

TEST(ThumbnailGridMemory, HugePicturesCostBoundedMemory) {
#ifdef VELMORA_ASAN
  GTEST_SKIP() << "an address-space limit cannot hold the sanitizer's shadow memory";
#endif
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = QFile::encodeName(dir.path()).toStdString();
  // 144 megapixels: within the reader's limits, over 400 MB decoded.
  WriteBlankPng(folder + "/huge0.png", 12000, 12000);
  for (int i = 1; i < 8; ++i)
    std::filesystem::copy_file(folder + "/huge0.png", folder + "/huge" + std::to_string(i) + ".png");
  ASSERT_TRUE(WriteImage(folder + "/small.png", Solid(300, 200, RGB(0, 128, 0))).ok);

  // Everything the child needs is prepared before fork: after it only
  // system calls.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kHugeFolderVariable) + "=" + folder);
  env.push_back("QT_QPA_PLATFORM=offscreen");
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=ThumbnailGridMemory.DISABLED_ChildShowsHugePictures";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{2ul << 30, 2ul << 30};
    setrlimit(RLIMIT_AS, &limit);
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  const test::ChildOutcome outcome = test::WaitForChild(pid, 120);
  EXPECT_TRUE(outcome.Succeeded()) << outcome.Describe();
}

TEST_F(ThumbnailGridTest, ProcessorEditsTheSelectedPictureItem) {
  grid->AppendPicture(Solid(50, 40, RGB(255, 0, 0)));
  grid->AppendPicture(Solid(50, 40, RGB(0, 255, 0)));
  grid->AppendFile(red);
  Show();
  EXPECT_EQ(grid->ItemState(0), State::Ready);
  EXPECT_TRUE(grid->ItemPath(0).isEmpty());
  EXPECT_EQ(grid->ItemPicture(2), nullptr);

  // Nothing selected, or a file item: the processor changes nothing.
  grid->Proc().Negative();
  grid->SetSelectedIndex(2);
  grid->Proc().Negative();
  EXPECT_EQ(grid->ItemPicture(0)->Pixel24(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(grid->ItemPicture(1)->Pixel24(0, 0), RGB(0, 255, 0));

  grid->SetSelectedIndex(1);
  QTest::qWait(20);
  EXPECT_EQ(CentreOf(1), QColor(0, 255, 0));
  grid->Proc().Negative();
  EXPECT_EQ(grid->ItemPicture(1)->Pixel24(10, 10), RGB(255, 0, 255));
  EXPECT_EQ(grid->ItemPicture(0)->Pixel24(10, 10), RGB(255, 0, 0));
  QTest::qWait(20);
  EXPECT_EQ(CentreOf(1), QColor(255, 0, 255)) << "the thumbnail follows the picture";
}

TEST_F(ThumbnailGridTest, CaptionsMakeRoomUnderEveryRow) {
  for (int i = 0; i < 4; ++i) grid->AppendFile(red);
  Show();
  const int before = grid->ItemRect(3).top();
  grid->SetCaptionFontSize(10);
  grid->SetCaption(1, "Sepia");
  EXPECT_EQ(grid->Caption(1), "Sepia");
  EXPECT_GT(grid->ItemRect(3).top(), before);
  // A click on the caption selects its item.
  const QRect r1 = grid->ItemRect(1);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(r1.center().x(), r1.bottom() + 4));
  EXPECT_EQ(grid->SelectedIndex(), 1);
}

}  // namespace
}  // namespace velmora

