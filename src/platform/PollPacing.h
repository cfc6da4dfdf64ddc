#pragma once
// How often a windowed backend looks at its device while the program computes. The
// program polls the keyboard in its inner loops; the backend hands it a countdown of
// polls before the next call that reaches the device, aimed at one look a millisecond
// of the program's own time, so that a poll costs nothing in between.
#include <algorithm>
#include <cstdint>

namespace platform {

struct PollPacing {
    static constexpr std::uint64_t deviceIntervalUs = 1000;
    static constexpr std::int64_t minCountdown = 1, maxCountdown = std::int64_t{1} << 22;
    std::int64_t countdown = 4096;

    // Halves the countdown when the polls since the last call took more than two
    // intervals, doubles it when they took less than half of one.
    void adapt(std::uint64_t computedUs) {
        if (computedUs > 2 * deviceIntervalUs)
            countdown = std::max(minCountdown, countdown / 2);
        else if (computedUs < deviceIntervalUs / 2)
            countdown = std::min(maxCountdown, countdown * 2);
    }
};

}  // namespace platform
