// Prints digests of SoftExtended's results over fixed pseudo-random operands: the
// exact operations, the transcendental functions, the decimal texts and a few
// constants. Compiled for two targets (x86-64 and WebAssembly) the program must print
// the same lines: the software Extended gives the same bits everywhere.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "runtime/SoftExtended.h"

namespace {

// The running hash starts from this value; print puts it back, so each section's digest covers
// only that section.
std::uint64_t digest = 1469598103934665603ULL;
// Xor, then multiply, so the digest depends on the order of the values as well as on the values.
void mix(std::uint64_t v) { digest = (digest ^ v) * 1099511628211ULL; }
// Hashes both stored fields, so results that compare equal but differ in bits still change the
// digest.
void mix(SoftExtended v) {
    mix(v.significand());
    mix(v.signExponent());
}
void print(const char* what) {
    std::printf("%s %016llx\n", what, static_cast<unsigned long long>(digest));
    digest = 1469598103934665603ULL;
}

}  // namespace

int main() {
    // A fixed seed for std::mt19937_64, whose sequence the standard fixes, so both targets draw
    // the same operands.
    std::mt19937_64 random(99);
    auto operand = [&]() {
        const unsigned kind = static_cast<unsigned>(random() % 4);
        std::uint64_t m = random();
        // One operand in four takes any exponent field below 0x7FFF; the rest take one within 30
        // of the bias.
        const int e = kind == 0 ? static_cast<int>(random() % 0x7FFF) : SoftExtended::bias - 30 + static_cast<int>(random() % 60);
        // The integer bit is set exactly when the exponent field is nonzero.
        if (e) m |= SoftExtended::integerBit;
        else m &= ~SoftExtended::integerBit;
        // Bit 15 is the sign; e never exceeds 0x7FFE, so it cannot spill into it.
        return SoftExtended::fromBits(static_cast<std::uint16_t>((random() & 0x8000) | e), m);
    };
    for (int i = 0; i < 300000; ++i) {
        const SoftExtended a = operand(), b = operand();
        mix(a + b), mix(a - b), mix(a * b), mix(a / b), mix(softSqrt(a)), mix(softFloor(a));
        mix(SoftExtended(static_cast<double>(a)));
        mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(a)) + static_cast<std::uint64_t>(static_cast<std::int32_t>(a)));
        // The three comparisons are packed into one value, e.g. a < b gives 1 + 4 = 5.
        mix(static_cast<std::uint64_t>((a < b) + 2 * (a == b) + 4 * (a <= b)));
    }
    print("arithmetic");
    for (int i = 0; i < 50000; ++i) {
        const SoftExtended a = operand();
        mix(softSin(a)), mix(softCos(a)), mix(softExp(a)), mix(softLog(a));
    }
    print("functions");
    for (int i = 0; i < 20000; ++i) {  // ln within 2^-32 of 1, evaluated in fixed point
        const std::uint64_t k = 1 + random() % (std::uint64_t(1) << 32);
        // Either just above 1 (integer bit plus k>>1) or just below (one exponent lower,
        // significand 2^64 − k, whose top bit stays set because k ≤ 2^32).
        mix(softLog((random() & 1) ? SoftExtended::fromBits(SoftExtended::bias, SoftExtended::integerBit + (k >> 1))
                                   : SoftExtended::fromBits(SoftExtended::bias - 1, std::uint64_t(0) - k)));
    }
    print("ln near 1");
    for (int i = 0; i < 5000; ++i) {
        const SoftExtended a = operand();
        // 0 to 11 digits; each character and then the parsed value are hashed.
        const std::string text = softFixedDecimal(a, static_cast<int>(random() % 12));
        for (char c : text) mix(static_cast<std::uint64_t>(c));
        mix(softParseDecimal(text));
    }
    print("decimal texts");
    // Converted from long double literals at compile time.
    constexpr SoftExtended constants[] = {3.14159265358979323846264338327950288L, 6.28318530717958647692528676655900577L,
                                          1.12837916709551257389615890312154517L, 0.17087277L, 1.26551223L, 0.001L, 1e15L};
    for (SoftExtended c : constants) mix(c);
    print("constants");
}
