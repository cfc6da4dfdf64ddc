// The software Extended against the x87's long double: a Logistic orbit (the inner
// loop of every calculation: multiply, subtract, compare, round to double), each basic
// operation in a dependent chain, and the functions of the Sin, Z-th and User maps: the
// C library's x87 ones, the program's correctly rounded x87 ones and the software ones.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>

#include "runtime/SoftExtended.h"
#include "runtime/X87Elementary.h"

#if LDBL_MANT_DIG == 64
namespace {

template <class T>
void logisticOrbit(benchmark::State& state) {
    const T a = T(3.9);
    double x = 0.3;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const T v = (a * T(x)) * (T(1) - T(x));
            if (!(v <= T(1))) x = 0.3;
            x = static_cast<double>(v);
        }
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(logisticOrbit<long double>)->Name("logisticOrbit/x87");
BENCHMARK(logisticOrbit<SoftExtended>)->Name("logisticOrbit/soft");

template <class T, int Op>
void chain(benchmark::State& state) {
    T v = T(1.2345), step = T(1.0000001);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            if constexpr (Op == 0) v = v + step;
            if constexpr (Op == 1) v = v * step;
            if constexpr (Op == 2) v = v / step;
        }
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(chain<long double, 0>)->Name("add/x87");
BENCHMARK(chain<SoftExtended, 0>)->Name("add/soft");
BENCHMARK(chain<long double, 1>)->Name("multiply/x87");
BENCHMARK(chain<SoftExtended, 1>)->Name("multiply/soft");
BENCHMARK(chain<long double, 2>)->Name("divide/x87");
BENCHMARK(chain<SoftExtended, 2>)->Name("divide/soft");

template <int F>
long double hardFunction(long double v) {
    if constexpr (F == 0) return std::sqrt(v);
    if constexpr (F == 1) return std::sin(v);
    if constexpr (F == 2) return std::exp(v);
    return std::log(v);
}
// The program's correctly rounded functions on the x87 (ext::sin and the others of a
// build whose Extended is long double).
template <int F>
long double ownFunction(long double v) {
    if constexpr (F == 0) return std::sqrt(v);
    if constexpr (F == 1) return x87Sin(v);
    if constexpr (F == 2) return x87Exp(v);
    return x87Log(v);
}
template <int F>
SoftExtended softFunction(SoftExtended v) {
    if constexpr (F == 0) return softSqrt(v);
    if constexpr (F == 1) return softSin(v);
    if constexpr (F == 2) return softExp(v);
    return softLog(v);
}
template <class T, int F, bool own = false>
void function(benchmark::State& state) {
    T v = T(0.25), sum = T(0);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            if constexpr (std::is_same_v<T, long double> && own) sum = sum + ownFunction<F>(v);
            else if constexpr (std::is_same_v<T, long double>) sum = sum + hardFunction<F>(v);
            else sum = sum + softFunction<F>(v);
            v = v + T(0.0625);
        }
        v = T(0.25);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(function<long double, 0>)->Name("sqrt/x87");
BENCHMARK(function<SoftExtended, 0>)->Name("sqrt/soft");
BENCHMARK(function<long double, 1>)->Name("sin/glibc");
BENCHMARK(function<long double, 1, true>)->Name("sin/x87");
BENCHMARK(function<SoftExtended, 1>)->Name("sin/soft");
BENCHMARK(function<long double, 2>)->Name("exp/glibc");
BENCHMARK(function<long double, 2, true>)->Name("exp/x87");
BENCHMARK(function<SoftExtended, 2>)->Name("exp/soft");
BENCHMARK(function<long double, 3>)->Name("log/glibc");
BENCHMARK(function<long double, 3, true>)->Name("log/x87");
BENCHMARK(function<SoftExtended, 3>)->Name("log/soft");

}  // namespace
#endif
