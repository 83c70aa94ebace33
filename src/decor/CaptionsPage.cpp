/*
 * Builds the Captions page and wires each control to the Captions logic the page owns. Every
 * control writes into logic_.style and then calls ApplyStyle, or SetSize for the size. The logic
 * calls back through OnChanged to Reflect, which pushes the size and the enabled states back into
 * the widgets. Entering the mode refills the font list and looks for the canvas. The
 * TextObjectsWidget that shows the captions on the main window's canvas is created the first time
 * a canvas is found, and FindCanvas does not replace it later.
 */
#include "decor/CaptionsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "decor/TextObjectsWidget.h"
#include "widgets/CanvasWidget.h"
#include "widgets/Controls.h"

namespace velmora {

namespace {

// The count is passed separately from the array, and the current index is set only after all items
// have been added.
QComboBox* ListOf(const char* name, const char* const* items, int count, int current, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  for (int i = 0; i < count; ++i) box->addItem(QString::fromLatin1(items[i]));
  box->setCurrentIndex(current);
  return box;
}

// Color keeps red in the low byte, green in the next and blue in bits 16 to 23; the default 47 <<
// 16 | 115 << 8 | 255 gives rgb(255, 115, 47).
QString Swatch(Color c) {
  return QStringLiteral("background-color: rgb(%1, %2, %3);").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
}

}  // namespace

CaptionsPage::CaptionsPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context), logic_(context.doc) {
  setObjectName(QStringLiteral("Capt"));
  CaptionStyle& s = logic_.style;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 8, 8, 8);

  auto* add = new QPushButton(QStringLiteral("Add New Caption"), this);
  add->setObjectName(QStringLiteral("sButton27"));
  v->addWidget(add);
  connect(add, &QPushButton::clicked, this, [this] {
    // Looks for the canvas again before adding, in case it was not there when the page was built.
    FindCanvas();
    logic_.AddNewCaption();
  });

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  v->addLayout(form);
  fonts_ = new QComboBox(this);
  fonts_->setObjectName(QStringLiteral("FontKind"));
  fonts_->setMinimumContentsLength(10);
  fonts_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  FillFonts();
  form->addRow(QStringLiteral("Font"), fonts_);
  connect(fonts_, &QComboBox::currentTextChanged, this, [this](const QString& f) {
    // An emptied list reports an empty text, which is ignored so that style.font is not blanked.
    if (f.isEmpty()) return;
    logic_.style.font = f.toStdString();
    logic_.ApplyStyle();
  });

  size_ = new QSpinBox(this);
  size_->setObjectName(QStringLiteral("FontSize"));
  // The same range the logic clamps to, so the box cannot show a size the logic would change.
  size_->setRange(CaptionStyle::kMinSize, CaptionStyle::kMaxSize);
  size_->setValue(s.size);
  form->addRow(QStringLiteral("Size"), size_);
  connect(size_, &QSpinBox::valueChanged, this, [this](int n) { logic_.SetSize(n); });

  auto* style = ListOf("FontName", CaptionStyle::kStyles, 3, s.style, this);
  form->addRow(QStringLiteral("Style"), style);
  shape_ = ListOf("FontForma", CaptionStyle::kShapes, 4, s.shape, this);
  form->addRow(QStringLiteral("Shape"), shape_);
  auto* position = ListOf("FontPosa", CaptionStyle::kPositions, 4, s.position, this);
  form->addRow(QStringLiteral("Position"), position);
  const struct {
    QComboBox* box;
    // A pointer to a member lets one lambda body serve all three lists.
    int CaptionStyle::*field;
  } lists[] = {{style, &CaptionStyle::style}, {shape_, &CaptionStyle::shape}, {position, &CaptionStyle::position}};
  for (const auto& l : lists)
    connect(l.box, &QComboBox::currentIndexChanged, this, [this, field = l.field](int i) {
      // -1 arrives when a list is emptied and is not stored.
      if (i < 0) return;
      logic_.style.*field = i;
      logic_.ApplyStyle();
    });

  colour_ = new QPushButton(this);
  colour_->setObjectName(QStringLiteral("FontColora"));
  colour_->setStyleSheet(Swatch(s.colour));
  colour_->setMinimumHeight(22);
  form->addRow(QStringLiteral("Color"), colour_);
  connect(colour_, &QPushButton::clicked, this, [this] {
    Color c = logic_.style.colour;
    // A cancelled chooser leaves the style, the swatch and the caption unchanged.
    if (!context_.doc.UI().ChooseColor(c)) return;
    logic_.style.colour = c;
    colour_->setStyleSheet(Swatch(c));
    logic_.ApplyStyle();
  });

  auto* shadow = new QCheckBox(QStringLiteral("Add Soft Shadow"), this);
  shadow->setObjectName(QStringLiteral("FontShad"));
  shadow->setChecked(s.shadow);
  v->addWidget(shadow);
  connect(shadow, &QCheckBox::toggled, this, [this](bool on) {
    logic_.style.shadow = on;
    logic_.ApplyStyle();
  });

  v->addStretch(1);
  const auto buttons = AddButtonRow(v, {{"sButton25", "OK"}, {"sButton26", "Cancel"}}, this);
  ok_ = buttons[0];
  cancel_ = buttons[1];
  connect(ok_, &QPushButton::clicked, this, [this] { logic_.Ok(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { logic_.Cancel(); });

  // From here on, every change made in the logic is reflected in the widgets.
  logic_.OnChanged = [this] { Reflect(); };
  logic_.OnEnterMode = [this] {
    FillFonts();
    FindCanvas();
  };
  FindCanvas();
  // Sets the initial enabled states; okEnabled_ starts false, so OK and Cancel begin disabled.
  Reflect();
}

void CaptionsPage::FindCanvas() {
  // Does nothing when a widget is already attached or there is no main window.
  if (onCanvas_ || !context_.window) return;
  if (auto* c = context_.window->findChild<CanvasWidget*>()) AttachCanvas(*c);
}

CaptionsPage::~CaptionsPage() = default;

void CaptionsPage::AttachCanvas(CanvasWidget& canvas) {
  onCanvas_ = std::make_unique<TextObjectsWidget>(logic_.Objects(), canvas);
}

// The installed families, kept on the chosen one (the default at first).
void CaptionsPage::FillFonts() {
  // The chosen family is read before the list is cleared.
  const QString current = QString::fromStdString(logic_.style.font);
  // Without the blocker, clear and addItem would fire currentTextChanged and overwrite style.font
  // with the first family.
  const QSignalBlocker block(fonts_);
  fonts_->clear();
  for (const std::string& f : InstalledFontFamilies()) fonts_->addItem(QString::fromStdString(f));
  const int i = fonts_->findText(current);
  // Falls back to the first family when the chosen one is no longer installed; style.font is not
  // updated, because signals are blocked.
  fonts_->setCurrentIndex(i >= 0 ? i : 0);
  fonts_->update();
}

void CaptionsPage::Reflect() {
  {
    // Blocking prevents valueChanged from calling SetSize, which would run ApplyStyle and Changed
    // and bring control back here.
    const QSignalBlocker block(size_);
    size_->setValue(logic_.style.size);
  }
  shape_->setEnabled(logic_.ShapeEnabled());
  // OK and Cancel are enabled and disabled together from the same flag.
  ok_->setEnabled(logic_.OkEnabled());
  cancel_->setEnabled(logic_.OkEnabled());
}

}  // namespace velmora
