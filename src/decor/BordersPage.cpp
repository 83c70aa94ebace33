/*
 * Builds the Borders page and its modal Textures dialog, which share one Borders object owned by
 * the page. The page's sliders, fill radios, colour button, effect list and white-edge box write
 * straight into that object's settings through pointers and references to its fields; there is no
 * separate apply step. The Textures dialog holds the same Borders by reference, stores the chosen
 * texture path and blur flag in it, and its OK runs the Borders' Ok before closing. The page's own
 * OK and Cancel hand over to that object, and the dialog refills its grid on each library scan.
 */
#include "decor/BordersPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "decor/DecorWidgets.h"
#include "decor/TemplateLibrary.h"
#include "document/Settings.h"
#include "document/qt/QtBitmap.h"
#include "widgets/Controls.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora {

TexturesDialog::TexturesDialog(const PageContext& context, Borders& borders, QWidget* parent)
    : QDialog(parent), context_(context), borders_(borders) {
  setObjectName(QStringLiteral("TexturesCat"));
  setWindowTitle(QStringLiteral("Textures"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(420, 400);
  auto* v = new QVBoxLayout(this);
  mv1_ = new ThumbnailGrid(this);
  mv1_->setObjectName(QStringLiteral("MV1"));
  // The grid's background follows the background colour in the application settings.
  ApplyGridLook(*mv1_, GridLook::Textures, ToQColor(context.settings.Background));
  v->addWidget(mv1_, 1);
  auto* blur = new QCheckBox(QStringLiteral("Blur the background"), this);
  blur->setObjectName(QStringLiteral("FDepth"));
  v->addWidget(blur);
  const auto buttons = AddButtonRow(v, {{"sButton32", "OK"}, {"sButton33", "Cancel"}}, this);
  // The flag goes straight into the shared settings; nothing is built until OK.
  connect(blur, &QCheckBox::toggled, this, [this](bool on) { borders_.settings.blurBackground = on; });
  connect(mv1_, &ThumbnailGrid::SelectionChanged, this, [this](int i) {
    // A cleared selection gives a negative index, which empties texturePath rather than keeping a
    // stale picture.
    borders_.texturePath = i >= 0 ? mv1_->ItemPath(i).toStdString() : std::string();
  });
  connect(buttons[0], &QPushButton::clicked, this, [this] {
    // The borders are built while the dialog is still open, with the settings the page and this
    // dialog have written so far.
    borders_.Ok();
    accept();
  });
  connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
  // Fill dereferences the library, so without one the grid stays empty and no subscription is
  // made.
  if (context_.library) {
    // The initial Fill covers a library that was scanned before the dialog existed; later scans
    // refill through the subscription kept in scanned_.
    scanned_ = context_.library->Scanned.Add([this] { Fill(); });
    Fill();
  }
}

// Refills the grid from the Textures folder, then reads the selection again so texturePath matches
// what remains selected, or is empty when nothing is.
void TexturesDialog::Fill() {
  FillGrid(*mv1_, context_.library->Templates(TemplateFolder::Textures));
  const int i = mv1_->SelectedIndex();
  borders_.texturePath = i >= 0 ? mv1_->ItemPath(i).toStdString() : std::string();
}

BordersPage::BordersPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context), logic_(context.doc) {
  setObjectName(QStringLiteral("Bord"));
  BorderSettings& s = logic_.settings;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 8, 8, 8);

  // Each entry ties a slider to one int in logic_.settings; the slider starts at that value and
  // runs from 5 to 95.
  const struct {
    const char* name;
    const char* caption;
    int* value;
  } margins[] = {{"BRTop", "Top", &s.top}, {"BRBot", "Bottom", &s.bottom}, {"BRR", "Right", &s.right},
                 {"BRL", "Left", &s.left}};
  for (const auto& m : margins) {
    auto* slider = new LabeledSlider(QString::fromLatin1(m.name), QString::fromLatin1(m.caption), 5, 95, *m.value, this);
    slider->Slider()->setTickInterval(10);
    v->addWidget(slider);
    // The pointer is copied out because m refers into a stack array that is gone once the
    // constructor returns, while the lambda lives on.
    int* value = m.value;
    connect(slider->Slider(), &QSlider::valueChanged, this, [value](int p) { *value = p; });
  }

  v->addWidget(new QLabel(QStringLiteral("Fill With..."), this));
  auto* fill = new QGridLayout;
  auto* solid = new QRadioButton(QStringLiteral("Solid Color"), this);
  solid->setObjectName(QStringLiteral("BRSolid"));
  // Solid starts checked, which is why "Load Texture" starts disabled.
  solid->setChecked(true);
  colour_ = new QPushButton(this);
  colour_->setObjectName(QStringLiteral("BRSO"));
  colour_->setFixedSize(60, 24);
  auto* texture = new QRadioButton(QStringLiteral("Texture"), this);
  texture->setObjectName(QStringLiteral("BRTexture"));
  auto* load = new QPushButton(QStringLiteral("Load Texture"), this);
  load->setObjectName(QStringLiteral("LoadTe"));
  load->setEnabled(false);
  fill->addWidget(solid, 0, 0);
  fill->addWidget(colour_, 0, 1);
  fill->addWidget(texture, 1, 0);
  fill->addWidget(load, 1, 1);
  v->addLayout(fill);
  // The group makes the two fill radios exclusive.
  auto* group = new QButtonGroup(this);
  group->addButton(solid);
  group->addButton(texture);

  v->addWidget(new QLabel(QStringLiteral("Effects"), this));
  auto* style = new QComboBox(this);
  style->setObjectName(QStringLiteral("BorderProc"));
  // The item order follows kStyles, so the list index is what settings.style stores.
  for (const char* c : BorderSettings::kStyles) style->addItem(QString::fromLatin1(c));
  v->addWidget(style);
  auto* white = new QCheckBox(QStringLiteral("Add White Border"), this);
  white->setObjectName(QStringLiteral("BordCont"));
  v->addWidget(white);
  v->addStretch(1);
  const auto buttons = AddButtonRow(v, {{"sButton20", "OK"}, {"sButton21", "Cancel"}}, this);

  // The dialog is parented to the main window when there is one, else to the page; the destructor
  // covers both cases.
  textures_ = new TexturesDialog(context_, logic_, context_.window ? context_.window : this);

  // BRTextureClick: "Load Texture" only while "Texture" is chosen.
  auto textureClick = [this, texture, load] {
    // Both radios share this handler and read only the Texture radio, so clicking Solid sets
    // texture to false and disables the load button.
    logic_.settings.texture = texture->isChecked();
    load->setEnabled(texture->isChecked());
  };
  connect(solid, &QRadioButton::clicked, this, textureClick);
  connect(texture, &QRadioButton::clicked, this, textureClick);
  connect(load, &QPushButton::clicked, this, [this] {
    CentreOnParent(textures_);
    // exec blocks until the dialog's OK or Cancel closes it.
    textures_->exec();
  });
  connect(colour_, &QPushButton::clicked, this, [this] {
    // A copy is edited so that cancelling the colour chooser leaves the setting and the swatch
    // unchanged.
    Color c = logic_.settings.colour;
    if (context_.doc.UI().ChooseColor(c)) {
      logic_.settings.colour = c;
      ShowColour();
    }
  });
  // currentIndexChanged reports -1 when the list is emptied; max keeps style at 0 then. s refers
  // to a member of the page, so the reference outlives the connection.
  connect(style, &QComboBox::currentIndexChanged, this, [&s](int i) { s.style = std::max(i, 0); });
  connect(white, &QCheckBox::toggled, this, [&s](bool on) { s.whiteEdge = on; });
  connect(buttons[0], &QPushButton::clicked, this, [this] { logic_.Ok(); });
  connect(buttons[1], &QPushButton::clicked, this, [this] { logic_.Cancel(); });
  // Shows the initial colour on the button.
  ShowColour();
}

BordersPage::~BordersPage() {
  // The dialog goes with the page, whoever owns it.
  if (textures_ && textures_->parent() != this) delete textures_;
}

void BordersPage::ShowColour() {
  // QColor::name gives the colour as #rrggbb for the style sheet.
  colour_->setStyleSheet(QStringLiteral("background-color: %1;").arg(ToQColor(logic_.settings.colour).name()));
}

}  // namespace velmora
