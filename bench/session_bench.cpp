// Whole-program and editor figures, each beside the bare work it wraps: a headless
// session that draws the default bifurcation diagram against the diagram's arithmetic
// alone, and typing a number in the field editor against converting the same text.
#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "calc/Screens.h"
#include "state/Settings.h"
#include "platform/Backend.h"
#include "platform/Crt.h"
#include "platform/Headless.h"
#include "runtime/NumberText.h"
#include "shell/Shell.h"

namespace {

void startHeadless(const std::string& script, std::int64_t pollBound = 100'000'000) {
    headless::Options options;
    options.script = script;
    options.pollBound = pollBound;
    platform::start(headless::makeBackend(options));
}

int runSession(const std::string& script) {
    startHeadless(script);
    char name[] = "orvane";
    char* argv[] = {name, nullptr};
    const int code = runProgram(1, argv);
    platform::stop();
    return code;
}

// Start, open the calculation screen, draw the default bifurcation diagram, leave.
void BM_SessionDefaultBifurcation(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(runSession("s<Enter><Esc>q"));
}
BENCHMARK(BM_SessionDefaultBifurcation)->Unit(benchmark::kMillisecond);

// The same diagram's arithmetic alone: 1001 columns of at most 150 logistic steps
// with the cycle test.
void BM_BareDefaultBifurcation(benchmark::State& state) {
    for (auto _ : state) {
        long double p = 3.0L;
        std::int64_t points = 0;
        for (int column = 0; column <= 1000; ++column, p += 0.001L) {
            double x = 0.95, xT = 0;
            for (int n = 1; n <= 150; ++n) {
                x = static_cast<double>((p * x) * (1.0L - x));
                if (n == 100) xT = x;
                if (n > 100) {
                    ++points;
                    if (std::fabs(x - xT) < 1e-5) break;
                }
            }
        }
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_BareDefaultBifurcation)->Unit(benchmark::kMillisecond);

// Start-up to the main menu and out again: the cost of a session with no calculation.
void BM_SessionMenuOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(runSession("q"));
}
BENCHMARK(BM_SessionMenuOnly)->Unit(benchmark::kMillisecond);

void BM_EditNumber(benchmark::State& state) {
    startHeadless("");
    settings = Settings{};
    for (auto _ : state) {
        state.PauseTiming();
        startHeadless("-3.14159265<Enter>");
        state.ResumeTiming();
        benchmark::DoNotOptimize(editNumber(115, 110));
    }
    platform::stop();
}
BENCHMARK(BM_EditNumber)->Unit(benchmark::kMicrosecond);

// The keyboard poll of every inner loop, with nothing waiting (headless backend).
void BM_KeyPressedNothingWaiting(benchmark::State& state) {
    startHeadless("", INT64_MAX);  // no key ever comes: poll without end
    for (auto _ : state) benchmark::DoNotOptimize(crt::keyPressed());
    platform::stop();
}
BENCHMARK(BM_KeyPressedNothingWaiting);

void BM_ParseNumberOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseNumber("-3.14159265"));
}
BENCHMARK(BM_ParseNumberOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
