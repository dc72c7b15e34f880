/*
 * Stores the status bar's texts, pictures and progress under their panel numbers, leaving slot 0
 * unused, and reports each accepted call to the listener and then the observer, even when the
 * value stayed the same.
 */
#include "StatusPanels.h"

#include <algorithm>

namespace kv::shell {

StatusPanels::StatusPanels() {
    // Design texts.
    text_[1] = "12:45 PM";
    text_[2] = "Welcome to Kavelin Plus !";
    text_[3] = "Off-line ";
}

void StatusPanels::setPanelText(int panel, const std::string& text) {
    if (!valid(panel)) return;
    text_[static_cast<std::size_t>(panel)] = text;
    notify(panel);
}

void StatusPanels::setPanelPicture(int panel, int picture) {
    if (!valid(panel)) return;
    picture_[static_cast<std::size_t>(panel)] = picture;
    notify(panel);
}

void StatusPanels::setProgress(int percent) {
    // Out-of-range values are pulled to the nearest end: 130 is stored as 100, -5 as 0.
    progress_ = std::clamp(percent, 0, 100);
    notify(4);
}

const std::string& StatusPanels::text(int panel) const {
    // Static because a reference to it is returned.
    static const std::string none;
    return valid(panel) ? text_[static_cast<std::size_t>(panel)] : none;
}

int StatusPanels::picture(int panel) const { return valid(panel) ? picture_[static_cast<std::size_t>(panel)] : 0; }

} // namespace kv::shell
