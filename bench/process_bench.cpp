// The program as a user starts it: a whole headless process, from exec to exit, in
// wall time (the work is the child's, so this process's processor time would show
// nothing); the counter child_cpu_ms is the child's own processor time, which other
// work on a busy machine does not stretch as it stretches the wall time. Beside
// BM_BifurcationBare/large:1 in calculations_bench.cpp, the large sweep's process
// shows what start-up and shutdown add to the sweep itself.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program headless on the key script and waits for it, adding its processor
// time to cpuSeconds; false when it could not be started or did not end with exit
// code 0.
bool runProcess(const std::string& keys, double& cpuSeconds) {
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string variable = *e;
        if (variable.rfind("ORVANE_", 0) != 0) variables.push_back(variable);
    }
    variables.push_back("ORVANE_VIDEO=headless");
    variables.push_back("ORVANE_KEYS=" + keys);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    char name[] = ORVANE_BINARY;
    char* argv[] = {name, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, name, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (started != 0 || wait4(pid, &status, 0, &usage) != pid) return false;
    cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void processRuns(benchmark::State& state, const std::string& keys) {
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (!runProcess(keys, cpuSeconds)) {
            state.SkipWithError("the program did not run to exit code 0");
            break;
        }
    }
    state.counters["child_cpu_ms"] = benchmark::Counter(1000 * cpuSeconds, benchmark::Counter::kAvgIterations);
}

// Start-up to the main menu and out again.
void BM_ProcessMenuOnly(benchmark::State& state) { processRuns(state, "q"); }
BENCHMARK(BM_ProcessMenuOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The large bifurcation sweep (Logistic, 3..4 step 0.001, transient 10000, 5000
// points) typed as a user types it, Esc at the end.
void BM_ProcessLargeBifurcation(benchmark::State& state) {
    processRuns(state, "sdct10000<Enter>n5000<Enter>mb<Enter><Esc>q");
}
BENCHMARK(BM_ProcessLargeBifurcation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
