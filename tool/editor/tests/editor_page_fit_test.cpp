// FitPage against the rule read literally, every item compared with every
// other: the same places for pages of every shape, the shapes a large model
// makes (many controls stacked on the same places) and the odd ones (items
// without height, labels that show nothing, columns that share edges).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "PageLayout.h"

using namespace kv::editor;

namespace {

std::vector<PixelRect> fitEveryPair(const std::vector<FitItem>& items, int gap = kFitGap) {
    const std::size_t n = items.size();
    std::vector<PixelRect> design(n);
    std::vector<int> taken(n);
    for (std::size_t i = 0; i < n; ++i) {
        design[i] = toPixels(items[i].design);
        design[i].height = std::max(design[i].height, items[i].needHeight);
        taken[i] = items[i].label ? items[i].needWidth : std::max(design[i].width, items[i].needWidth);
    }
    auto sameRow = [&](std::size_t a, std::size_t b) {
        return design[a].top < design[b].bottom() && design[b].top < design[a].bottom();
    };
    std::vector<int> columns;
    for (const PixelRect& r : design) columns.push_back(r.left);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::map<int, int> fitted;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int x = columns[k];
        int at = k == 0 ? x : fitted[columns[k - 1]] + (x - columns[k - 1]);
        for (std::size_t b = 0; b < n; ++b) {
            if (design[b].left != x || (items[b].label && taken[b] == 0)) continue;
            for (std::size_t a = 0; a < n; ++a)
                if (design[a].left < x && taken[a] > 0 && sameRow(a, b))
                    at = std::max(at, fitted[design[a].left] + taken[a] + gap);
        }
        fitted[x] = at;
    }
    std::vector<PixelRect> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        PixelRect r = design[i];
        r.left = fitted[design[i].left];
        if (items[i].label) {
            int room = design[i].width;
            for (std::size_t b = 0; b < n; ++b)
                if (design[b].left > design[i].left && sameRow(i, b) && (taken[b] > 0 || !items[b].label))
                    room = std::min(room, fitted[design[b].left] - gap - r.left);
            r.width = std::max(items[i].needWidth, room);
        } else {
            r.width = taken[i];
        }
        out[i] = r;
    }
    return out;
}

// A page of rows as the layout makes them (description, box, point and mark
// lists, value, units), each row copied `copies` times onto the same places.
std::vector<FitItem> stackedPage(std::mt19937& rng, int rows, int copies) {
    std::uniform_int_distribution<int> text(0, 220), need(0, 260), coin(0, 3);
    std::vector<FitItem> items;
    for (int copy = 0; copy < copies; ++copy)
        for (int r = 0; r < rows; ++r) {
            const int top = 240 + r * 420;
            items.push_back({{120, top + 50, 2490, 225}, text(rng), 0, true});
            if (coin(rng)) items.push_back({{2420, top + 50, 195, 225}, 14, 0, false});
            if (coin(rng)) items.push_back({{2720, top, 615, 315}, need(rng) / 3, 0, false});
            items.push_back({{coin(rng) ? 4150 : 3435, top, coin(rng) ? 2865 : 735, 315}, need(rng), 0, false});
            items.push_back({{5020, top + 50, 2310, 195}, coin(rng) ? text(rng) / 2 : 0, 0, true});
        }
    items.push_back({{6150, 3400, 0, 0}, 40, 30, false});    // a picture
    items.push_back({{120, 9000, 3000, 300}, 0, 23, false});  // a wrapped label
    return items;
}

// Anything at all: random places, sizes (none or negative among them),
// needs and kinds, on a few shared edges so that rows and columns meet.
std::vector<FitItem> anyPage(std::mt19937& rng, int count) {
    std::uniform_int_distribution<int> edge(0, 12), size(-2, 10), need(0, 90), kind(0, 4);
    std::vector<FitItem> items;
    for (int i = 0; i < count; ++i) {
        const int k = kind(rng);
        items.push_back({{edge(rng) * 300, edge(rng) * 150, size(rng) * 150, size(rng) * 75},
                         k == 0 ? 0 : need(rng), k == 1 ? need(rng) / 4 : 0, k >= 3});
    }
    return items;
}

} // namespace

TEST(FitPageEveryPair, StackedPagesOfALargeModel) {
    std::mt19937 rng(7);
    for (int copies : {1, 2, 10, 40})
        for (int rows : {1, 6, 14}) {
            const auto items = stackedPage(rng, rows, copies);
            EXPECT_EQ(FitPage(items), fitEveryPair(items)) << rows << " rows, " << copies << " copies";
        }
}

TEST(FitPageEveryPair, AnyPage) {
    std::mt19937 rng(31);
    for (int round = 0; round < 400; ++round) {
        const auto items = anyPage(rng, 1 + round % 60);
        ASSERT_EQ(FitPage(items), fitEveryPair(items)) << "round " << round;
        ASSERT_EQ(FitPage(items, 0), fitEveryPair(items, 0)) << "round " << round << ", no gap";
    }
    EXPECT_TRUE(FitPage({}).empty());
}
