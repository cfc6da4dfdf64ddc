#pragma once
// How often a windowed backend looks at its device and redraws while the program
// computes. The program polls the keyboard in its inner loops; the backend hands it a
// countdown of polls before the next call that reaches the device, aimed at one look a
// millisecond of the program's own time, so that a poll costs nothing in between. The
// window is redrawn at most every 16 ms, and less often when drawing costs more than a
// tenth of the time.
#include <algorithm>
#include <cstdint>

namespace platform {

struct PollPacing {
    static constexpr std::uint64_t deviceIntervalUs = 1000;
    static constexpr std::uint64_t presentIntervalUs = 16000;  // shortest, while the program computes
    static constexpr std::uint64_t presentShareDivisor = 10;   // drawing takes at most a tenth of the time
    static constexpr std::int64_t minCountdown = 1, maxCountdown = std::int64_t{1} << 22;
    std::int64_t countdown = 4096;
    std::uint64_t lastPollUs = 0;    // when the program last got control back from a poll
    std::uint64_t lastDeviceUs = 0;  // when the device was last looked at
    std::uint64_t lastPresentUs = 0;
    std::uint64_t computingPresentIntervalUs = presentIntervalUs;

    // Halves the countdown when the polls since the last call took more than two
    // intervals, doubles it when they took less than half of one.
    void adapt(std::uint64_t computedUs) {
        if (computedUs > 2 * deviceIntervalUs)
            countdown = std::max(minCountdown, countdown / 2);
        else if (computedUs < deviceIntervalUs / 2)
            countdown = std::min(maxCountdown, countdown * 2);
    }

    // One poll: looks at the device (pump) once an interval has passed, and redraws
    // (present) too when the drawing interval has; the countdown to the next poll.
    template <class Clock, class Pump, class Present>
    std::int64_t poll(Clock nowUs, Pump&& pump, Present&& present) {
        std::uint64_t now = nowUs();
        adapt(now - lastPollUs);
        if (now - lastDeviceUs >= deviceIntervalUs) {
            pump();
            if (now - lastPresentUs >= computingPresentIntervalUs) present();
            now = nowUs();
        }
        lastPollUs = now;
        return countdown;
    }

    // A drawing that took costUs: the next ones come at most a tenth of the time.
    void presented(std::uint64_t costUs) {
        computingPresentIntervalUs = std::max(presentIntervalUs, costUs * presentShareDivisor);
    }
};

}  // namespace platform
