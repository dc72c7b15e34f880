#pragma once
// Two demonstration hosts: a scrolling tab strip with a disabled tab, and a
// wizard frame with four pages and its button row.
#include "views/TabHostWidget.h"

#include <QPushButton>

#include <memory>

namespace kv::painter::demo {

// Tab strip of ten captions in a 360-pixel frame (scroll buttons showing),
// tab 4 disabled. Each page is a labelled panel.
std::unique_ptr<TabHostWidget> makeStripDemo();

struct WizardDemo {
    std::unique_ptr<TabHostWidget> host;
    QPushButton* cancel = nullptr;
    QPushButton* next = nullptr;
    QPushButton* back = nullptr;
    QPushButton* help = nullptr;
};
// Wizard frame of five 400 x 300 pages, page 3 disabled; Next and Back walk
// the enabled pages the way the quick-start wizards do.
WizardDemo makeWizardDemo();

} // namespace kv::painter::demo
