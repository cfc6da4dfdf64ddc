#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Icon.h"

namespace {

// Separate runs of white pixels down column x: the branches of the diagram there.
int whiteRuns(const std::vector<std::uint8_t>& pixels, int size, int x) {
    int runs = 0;
    bool inRun = false;
    for (int y = 0; y < size; ++y) {
        const bool white = pixels[static_cast<std::size_t>(y) * size + x] == 15;
        if (white && !inRun) ++runs;
        inRun = white;
    }
    return runs;
}

TEST(Icon, EverySizeIsATileOfEgaColoursWithTheDiagramBranching) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::vector<std::uint8_t> pixels = icon::drawIcon(size);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size * size)) << size;
        for (std::uint8_t p : pixels) ASSERT_TRUE(p < 16 || p == icon::transparent) << size;
        for (int corner : {0, size - 1, size * (size - 1), size * size - 1})
            EXPECT_EQ(pixels[static_cast<std::size_t>(corner)], icon::transparent) << size;
        EXPECT_NE(pixels[static_cast<std::size_t>(size / 2 * size + size / 2)], icon::transparent) << size;
        if (size < 32) continue;  // too few rows to tell the branches apart
        // The diagram starts as one branch (a fixed point) and splits further on.
        int first = 0, most = 0;
        for (int x = 0; x < size; ++x) {
            const int runs = whiteRuns(pixels, size, x);
            if (first == 0) first = runs;
            most = std::max(most, runs);
        }
        EXPECT_EQ(first, 1) << size;
        EXPECT_GT(most, 3) << size;
    }
}

}  // namespace
