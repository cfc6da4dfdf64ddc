#pragma once
// The sweep's lane engine on two cores: a worker thread computes columns in lanes of
// its own beside the main thread's lanes, both taking the next column from one shared
// sequence, and the main thread commits every column in order as sweepInLanes does:
// the keyboard polls, pixels and data-file lines of column k come after those of every
// column before it. The columns in flight stay within a small window ahead of the
// commit; a quit drops them. The worker runs only the kernel's arithmetic (a pure
// function of a column's parameter: no Settings, no screen, no keyboard) and is joined
// before the sweep returns.
//
// Builds without threads (the browser edition, or ORVANE_THREADS off) have no second
// core: twoCoresAvailable is false there, and the sweeps keep to sweepInLanes.
#include <array>
#include <cstdint>

#include "plot/Kernels.h"

#if defined(ORVANE_THREADS) && !defined(__EMSCRIPTEN__)
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#define ORVANE_TWO_CORES 1
#endif

namespace calculation {

// Whether sweeps whose kernel is pure may use a second core (tests and benchmarks
// compare both ways), and the shortest column (in steps) for which they do: a short
// column costs less than handing it from one thread to the other.
extern bool useSecondCore;
extern std::int64_t shortestColumnOnTwoCores;

#ifdef ORVANE_TWO_CORES
constexpr bool twoCoresAvailable = true;

// What the two threads share: the column sequence, the window of slots and its indices
// (issued: columns taken; committed: columns committed), all under one mutex.
template <class Result, int Window>
class SharedColumns {
public:
    SharedColumns() : parameters_() {}

    // The next column's slot, or nullptr when the sequence has ended, the window is
    // full or the sweep stops. Call with the lock held.
    ColumnSlot<Result>* take() {
        if (stop_ || !parameters_.more() || issued_ - committed_ >= Window) return nullptr;
        ColumnSlot<Result>& slot = slots_[static_cast<std::size_t>(issued_ % Window)];
        slot.parameter = parameters_.next();
        slot.last = parameters_.lastOne();
        slot.done = false;
        ++issued_;
        return &slot;
    }
    // Whether take() could give a column now, or never will (with the lock held).
    bool canTakeOrEnded() const { return stop_ || !parameters_.more() || issued_ - committed_ < Window; }
    bool takingEnded() const { return stop_ || !parameters_.more(); }

    std::mutex mutex;
    std::condition_variable changed;
    std::array<ColumnSlot<Result>, Window> slots_;
    ParameterSequence parameters_;
    std::int64_t issued_ = 0, committed_ = 0;
    bool stop_ = false;
};

// Lanes of one thread that take their columns from the shared sequence.
template <int Lanes, class Kernel, class Result, int Window>
class LaneGroup {
public:
    LaneGroup(const Kernel& kernel, SharedColumns<Result, Window>& shared) : kernel_(kernel), shared_(shared) {
        slotOfLane_.fill(nullptr);
    }

    // Fills the idle lanes with the next columns (lock held); whether any lane is busy.
    bool fill() {
        bool any = false;
        for (int j = 0; j < Lanes; ++j) {
            if (!slotOfLane_[j]) {
                slotOfLane_[j] = shared_.take();
                if (slotOfLane_[j]) kernel_.start(lanes_[j], slotOfLane_[j]->parameter, slotOfLane_[j]->result);
            }
            any |= slotOfLane_[j] != nullptr;
        }
        return any;
    }
    // Computes until at least one column has ended (lock not held); the ended columns
    // are left in finished_ for publish().
    void run() {
        finishedCount_ = 0;
        bool all = true;
        for (int j = 0; j < Lanes; ++j) all &= slotOfLane_[j] != nullptr;
        if (all) {
            std::array<Result*, Lanes> results;
            for (int j = 0; j < Lanes; ++j) results[j] = &slotOfLane_[j]->result;
            kernel_.runUntilOneEnds(lanes_, results);
            for (int j = 0; j < Lanes; ++j)
                if (kernel_.ended(lanes_[j])) end(j);
        } else {
            // Too few columns for every lane: the busy ones run to their ends in turn.
            for (int j = 0; j < Lanes; ++j) {
                if (!slotOfLane_[j]) continue;
                while (!kernel_.step(lanes_[j], slotOfLane_[j]->result)) {
                }
                end(j);
            }
        }
    }
    // Marks the columns that run() ended as done (lock held).
    void publish() {
        for (int i = 0; i < finishedCount_; ++i) finished_[i]->done = true;
        finishedCount_ = 0;
    }

private:
    void end(int j) {
        kernel_.finish(lanes_[j], *slotOfLane_[j]);
        finished_[finishedCount_++] = slotOfLane_[j];
        slotOfLane_[j] = nullptr;
    }

