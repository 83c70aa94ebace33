// The Accent page "Acc": the filter, the band's width, how the band ends,
// OK and Cancel.
#pragma once

#include <QWidget>

#include "decor/Accent.h"
#include "widgets/PageContext.h"

namespace velmora {

class AccentPage : public QWidget {
 public:
  explicit AccentPage(const PageContext& context, QWidget* parent = nullptr);
  Accent& Logic() { return logic_; }

 private:
  Accent logic_;
};

}  // namespace velmora
