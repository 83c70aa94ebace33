/*
 * Builds the Accent page's controls from top to bottom and wires each one to write straight into
 * the Accent logic's settings, so OK reads whatever the controls last set. Every control starts
 * from the settings' current values. The three edge choices sit in one button group, so exactly
 * one is on. OK and Cancel only forward to the logic.
 */
#include "decor/AccentPage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "widgets/Controls.h"

namespace velmora {

AccentPage::AccentPage(const PageContext& context, QWidget* parent) : QWidget(parent), logic_(context.doc) {
  setObjectName(QStringLiteral("Acc"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 8, 8, 8);
  // The lambdas below hold this reference; it stays valid because logic_ lives in this page and
  // each connection uses this page as its context object.
  AccentSettings& s = logic_.settings;

  v->addWidget(new QLabel(QStringLiteral("Select Filter"), this));
  auto* kind = new QComboBox(this);
  kind->setObjectName(QStringLiteral("AcKind"));
  for (const char* f : AccentSettings::kFilters) kind->addItem(QString::fromLatin1(f));
  kind->setCurrentIndex(s.filter);
  v->addWidget(kind);
  // The index is -1 when the combo box has no current item, so it is clamped to the first filter.
  connect(kind, &QComboBox::currentIndexChanged, this, [&s](int i) { s.filter = std::max(i, 0); });

  auto* width = new LabeledSlider(QStringLiteral("AccWidth"), QStringLiteral("Frame Width"), 1, 100, s.width, this);
  v->addWidget(width);
  connect(width->Slider(), &QSlider::valueChanged, this, [&s](int w) { s.width = w; });

  auto* group = new QButtonGroup(this);
  const struct {
    const char* name;
    const char* caption;
    AccentSettings::Edge edge;
  } edges[] = {{"sRadioButton2", "Standart Mode", AccentSettings::kHard},
               {"AcCont", "Add Borders", AccentSettings::kWhiteLine},
               {"AcBlur", "Soft Borders", AccentSettings::kSoft}};
  for (const auto& e : edges) {
    auto* r = new QRadioButton(QString::fromLatin1(e.caption), this);
    r->setObjectName(QString::fromLatin1(e.name));
    r->setChecked(s.edge == e.edge);
    group->addButton(r);
    v->addWidget(r);
    // The loop variable refers to a local array that ends with the constructor, so the edge is
    // copied for the lambda to capture by value.
    const AccentSettings::Edge edge = e.edge;
    // Toggling fires for the button turning off as well, so only the one turning on writes its
    // edge.
    connect(r, &QRadioButton::toggled, this, [&s, edge](bool on) {
      if (on) s.edge = edge;
    });
  }
  v->addStretch(1);
  // The buttons come back in the order given: OK first, then Cancel.
  const auto buttons = AddButtonRow(v, {{"sButton14", "OK"}, {"sButton16", "Cancel"}}, this);
  connect(buttons[0], &QPushButton::clicked, this, [this] { logic_.Ok(); });
  connect(buttons[1], &QPushButton::clicked, this, [this] { logic_.Cancel(); });
}

}  // namespace velmora
