// The icon: a bifurcation diagram of x -> a·x·(1 − x) for a from 2.8 to 4, computed
// at the size asked for, so that every size is sharp rather than scaled.
#include "platform/Icon.h"

#include <algorithm>

namespace icon {
namespace {

constexpr std::uint8_t black = 0, lightGrey = 7, darkGrey = 8, white = 15;

}  // namespace

std::vector<std::uint8_t> drawIcon(int size) {
    const int s = std::max(size, 16);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(s) * s, black);
    auto at = [&](int x, int y) -> std::uint8_t& { return pixels[static_cast<std::size_t>(y) * s + x]; };

    // A black tile with rounded corners.
    const int radius = s / 8;
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            const int dx = std::max({radius - x, x - (s - 1 - radius), 0});
            const int dy = std::max({radius - y, y - (s - 1 - radius), 0});
            if (dx * dx + dy * dy > radius * radius) at(x, y) = transparent;
        }

    // The axes along the left and the bottom, as the plot frame draws them.
    const int margin = std::max(2, s / 8);
    const int line = std::max(1, s / 48);
    const int left = margin, bottom = s - 1 - margin, right = s - 1 - margin / 2, top = margin / 2;
    for (int y = top; y <= bottom; ++y)
        for (int i = 0; i < line; ++i) at(left + i, y) = lightGrey;
    for (int x = left; x <= right; ++x)
        for (int i = 0; i < line; ++i) at(x, bottom - i) = lightGrey;

    // The diagram: per column several parameter values, each iterated past its
    // transient; a pixel's colour says how often the orbits visit it, so that the
    // branches and the edges of the chaotic bands stand out as on the screen.
    const int x0 = left + line + 1, x1 = right, y0 = top, y1 = bottom - line - 1;
    const int width = x1 - x0 + 1, height = y1 - y0 + 1;
    constexpr int samples = 8, transient = 600, points = 200;
    std::vector<int> hits(static_cast<std::size_t>(height));
    for (int column = 0; column < width; ++column) {
        std::fill(hits.begin(), hits.end(), 0);
        for (int k = 0; k < samples; ++k) {
            const double a = 2.8 + 1.2 * (column + (k + 0.5) / samples) / width;
            double x = 0.5;
            for (int n = 0; n < transient; ++n) x = a * x * (1 - x);
            for (int n = 0; n < points; ++n) {
                x = a * x * (1 - x);
                const int row = std::clamp(static_cast<int>((1 - x) * height), 0, height - 1);
                ++hits[static_cast<std::size_t>(row)];
            }
        }
        // Visits against an even spread of the column's points over its height.
        const double even = static_cast<double>(samples * points) / height;
        for (int row = 0; row < height; ++row) {
            const double density = hits[static_cast<std::size_t>(row)] / even;
            if (density >= 1.5) at(x0 + column, y0 + row) = white;
            else if (density >= 0.5) at(x0 + column, y0 + row) = lightGrey;
            else if (density > 0) at(x0 + column, y0 + row) = darkGrey;
        }
    }
    return pixels;
}

}  // namespace icon
