// The one list of the side panel's pages. A page is a widget named as its
// mode's page; it owns the logic of its mode and gives the document that
// mode's setup. Adding a mode's page adds one line to this list.
#pragma once

#include <QWidget>
#include <vector>

#include "widgets/PageContext.h"

namespace velmora {

// The pages in the mode selector's order: page i belongs to mode i.
std::vector<QWidget*> BuildSidePages(const PageContext& context);

}  // namespace velmora
