// FitPage (declared in PageLayout.h): a page's places fitted to its texts.
//
// Two items share a row when their heights overlap. A column's place
// depends on the widest contents of the columns left of it in any of its
// rows, and a label's room on the nearest control right of it in its row.
// Both are found with a tree over the page's heights (RowReach), so that a
// page of n items costs n log n instead of n * n: a model may put thousands
// of controls on one page.
#include "PageLayout.h"

#include <algorithm>
#include <climits>

namespace kv::editor {
namespace {

// The heights of a page cut at every item's top and bottom into bands; an
// item with a height covers the bands between its top and bottom, and two
// such items share a row exactly when they cover a band in common. For each
// band the tree keeps the highest value put over it.
class RowReach {
public:
    static constexpr int kNone = INT_MIN;

    explicit RowReach(std::vector<int> edges) : edges_(std::move(edges))
    {
        std::sort(edges_.begin(), edges_.end());
        edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
        bands_ = std::max<int>(1, static_cast<int>(edges_.size()) - 1);
        whole_.assign(static_cast<std::size_t>(4 * bands_), kNone);
        any_.assign(static_cast<std::size_t>(4 * bands_), kNone);
    }

    // Every band from top to bottom at least value.
    void raise(int top, int bottom, int value) { raise(1, 0, bands_, band(top), band(bottom), value); }
    // The highest value put over any band from top to bottom (kNone: none).
    int highest(int top, int bottom) const { return highest(1, 0, bands_, band(top), band(bottom)); }

private:
    int band(int edge) const
    {
        return static_cast<int>(std::lower_bound(edges_.begin(), edges_.end(), edge) - edges_.begin());
    }

    // whole_: the highest value put over the node's bands all; any_: the
    // highest value put over any band of the node.
    void raise(int node, int from, int to, int l, int r, int value)
    {
        if (r <= from || to <= l) return;
        auto n = static_cast<std::size_t>(node);
        any_[n] = std::max(any_[n], value);
        if (l <= from && to <= r) {
            whole_[n] = std::max(whole_[n], value);
            return;
        }
        const int mid = (from + to) / 2;
        raise(2 * node, from, mid, l, r, value);
        raise(2 * node + 1, mid, to, l, r, value);
    }

    int highest(int node, int from, int to, int l, int r) const
    {
        if (r <= from || to <= l) return kNone;
        const auto n = static_cast<std::size_t>(node);
        if (l <= from && to <= r) return any_[n];
        const int mid = (from + to) / 2;
        return std::max({whole_[n], highest(2 * node, from, mid, l, r), highest(2 * node + 1, mid, to, l, r)});
    }

    std::vector<int> edges_;
    int bands_ = 1;
    std::vector<int> whole_, any_;
};

// A page's items at their design places (as high as their texts need),
// the width each one's contents take, and its columns: the distinct left
// edges, left to right.
struct FitGrid {
    std::vector<PixelRect> design;
    std::vector<int> taken;  // the width an item's contents take
    std::vector<int> edges;  // every item's top and bottom
    std::vector<int> columns;
    std::vector<std::vector<std::size_t>> inColumn;  // the items of each column
    std::vector<std::size_t> columnOf;               // the column of each item

    bool sameRow(std::size_t a, std::size_t b) const
    {
        return design[a].top < design[b].bottom() && design[b].top < design[a].bottom();
    }
    // An item without height covers no band; the few there are meet the
    // others one by one.
    bool flat(std::size_t i) const { return design[i].height <= 0; }
};

FitGrid MeasureFitGrid(const std::vector<FitItem>& items)
{
    const std::size_t n = items.size();
    FitGrid g;
    g.design.resize(n);
    g.taken.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        g.design[i] = toPixels(items[i].design);
        g.design[i].height = std::max(g.design[i].height, items[i].needHeight);
        g.taken[i] = items[i].label ? items[i].needWidth : std::max(g.design[i].width, items[i].needWidth);
        g.edges.push_back(g.design[i].top);
        g.edges.push_back(g.design[i].bottom());
    }
    for (const PixelRect& r : g.design) g.columns.push_back(r.left);
    std::sort(g.columns.begin(), g.columns.end());
    g.columns.erase(std::unique(g.columns.begin(), g.columns.end()), g.columns.end());
    g.inColumn.resize(g.columns.size());
    g.columnOf.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        g.columnOf[i] = static_cast<std::size_t>(
            std::lower_bound(g.columns.begin(), g.columns.end(), g.design[i].left) - g.columns.begin());
        g.inColumn[g.columnOf[i]].push_back(i);
    }
    return g;
}

