/*
 * Works out a due time for each queued byte and hands bytes over once that time has come;
 * consecutive bytes form a run timed from one start, and a gap or an idle line begins a new run.
 */
#include "LinePacer.h"

#include <algorithm>

namespace kv::sim {

void LinePacer::setBaud(int baud) {
    baud_ = baud > 0 ? baud : 0;
}

std::int64_t LinePacer::lineFreeUs() const {
    if (baud_ == 0) return runStartUs_;
    // Rounds up, so no byte counts as gone too early: at 9600 baud the first three bytes end 1042,
    // 2084 and 3125 us into the run.
    return runStartUs_ + (runBytes_ * 10000000 + baud_ - 1) / baud_;
}

void LinePacer::push(const std::string& bytes, std::int64_t nowUs, std::int64_t gapUs) {
    if (bytes.empty()) return;
    // A line that has been idle starts now, not in the past.
    const std::int64_t free = lineFreeUs();
    const std::int64_t start = std::max(nowUs, free + gapUs);
    if (start != free) {
        runStartUs_ = start;
        runBytes_ = 0;
    }
    for (char c : bytes) {
        ++runBytes_;
        queue_.push_back({c, lineFreeUs()});
    }
}

std::string LinePacer::take(std::int64_t nowUs) {
    std::string out;
    while (!queue_.empty() && queue_.front().dueUs <= nowUs) {
        out += queue_.front().c;
        queue_.pop_front();
    }
    return out;
}

void LinePacer::giveBack(const std::string& bytes, std::int64_t nowUs) {
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) queue_.push_front({*it, nowUs});
}

std::int64_t LinePacer::untilNextUs(std::int64_t nowUs) const {
    if (queue_.empty()) return -1;
    return std::max<std::int64_t>(0, queue_.front().dueUs - nowUs);
}

} // namespace kv::sim