    const Kernel& kernel_;
    SharedColumns<Result, Window>& shared_;
    std::array<typename Kernel::Lane, Lanes> lanes_;
    std::array<ColumnSlot<Result>*, Lanes> slotOfLane_;
    std::array<ColumnSlot<Result>*, Lanes> finished_;
    int finishedCount_ = 0;
};

// sweepInLanes with a second core. The kernel must be pure (its start, step,
// runUntilOneEnds and finish touch nothing but their arguments and the kernel, which
// they only read).
template <int Lanes, class Kernel, class Result, class Commit>
void sweepInLanesOnTwoCores(Kernel& kernel, Commit&& commit) {
    constexpr int window = 8 * Lanes;  // columns taken ahead of the commit at most
    SharedColumns<Result, window> shared;
    settings.stopRun = false;

    std::thread worker;
    try {
        worker = std::thread([&] {
            LaneGroup<Lanes, Kernel, Result, window> group(kernel, shared);
            std::unique_lock<std::mutex> lock(shared.mutex);
            while (!shared.stop_) {
                if (!group.fill()) {
                    if (shared.takingEnded()) return;
                    shared.changed.wait(lock, [&] { return shared.canTakeOrEnded(); });
                    continue;
                }
                lock.unlock();
                group.run();
                lock.lock();
                group.publish();
                shared.changed.notify_all();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the one core computes the sweep.
        sweepInLanes<Lanes, Kernel, Result>(kernel, commit);
        return;
    }
    // The worker ends and is joined whenever the sweep returns, by a quit, at its end,
    // or when the program ends from inside a commit.
    struct JoinWorker {
        SharedColumns<Result, window>& shared;
        std::thread& worker;
        ~JoinWorker() {
            {
                std::lock_guard<std::mutex> hold(shared.mutex);
                shared.stop_ = true;
            }
            shared.changed.notify_all();
            worker.join();
        }
    } joinWorker{shared, worker};

    LaneGroup<Lanes, Kernel, Result, window> group(kernel, shared);
    std::unique_lock<std::mutex> lock(shared.mutex);
    for (;;) {
        const bool busy = group.fill();
        if (busy) {
            lock.unlock();
            group.run();
            lock.lock();
            group.publish();
            shared.changed.notify_all();
        }
        // Commit the finished columns in order, without the lock: a slot that is done
        // and not yet committed is not touched by the worker.
        bool stopped = false;
        while (shared.committed_ < shared.issued_) {
            ColumnSlot<Result>& slot = shared.slots_[static_cast<std::size_t>(shared.committed_ % window)];
            if (!slot.done) break;
            lock.unlock();
            commit(slot);
            lock.lock();
            ++shared.committed_;
            shared.changed.notify_all();
            if (settings.stopRun) {  // what was computed ahead is dropped
                stopped = true;
                break;
            }
        }
        if (stopped || (shared.committed_ == shared.issued_ && !shared.parameters_.more())) break;
        if (!busy) {
            // Nothing to compute here: wait for the worker's column next in order, or for
            // room in the window.
            shared.changed.wait(lock, [&] {
                const auto& next = shared.slots_[static_cast<std::size_t>(shared.committed_ % window)];
                return (shared.committed_ < shared.issued_ && next.done) ||
                       (shared.parameters_.more() && shared.issued_ - shared.committed_ < window);
            });
        }
    }
}
#else
constexpr bool twoCoresAvailable = false;

// Without threads the lanes of the one core.
template <int Lanes, class Kernel, class Result, class Commit>
void sweepInLanesOnTwoCores(Kernel& kernel, Commit&& commit) {
    sweepInLanes<Lanes, Kernel, Result>(kernel, commit);
}
#endif

}  // namespace calculation
