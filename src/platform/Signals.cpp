// The ending signals: handlers that record, and the check the waiting loops make.
#include "platform/Signals.h"

#include <signal.h>

#include <csignal>

#include <atomic>
#include <cstdio>
#include <string>

#include "runtime/ProgramExit.h"

namespace platform {
namespace {

// Any thread may take the signal (the sound and the second core have their own).
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free atomic");

void record(int signalNumber) {
    int none = 0;
    received.compare_exchange_strong(none, signalNumber);
}

#ifdef _WIN32
constexpr int endingSignals[] = {SIGTERM, SIGINT};
#else
constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
#endif

const char* signalName(int signalNumber) {
    switch (signalNumber) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
#ifndef _WIN32
        case SIGHUP: return "SIGHUP";
        case SIGQUIT: return "SIGQUIT";
#endif
        default: return "a signal";
    }
}

}  // namespace

void installSignalHandlers() {
#ifdef _WIN32
    // Windows knows SIGINT (Ctrl+C) and SIGTERM only, without sigaction.
    for (int signalNumber : endingSignals) std::signal(signalNumber, record);
#else
    struct sigaction action {};
    action.sa_handler = record;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on; the loops that wait look at the flag at least
    // every 100 ms.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : endingSignals) {
        // A signal ignored by whoever started the program (nohup) stays ignored.
        struct sigaction previous {};
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signalNumber, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
#endif
}

int stopSignal() { return received.load(); }

void endIfSignalled() {
    const int signalNumber = received.load();
    if (signalNumber == 0) return;
    std::fprintf(stderr, "orvane: ended by %s (exit code %d)\n", signalName(signalNumber),
                 signalExitCode(signalNumber));
    std::fflush(stderr);
    ProgramExit exit{signalExitCode(signalNumber)};
    exit.signalNumber = signalNumber;
    throw exit;
}

}  // namespace platform
