#pragma once
// The calculations' inner loops at the processor's throughput. A serial loop of a map
// waits on every step for the one before it; independent columns of a sweep (or
// samples of the first-return curve) are computed side by side in lanes of one loop,
// so that the processor works on several chains at once, and their results are
// committed strictly in order: the data-file lines, pixels and keyboard polls of a
// column come only after every column before it, exactly as a column-by-column loop
// makes them. The keyboard is polled at commit time, one poll per step of the column
// as the serial loop polls; a quit after column k drops what was computed ahead.
//
// The map is bound once per run: a map function of the catalogue gets a kernel with
// its formula inlined (one instantiation per map); any other function is called
// through its pointer, with the same order of work.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "maps/MapCatalogue.h"
#include "maps/MapFormulas.h"
#include "state/Settings.h"
#include "platform/Crt.h"
#include "runtime/Extended.h"
#include "runtime/SixByteReal.h"
#include "plot/CalculationSupport.h"

namespace calculation {

// Whether the sweeps and the first-return curve run in lanes (the default) or one
// column (one sample) at a time, the plain order the lanes must reproduce.
extern bool computeInLanes;

// A map with its formula inlined: f(x, p) with beta, its divergence test, |f'|.
template <class Formula>
struct InlineMap {
    Extended beta;
    Extended apply(Extended x, Extended p, bool& diverged) const {
        const Extended v = Formula::map(x, p, beta);
        diverged = Formula::beyondLimit(v);
        return v;
    }
    Extended value(Extended x, Extended p) const { return Formula::map(x, p, beta); }
    Extended derivative(double x, Extended p) const { return Formula::derivative(x, p, beta); }
    // The divergence limit as a double (infinity for a map without one).
    static constexpr bool hasLimit = Formula::hasLimit;
    static constexpr double limitAsDouble() { return Formula::limit; }
    static bool beyondLimit(Extended v) { return Formula::beyondLimit(v); }
};

// The functions bound in Settings, called through their pointers; the derivative is
// taken at the state in Settings.
struct BoundMap {
    MapFunction f = nullptr, d = nullptr;
    DivergenceTest beyond = nullptr;
    Extended beta = 0;
    Extended apply(Extended x, Extended p, bool& diverged) const {
        const Extended v = f(x, p, beta);
        diverged = beyond(v);
        return v;
    }
    Extended value(Extended x, Extended p) const { return f(x, p, beta); }
    Extended derivative(double x, Extended p) const {
        settings.x = x;
        return d(x, p, beta);
    }
};

// Calls use(map) with the kernel map of the functions bound in Settings: the inlined
// formula when they are the current catalogue row's own functions, else the pointers.
template <class Use>
void withBoundMap(Use&& use) {
    const MapEntry* entry = findMap(settings.mapKind);
    const bool ownFunctions = entry && entry->map == settings.mapFunction &&
                              entry->derivative == settings.mapDerivative &&
                              entry->beyondLimit == settings.mapBeyondLimit;
    const Extended beta = settings.beta;
    if (ownFunctions)
        maps::withMapOfRow(rowOf(*entry), [&]<class Formula>() { use(InlineMap<Formula>{beta}); });
    else
        use(BoundMap{settings.mapFunction, settings.mapDerivative, settings.mapBeyondLimit, beta});
}

// The columns of a sweep in order: currentParameter from initialParameter in steps of
// parameterStep accumulated in the six-byte format, up to and including the first value
// past finalParameter (for ever with a zero or negative step).
class ParameterSequence {
public:
    ParameterSequence()
        : step_(settings.parameterStep),
          last_(settings.finalParameter),
          p_(static_cast<Extended>(settings.initialParameter) - step_) {}
    bool more() const { return !ended_; }
    // The next column's parameter; whether it is the last is read with lastOne().
    SixByteReal next() {
        p_ = static_cast<Extended>(p_) + step_;
        if (static_cast<Extended>(p_) > last_) ended_ = true;
        return p_;
    }
    bool lastOne() const { return ended_; }

private:
    Extended step_, last_;
    SixByteReal p_;
    bool ended_ = false;
};

// What a sweep column ahead of its commit holds: its parameter, whether it is the
// sweep's last, its number of iterations (one keyboard poll each) and its final state;
// Result adds what the mode keeps of it.
template <class Result>
struct ColumnSlot {
    SixByteReal parameter;
    bool last = false;
    bool done = false;
    std::int64_t iterations = 0;
    double x = 0;
    Result result;
};

// The sweep's lane engine. Kernel (one column's arithmetic) provides
//   struct Lane;                                   a column in flight
//   void start(Lane&, Extended p, Result&)         from x0
//   bool step(Lane&, Result&)                      one iteration; true at the column's last
//   bool ended(const Lane&)                        whether the last step ended the column
//   runUntilOneEnds(lanes, results)                steps all lanes until one has ended
//   void finish(const Lane&, ColumnSlot<Result>&)  iterations and final state
// and commit(slot) draws, writes and polls the keyboard for one column in order; it
// returns with settings.stopRun set when the sweep ends after that column.
template <int Lanes, class Kernel, class Result, class Commit>
void sweepInLanes(Kernel& kernel, Commit&& commit) {
    constexpr int window = 4 * Lanes;  // columns computed ahead of the commit at most
    std::array<ColumnSlot<Result>, window> slots;
    std::array<typename Kernel::Lane, Lanes> lanes;
    std::array<int, Lanes> slotOfLane;  // -1: idle
    slotOfLane.fill(-1);
    ParameterSequence parameters;
    std::int64_t issued = 0, committed = 0;
    settings.stopRun = false;

    for (;;) {
        // Fill idle lanes with the next columns, as far as the window reaches.
        for (int j = 0; j < Lanes; ++j) {
            if (slotOfLane[j] >= 0 || !parameters.more() || issued - committed >= window) continue;
            const int s = static_cast<int>(issued % window);
            ColumnSlot<Result>& slot = slots[s];
            slot.parameter = parameters.next();
            slot.last = parameters.lastOne();
            slot.done = false;
            kernel.start(lanes[j], slot.parameter, slot.result);
            slotOfLane[j] = s;
            ++issued;
        }
        bool anyActive = false;
        for (int j = 0; j < Lanes; ++j) anyActive |= slotOfLane[j] >= 0;

        // Step every busy lane until one of them ends its column.
        if (anyActive) {
            if (std::all_of(slotOfLane.begin(), slotOfLane.end(), [](int s) { return s >= 0; })) {
                std::array<Result*, Lanes> results;
                for (int j = 0; j < Lanes; ++j) results[j] = &slots[slotOfLane[j]].result;
                kernel.runUntilOneEnds(lanes, results);
                // Every lane took the round's step: note each lane whose column it ended.
                for (int j = 0; j < Lanes; ++j)
                    if (kernel.ended(lanes[j])) {
                        kernel.finish(lanes[j], slots[slotOfLane[j]]);
                        slots[slotOfLane[j]].done = true;
                        slotOfLane[j] = -1;
                    }
            } else {
                for (int j = 0; j < Lanes; ++j) {
                    if (slotOfLane[j] < 0) continue;
                    while (!kernel.step(lanes[j], slots[slotOfLane[j]].result)) {
                    }
                    kernel.finish(lanes[j], slots[slotOfLane[j]]);
                    slots[slotOfLane[j]].done = true;
                    slotOfLane[j] = -1;
                }
            }
        }

        // Commit the finished columns in order.
        while (committed < issued && slots[committed % window].done) {
            commit(slots[committed % window]);
            ++committed;
            if (settings.stopRun) return;  // what was computed ahead is dropped
        }
        if (!anyActive && committed == issued && !parameters.more()) return;
    }
}

#ifdef __EMSCRIPTEN__
#define ORVANE_UNINSTRUMENTED_LOOP [[gnu::noinline]]
#else
#define ORVANE_UNINSTRUMENTED_LOOP
#endif

// Steps every lane in turn until a step ends a column (a lane that ends is not stepped
// again).
template <class Kernel, class Lane, class Result, std::size_t Lanes>
void stepInTurn(const Kernel& kernel, std::array<Lane, Lanes>& lanes, std::array<Result*, Lanes>& results) {
    for (bool ended = false; !ended;) {
#pragma GCC unroll 8
        for (std::size_t j = 0; j < Lanes; ++j)
            if (!kernel.ended(lanes[j])) ended |= kernel.step(lanes[j], *results[j]);
    }
}

// Whether a kernel map has its formula inlined (and so may be evaluated again freely).
template <class Map>
struct IsInline : std::false_type {};
template <class Formula>
struct IsInline<InlineMap<Formula>> : std::true_type {};

// The values a column keeps after its transient, in a buffer reused from column to
// column, until the column is committed (or summed).
struct ColumnValues {
    std::vector<double> buffer;
    std::int64_t count = 0;
    const double& operator[](std::int64_t i) const { return buffer[static_cast<std::size_t>(i)]; }
    void begin(std::int64_t capacity) {
        if (static_cast<std::int64_t>(buffer.size()) < capacity) buffer.resize(static_cast<std::size_t>(capacity));
        count = 0;
    }
};

// One sweep column's arithmetic for the lane engine, as the serial column does it:
// from x0, the map applied once a step and stored as a double, the transient, then the
// cycle test against the state after it (x0 when there is none), each step's value
// kept. A column ends by its count, the cycle test, the map's divergence or a value
// that is no longer a finite double. Keeper says what a column makes of its values:
//   Result; values(result) (its ColumnValues); summing(p) (whether the steps after the
//   transient are kept and tested at all); finish(map, result, p) (once it has ended).
template <class Map, class Keeper>
struct ColumnKernel {
    using Values = typename Keeper::Result;
    Map map;
    Keeper keeper;
    double x0;
    std::int64_t transient, iterations;
    std::int64_t capacity;  // values a column can keep: one more than pointsToPlot
    double tolerance;  // compared in extended precision