// Where each column begins, left to right: each keeps its design distance
// from the one before it, or more where contents left of it need the room.
std::vector<int> PlaceFitColumns(const std::vector<FitItem>& items, const FitGrid& g, int gap)
{
    std::vector<int> fitted(g.columns.size());
    // Where the contents of the columns placed so far reach, by row.
    RowReach reach(g.edges);
    std::vector<std::size_t> placed, placedFlat;  // items with contents, left of the column at hand
    for (std::size_t k = 0; k < g.columns.size(); ++k) {
        const int x = g.columns[k];
        int at = k == 0 ? x : fitted[k - 1] + (x - g.columns[k - 1]);
        auto clear = [&](std::size_t a) { at = std::max(at, fitted[g.columnOf[a]] + g.taken[a] + gap); };
        for (std::size_t b : g.inColumn[k]) {
            // A label that shows nothing keeps clear of nothing.
            if (items[b].label && g.taken[b] == 0) continue;
            if (g.flat(b)) {
                for (std::size_t a : placed)
                    if (g.sameRow(a, b)) clear(a);
                continue;
            }
            const int reached = reach.highest(g.design[b].top, g.design[b].bottom());
            if (reached != RowReach::kNone) at = std::max(at, reached + gap);
            for (std::size_t a : placedFlat)
                if (g.sameRow(a, b)) clear(a);
        }
        fitted[k] = at;
        for (std::size_t a : g.inColumn[k]) {
            if (g.taken[a] <= 0) continue;
            placed.push_back(a);
            if (g.flat(a)) placedFlat.push_back(a);
            else reach.raise(g.design[a].top, g.design[a].bottom(), at + g.taken[a]);
        }
    }
    return fitted;
}

// The room of each label: it ends where the nearest control right of it in
// its row begins. Columns right to left, the controls of those right of the
// column at hand kept by row (as the negative of where they begin, so that
// the highest is the nearest).
std::vector<int> FitLabelRooms(const std::vector<FitItem>& items, const FitGrid& g, const std::vector<int>& fitted,
                               int gap)
{
    std::vector<int> room(items.size());
    RowReach nearest(g.edges);
    std::vector<std::size_t> right, rightFlat;  // items that bound a label, right of the column at hand
    for (std::size_t k = g.columns.size(); k-- > 0;) {
        for (std::size_t i : g.inColumn[k]) {
            if (!items[i].label) continue;
            const int left = fitted[k];
            int r = g.design[i].width;
            auto bound = [&](std::size_t b) { r = std::min(r, fitted[g.columnOf[b]] - gap - left); };
            if (g.flat(i)) {
                for (std::size_t b : right)
                    if (g.sameRow(i, b)) bound(b);
            } else {
                const int begins = nearest.highest(g.design[i].top, g.design[i].bottom());
                if (begins != RowReach::kNone) r = std::min(r, -begins - gap - left);
                for (std::size_t b : rightFlat)
                    if (g.sameRow(i, b)) bound(b);
            }
            room[i] = r;
        }
        for (std::size_t b : g.inColumn[k]) {
            if (!(g.taken[b] > 0 || !items[b].label)) continue;
            right.push_back(b);
            if (g.flat(b)) rightFlat.push_back(b);
            else nearest.raise(g.design[b].top, g.design[b].bottom(), -fitted[k]);
        }
    }
    return room;
}

} // namespace

std::vector<PixelRect> FitPage(const std::vector<FitItem>& items, int gap) {
    const FitGrid g = MeasureFitGrid(items);
    const std::vector<int> fitted = PlaceFitColumns(items, g, gap);
    const std::vector<int> room = FitLabelRooms(items, g, fitted, gap);

    std::vector<PixelRect> out(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        PixelRect r = g.design[i];
        r.left = fitted[g.columnOf[i]];
        // A label is as wide as the design where the row leaves room, never
        // narrower than its text.
        r.width = items[i].label ? std::max(items[i].needWidth, room[i]) : g.taken[i];
        out[i] = r;
    }
    return out;
}

} // namespace kv::editor
