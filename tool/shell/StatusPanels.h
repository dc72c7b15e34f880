#pragma once
// The four panels of the main window's status bar as data: 1 time of day,
// 2 transient messages, 3 connection state with its picture (1 off-line,
// 2 connecting, 3 on-line; 0 none), 4 transfer progress (0..100). The
// service link writes them; the status bar widget follows.
#include "LinkNeighbours.h"

#include <array>
#include <functional>
#include <string>

namespace kv::shell {

class StatusPanels final : public kv::StatusBar {
public:
    StatusPanels();
    void setPanelText(int panel, const std::string& text) override;
    void setPanelPicture(int panel, int picture) override;
    void setProgress(int percent) override;

    const std::string& text(int panel) const;
    int picture(int panel) const;
    int progress() const { return progress_; }
    // Called after any change with the panel number.
    void setListener(std::function<void(int panel)> l) { listener_ = std::move(l); }
    // A second observer beside the status bar widget (tests follow the
    // messages and the progress with it).
    void setObserver(std::function<void(int panel)> o) { observer_ = std::move(o); }

private:
    static bool valid(int panel) { return panel >= 1 && panel <= 4; }
    std::array<std::string, 5> text_;
    std::array<int, 5> picture_{};
    int progress_ = 0;
    std::function<void(int)> listener_;
    std::function<void(int)> observer_;
    void notify(int panel) {
        if (listener_) listener_(panel);
        if (observer_) observer_(panel);
    }
};

} // namespace kv::shell