    struct Lane {
        double x, xT;
        std::int64_t n;
        double p;  // a stored parameter is exact as a double
        bool ended;
    };
    void start(Lane& lane, Extended p, Values& values) const {
        lane = {x0, x0, 0, static_cast<double>(p), false};
        Keeper::values(values).begin(capacity);
    }
    bool closesCycle(double x, double xT) const {
        return ext::abs(static_cast<Extended>(x) - xT) < static_cast<Extended>(tolerance);
    }
    // One step of any kind, as the serial column makes it.
    bool step(Lane& lane, Values& values) const {
        const std::int64_t n = ++lane.n;
        bool diverged;
        const double x = static_cast<double>(map.apply(lane.x, lane.p, diverged));
        lane.x = x;
        bool last = (n >= iterations) | diverged | hasRunAway(x);
        if (n == transient) lane.xT = x;
        if (n > transient && keeper.summing(lane.p)) {
            ColumnValues& kept = Keeper::values(values);
            kept.buffer[static_cast<std::size_t>(kept.count++)] = x;
            last |= closesCycle(x, lane.xT);
        }
        lane.ended = last;
        return last;
    }
    bool ended(const Lane& lane) const { return lane.ended; }

    // In the browser edition every function that can reach a wait for the page saves
    // and restores its state around its calls (ASYNCIFY), which slows its loops; this
    // loop never waits, and as a function of its own it runs without that.
    template <std::size_t Lanes>
    ORVANE_UNINSTRUMENTED_LOOP void runUntilOneEnds(std::array<Lane, Lanes>& lanes,
                                                    std::array<Values*, Lanes>& results) const {
        if constexpr (IsInline<Map>::value) {
            // Stretches of steps in which no lane records xT or ends by its count. A lane
            // in its transient only maps and stores; a lane past it also keeps the step
            // and makes the cycle test. The divergence verdict is taken on each value as
            // it is made (for a map without a limit: whether the stored double is finite),
            // so an orbit that sits exactly on the limit stays in the stretch.
            // The stretch ends after the first step that ends a lane.
            const std::int64_t plainEnd = std::min(transient, iterations) - 1;  // last plain step
            const std::int64_t regularEnd = iterations - 1;                       // last regular step
            const double limit = Map::limitAsDouble();
            for (;;) {
                std::int64_t stretch = iterations;
                bool past[Lanes];
                std::int64_t bound[Lanes];
                for (std::size_t j = 0; j < Lanes; ++j) {
                    const Lane& lane = lanes[j];
                    past[j] = lane.n >= transient && keeper.summing(lane.p);
                    bound[j] = lane.n >= transient ? regularEnd : plainEnd;
                    stretch = std::min(stretch, bound[j] - lane.n);
                }
                if (stretch <= 0) {
                    // The lanes at a special step (recording xT, or the count's last) take
                    // it alone.
                    bool anyEnded = false;
                    for (std::size_t j = 0; j < Lanes; ++j) {
                        if (bound[j] - lanes[j].n <= 0) anyEnded |= step(lanes[j], *results[j]);
                    }
                    if (anyEnded) return;
                    continue;
                }
                double x[Lanes], p[Lanes], xT[Lanes];
                bool beyond[Lanes] = {};
                double* out[Lanes];
                for (std::size_t j = 0; j < Lanes; ++j) {
                    x[j] = lanes[j].x;
                    p[j] = lanes[j].p;
                    xT[j] = lanes[j].xT;
                    ColumnValues& kept = Keeper::values(*results[j]);
                    out[j] = kept.buffer.data() + kept.count;
                }
                bool running = true;
                std::int64_t done = 0;
                while (running && done < stretch) {
#pragma GCC unroll 8
                    for (std::size_t j = 0; j < Lanes; ++j) {
                        const Extended v = map.value(x[j], p[j]);
                        x[j] = static_cast<double>(v);
                        // Below the limit as a double: within it in extended too, as the
                        // rounding keeps the order; on the limit the extended value decides.
                        const double size = std::fabs(x[j]);
                        beyond[j] = !(size < limit) && (!Map::hasLimit || size != limit || Map::beyondLimit(v));
                        running &= !beyond[j];
                        if (past[j]) {
                            *out[j]++ = x[j];
                            running &= !closesCycle(x[j], xT[j]);
                        }
                    }
                    ++done;
                }
                bool anyEnded = false;
                for (std::size_t j = 0; j < Lanes; ++j) {
                    Lane& lane = lanes[j];
                    lane.x = x[j];
                    lane.n += done;
                    if (past[j]) Keeper::values(*results[j]).count += done;
                    const bool ends = beyond[j] || (past[j] && closesCycle(x[j], xT[j]));
                    if (ends) lane.ended = anyEnded = true;
                }
                if (anyEnded) return;
            }
        }
        stepInTurn(*this, lanes, results);
    }

    void finish(const Lane& lane, ColumnSlot<Values>& slot) const {
        slot.iterations = lane.n;
        slot.x = lane.x;
        keeper.finish(map, slot.result, lane.p);
    }
};

// The polls of `iterations` steps of a column, each with the sweeps' keyboard handling;
// before each step's poll, emit(first, last) has made the outputs of every earlier step
// (steps first .. last, counted from 1).
template <class Emit>
void replaySweepPolls(std::int64_t iterations, Emit&& emit) {
    std::int64_t n = 0;  // steps whose poll and outputs are done
    while (n < iterations) {
        const std::int64_t found = crt::pollsUntilKey(iterations - n);
        const std::int64_t quiet = found ? found - 1 : iterations - n;
        if (quiet > 0) emit(n + 1, n + quiet);
        n += quiet;
        if (found) {
            readSweepKey();
            ++n;
            emit(n, n);
        }
    }
}

}  // namespace calculation
