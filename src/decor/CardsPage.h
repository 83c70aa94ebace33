// The Cards page: the card category pages the library builds (TabCards),
// and Preview, Apply and Cancel in the button row Pane.
#pragma once

#include <QWidget>
#include <string>

#include "decor/LayeredTemplates.h"
#include "document/Listeners.h"
#include "widgets/PageContext.h"

namespace velmora {

class CardCategoryTabs;

class CardsPage : public QWidget {
 public:
  explicit CardsPage(const PageContext& context, QWidget* parent = nullptr);
  GreetingCards& Logic() { return logic_; }
  // The card of the active category page; empty without one.
  std::string SelectedCard() const;

 private:
  void BuildCategories();

  GreetingCards logic_;
  TemplateLibrary* library_;
  QWidget* panel_;
  CardCategoryTabs* tabs_;
  bool built_ = false;
  Subscription scanned_;
};

}  // namespace velmora
