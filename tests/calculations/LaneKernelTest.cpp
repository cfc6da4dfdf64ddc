// The sweeps and the first-return curve compute several columns (samples) in lanes and
// commit them in order. Every map and mode must give the same data file, the same
// picture, the same tones and the same state as the one-column-at-a-time loop, also
// when keys pause or stop the run in the middle; the Lyapunov sweep also with its
// second core, where the build has threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "state/Settings.h"
#include "maps/MapCatalogue.h"
#include "calculations/CalcTestSupport.h"
#include "platform/Crt.h"
#include "platform/Headless.h"
#include "plot/Calculations.h"
#include "plot/Kernels.h"
#include "plot/TwoCoreLanes.h"
#include "support/Harness.h"

namespace {

struct Outcome {
    int exitCode = 0;
    std::string file, picture, shot;  // shot: the screen at a pause
    std::vector<headless::Tone> tones;
    std::int64_t polls = 0;
    double x = 0;
    char calcKey = 0;
    bool stopRun = false, sound = false;
    long double currentParameter = 0;
};

void (*calculationOf(char mode))() {
    switch (mode) {
        case 'b': return plotBifurcation;
        case 'y': return plotLyapunov;
        case 't': return plotTimeEvolution;
        default: return plotFirstReturn;
    }
}

// How a run computes: one column (sample) at a time, in lanes on one core, or in lanes
// with the second core.
enum class Engine { serial, lanes, twoCores };

// One run of a mode on a map with the script, set up by adjust, with an engine.
template <class Adjust>
Outcome runOnce(Engine engine, char map, char mode, const std::string& script, Adjust adjust) {
    test::TempDir dir;
    calctest::prepare(map, mode, script);
    settings.saveData = true;
    adjust();
    calculation::computeInLanes = engine != Engine::serial;
    calculation::useSecondCore = engine == Engine::twoCores;
    const std::int64_t shortestColumn = calculation::shortestColumnOnTwoCores;
    calculation::shortestColumnOnTwoCores = 1;  // every column, however short
    Outcome o;
    o.exitCode = calctest::run(calculationOf(mode));
    calculation::computeInLanes = true;
    calculation::useSecondCore = true;
    calculation::shortestColumnOnTwoCores = shortestColumn;
    o.file = dir.read("chaos1.dsf");
    o.picture = test::pixelBlock(0, 0, 639, 479);
    if (dir.exists("paused.png")) o.shot = dir.read("paused.png");
    o.tones = headless::tones();
    o.polls = headless::keyPolls();
    o.x = settings.x;
    o.calcKey = settings.calcKey;
    o.stopRun = settings.stopRun;
    o.sound = settings.sound;
    o.currentParameter = settings.currentParameter;
    test::stopMachine();
    return o;
}

void expectSameOutcome(const Outcome& lanes, const Outcome& serial, const std::string& script) {
    EXPECT_EQ(lanes.exitCode, serial.exitCode);
    EXPECT_FALSE(serial.file.empty());
    EXPECT_TRUE(lanes.file == serial.file) << "the data files differ";
    EXPECT_TRUE(lanes.picture == serial.picture) << "the pictures differ";
    EXPECT_TRUE(lanes.shot == serial.shot) << "the pictures at the pause differ";
    EXPECT_EQ(serial.shot.empty(), script.find("<shot:") == std::string::npos);
    ASSERT_EQ(lanes.tones.size(), serial.tones.size());
    for (std::size_t i = 0; i < serial.tones.size(); ++i) {
        EXPECT_EQ(lanes.tones[i].frequencyHz, serial.tones[i].frequencyHz);
        EXPECT_EQ(lanes.tones[i].durationMs, serial.tones[i].durationMs);
    }
    EXPECT_EQ(lanes.polls, serial.polls);
    EXPECT_EQ(lanes.x, serial.x);
    EXPECT_EQ(lanes.calcKey, serial.calcKey);
    EXPECT_EQ(lanes.stopRun, serial.stopRun);
    EXPECT_EQ(lanes.sound, serial.sound);
    EXPECT_EQ(lanes.currentParameter, serial.currentParameter);
}

template <class Adjust>
void expectSameInLanes(char map, char mode, const std::string& script, Adjust adjust) {
    SCOPED_TRACE(std::string("map ") + map + ", mode " + mode + ", keys " + script);
    const Outcome serial = runOnce(Engine::serial, map, mode, script, adjust);
    {
        SCOPED_TRACE("lanes on one core");
        expectSameOutcome(runOnce(Engine::lanes, map, mode, script, adjust), serial, script);
    }
    if (mode == 'y' && calculation::twoCoresAvailable) {
        SCOPED_TRACE("lanes on two cores");
        expectSameOutcome(runOnce(Engine::twoCores, map, mode, script, adjust), serial, script);
    }
}

TEST(LaneKernels, EveryMapAndModeGivesTheSerialFileAndPicture) {
    for (const MapEntry& map : mapCatalogue)
        for (char mode : {'b', 'y', 't', 'f'}) expectSameInLanes(map.kind, mode, "k", [] {});
}

TEST(LaneKernels, SweepsOfUnusualSettingsGiveTheSerialFileAndPicture) {
    struct Case {
        char map;
        double x0;
        int transient, points;
        long double initial, final, step;
    } cases[] = {
        {'l', 0.5, 0, 3, 3.9L, 4.2L, 0.01L},      // x = 1 exactly on the limit, divergence at once
        {'l', 0.3, -4, 40, 2.5L, 4.0L, 0.003L},   // no transient
        {'l', 0.95, 3000, 200, 3.4L, 4.0L, 0.01L},
        {'c', 0.3, 50, 30, 0.5L, 4.0L, 0.02L},    // divergence above 10 in the transient
        {'m', -0.2, 100, 50, 0.0L, 1.1L, 0.005L},  // growing without bound, finite
        {'m', -0.3, 1100, 20, 0.9L, 1.1L, 0.01L},  // overflow to -Inf in the transient
        {'t', 0.3, 30, 10, 0.0L, 1.1L, 0.01L},
        {'s', 0.2, 40, 15, -1.0L, 1.0L, 0.01L},
        {'u', 0.4, 100, 50, 0.001L, 0.5L, 0.002L},
        {'u', 0.4, 3000, 50, 0.05L, 0.15L, 0.01L},  // the orbit sits on the limit, +-1 exactly
        {'z', 0.1, 40, 15, 0.5L, 2.0L, 0.01L},
        {'l', 0.95, 100, 50, 3.0L, 3.05L, 0.0L},    // endless: stopped by the key bound
    };
    for (const Case& c : cases)
        for (char mode : {'b', 'y'}) {
            const std::string script = c.step == 0 ? "<after:300000>q" : "k";
            expectSameInLanes(c.map, mode, script, [&] {
                settings.x0 = c.x0;
                settings.transient = c.transient;
                settings.pointsToPlot = c.points;
                settings.initialParameter = c.initial;
                settings.finalParameter = c.final;
                settings.parameterStep = c.step;
                if (c.map == 'z') settings.beta = 3.0;
            });
        }
}

TEST(LaneKernels, KeysDuringASweepGiveTheSerialFileAndPicture) {
    // Quit and pause keys at chosen polls: the run stops after the same column, the
    // columns computed ahead are dropped, and a pause shows the serial picture.
    const std::string scripts[] = {
        "<after:1>q",
        "<after:1000>q",
        "<after:12345><Esc>",
        "<after:149>q",
        "<after:150>q",
        "<after:151>q",
        "<after:5000>p<shot:paused.png>x<Enter><after:3000>q",
        "<after:2000>p<Esc>",
        "<after:700>xy<after:800>q",
        "<after:4000>pq",
    };
    for (char mode : {'b', 'y'})
        for (const std::string& script : scripts) expectSameInLanes('l', mode, script, [] {});
    // In the chaotic range most columns draw 50 of their 150 steps: the picture at a
    // pause holds every pixel drawn before the poll that read the "p", none after it.
    for (int poll = 4000; poll < 4300; poll += 13)
        for (const std::string keys : {"p<shot:paused.png>x<Enter>", "p<shot:paused.png>q"})
            expectSameInLanes('l', 'b', "<after:" + std::to_string(poll) + ">" + keys, [] {
                settings.initialParameter = 3.9L;
                settings.finalParameter = 4.0L;
            });
    // The Lyapunov sweep's columns are computed ahead on both cores: quits and pauses
    // all through the sweep (about 125000 polls: columns of up to 150 steps).
    for (int poll = 97; poll < 120000; poll += 3989)
        for (const std::string keys : {"q", "<Esc>", "p<shot:paused.png>x<Enter><after:1234>q"})
            expectSameInLanes('l', 'y', "<after:" + std::to_string(poll) + ">" + keys, [] {});
    // Longer columns (1200 steps) over the chaotic end of the range.
    for (int poll = 1234; poll < 200000; poll += 19991)
        for (const std::string keys : {"q", "p<shot:paused.png>x<Enter><after:4321>q"})
            expectSameInLanes('l', 'y', "<after:" + std::to_string(poll) + ">" + keys, [] {
                settings.transient = 1000;
                settings.pointsToPlot = 200;
                settings.initialParameter = 3.8L;
                settings.finalParameter = 4.0L;
            });
}

TEST(LaneKernels, CurvesGiveTheSerialFileAndPicture) {
    struct Case {
        char map;
        double x0, alpha;
        int iterate;
        std::string script;
    } cases[] = {
        {'l', 0.3, 3.8, 5, "k"},
        {'l', 0.3, 4.0, 100, "k"},
        {'c', 0.3, 2.6, 7, "k"},        // samples that run away at the ends of the range
        {'c', 0.3, 3.0, 40, "k"},
        {'m', 0.3, 1.0, 3, "k"},
        {'s', 0.2, 1.0, 9, "k"},
        {'z', 0.1, 0.15, 4, "k"},
        {'u', 0.4, 1.0, 2, "k"},
        {'l', 0.3, 3.8, 300, "<after:200>q"},        // quit during the curve
        {'l', 0.3, 3.8, 300, "<after:200>o<Enter>"},  // a key left for the web
        {'l', 0.3, 3.8, 300, "<after:200>x<after:300>qk"},
    };
    for (const Case& c : cases)
        expectSameInLanes(c.map, 'f', c.script, [&] {
            settings.x0 = c.x0;
            settings.alpha = c.alpha;
            settings.iterate = static_cast<std::int16_t>(c.iterate);
            settings.finalTime = 10;
        });
}

}  // namespace
