#pragma once
// What identification, the mode switch and the packet transfers need of the
// windows around the link beyond LinkNeighbours.h: the vertical echo view's
// mA gauge, the parameter editor's "Get All" button and tab strip, the
// main window's saved on-line state and chosen model, and the parameter
// store's LoadParams. Every member has a harmless default, so a window that
// does not exist yet simply is not told.
#include <cstdint>
#include <functional>
#include <string>

namespace kv {

class TransferHost {
public:
    virtual ~TransferHost() = default;

    // The mA gauge of the vertical echo view (only called while it is open):
    // the two display settings the view gives the gauge in run mode.
    virtual void prepareModeGauge() {}
    // Indicator colour (0xRRGGBB) and caption by mode.
    virtual void setModeGauge(std::uint32_t rgb, const std::string& caption) { (void)rgb, (void)caption; }

    // The editor's "Get All" button back to the button-face colour, not bold.
    virtual void resetGetAllButton() {}
    // The editor's tab strip enabled again at the end of a transfer.
    virtual void enableParamTabs() {}

    // The on-line state the main window saved before a Flash ROM transfer.
    virtual bool wasOnline() const { return true; }
    // The model chosen at start-up (picks the parameter record form).
    virtual std::string productDisplayName() const { return {}; }

    // LoadParams(dc, filename) of the parameter store: 1 when read whole.
    virtual int LoadParams(const std::string& filename) {
        (void)filename;
        return 0;
    }
};

} // namespace kv
