#include "AutoRefresh.h"

namespace kv::editor {

void AutoRefresh::tick() {
    // A run-mode request goes out one character at a time over several
    // ticks; a second request must not interleave with it on the line.
    if (sending_) return;
    if (flags_.refresh_index == 0) {
        flags_.refresh_index = 1;  // the first tick only starts the cycle
        return;
    }
    const int i = flags_.refresh_index;
    if (defs_.dc.valid(i)) {
        const DynaControl& d = defs_.dc[i];
        PARAMVALUE pv;
        pv.name = d.name;
        const auto [point, mark] = shown_ ? shown_(i) : std::pair<int, int>{1, 1};
        pv.point = static_cast<std::int16_t>(point);
        pv.mark = static_cast<std::int16_t>(mark);
        // A commit waiting for its reply owns the link as well: a read reply
        // would end its wait and be judged as its answer.
        const bool idle =
            link_ && host_.xferState() == 0 && !link_->linkBusy() && !host_.paramXfrInProgress();
        if (idle && link_->portUsable() && d.autorefresh != 0) {
            if (link_->runCalMode() == 1) {
                link_->RequestValue(pv);
            } else {
                sending_ = true;
                link_->PacedRequestValue(pv);
                sending_ = false;
            }
        }
    }
    advance();
}

void AutoRefresh::advance() {
    const int last = defs_.dc.size();
    if (last < 1) return;
    const int start = flags_.refresh_index;
    int k = start + 1;
    if (start >= last || k < 1) k = 1;
    for (int n = 0; n < last; ++n) {
        if (k == start) break;
        if (defs_.dc.valid(k) && defs_.dc[k].autorefresh == -1) {
            flags_.refresh_index = static_cast<std::int16_t>(k);
            return;
        }
        k = k >= last ? 1 : k + 1;
    }
}

} // namespace kv::editor
