// The Borders page "Bord" and its Textures dialog: four margins, the fill
// (a colour or a texture), the shadow style and the white edge.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "decor/Borders.h"
#include "document/Listeners.h"
#include "widgets/PageContext.h"

class QCheckBox;
class QPushButton;

namespace velmora {

class ThumbnailGrid;

// TTexturesCat: the pictures of the Textures folder and "Blur the
// background"; its OK builds the borders with the page's settings at once.
class TexturesDialog : public QDialog {
 public:
  TexturesDialog(const PageContext& context, Borders& borders, QWidget* parent);
  ThumbnailGrid* Grid() { return mv1_; }

 private:
  void Fill();

  PageContext context_;
  Borders& borders_;
  ThumbnailGrid* mv1_;
  Subscription scanned_;
};

class BordersPage : public QWidget {
 public:
  explicit BordersPage(const PageContext& context, QWidget* parent = nullptr);
  ~BordersPage() override;
  Borders& Logic() { return logic_; }
  TexturesDialog* Textures() { return textures_; }

 private:
  void ShowColour();

  PageContext context_;
  Borders logic_;
  QPushButton* colour_;
  // The dialog belongs to the main window when there is one, and may go
  // before the page does.
  QPointer<TexturesDialog> textures_;
};

}  // namespace velmora
