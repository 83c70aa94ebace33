// The Clip Art page in the real canvas widget: a clip added, dragged with
// the mouse, faded with the slider and deleted with the keyboard.
#include "decor/ClipArtPage.h"

#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

#include "decor/TemplateLibrary.h"
#include "document/DocumentFixture.h"
#include "document/Settings.h"
#include "widgets/CanvasWidget.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora::test {
namespace {

using ClipArtPageTest = DocumentTest;

TEST_F(ClipArtPageTest, AClipIsAddedDraggedFadedAndDeleted) {
  std::filesystem::create_directories(Path("lib/Decor"));
  WritePhoto("lib/Decor/flower.ppm", Photo(40, 30, 2));
  TemplateLibrary library(Path("lib"));
  Settings settings(dir_);
  ClipArtPage page(PageContext{*doc_, settings, dir_, nullptr, &library});
  library.Scan();
  ASSERT_EQ(page.Grid()->Count(), 1);

  CanvasWidget canvas(doc_->Imaga());
  canvas.resize(400, 300);
  canvas.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
  OpenPhoto(1, 200, 150);
  doc_->SetMode(mdClipArt);
  doc_->Imaga().SetZoom(100);

  page.findChild<QPushButton*>("sButton22")->click();
  LayerCanvas& c = doc_->Imaga();
  ASSERT_EQ(c.LayerCount(), 2);
  // Drag the clip by its middle 50 pixels right and 20 down.
  const QRect box = canvas.LayerRectOnScreen(1);
  const QPoint from = box.center();
  QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(canvas.viewport(), from + QPoint(25, 10));
  QTest::mouseMove(canvas.viewport(), from + QPoint(50, 20));
  QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, from + QPoint(50, 20));
  EXPECT_EQ(c.Layer(1)->LayerX, 50);
  EXPECT_EQ(c.Layer(1)->LayerY, 20);

  page.findChild<QSlider*>("ClipTR")->setValue(128);
  EXPECT_EQ(c.Layer(1)->Opacity, 127);

  canvas.setFocus();
  QTest::keyClick(&canvas, Qt::Key_Delete);
  EXPECT_EQ(c.LayerCount(), 1);
}

}  // namespace
}  // namespace velmora::test
