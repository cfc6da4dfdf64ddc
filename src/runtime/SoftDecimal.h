#pragma once
// Decimal text to SoftExtended, correctly rounded, usable at compile time: the program's
// constants (the _ext literals of runtime/Extended.h) and the editor's numbers go
// through the same conversion, so no constant depends on the compiler's long double.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/SoftExtended.h"

namespace soft_detail {

// The words of a Big: a vector of fixed capacity, so that it works in constant
// expressions with any standard library. 40960 bits hold every number the conversions
// meet: the format's whole range, its subnormals' exact fractions, and texts of up to
// maxDigits significant digits.
struct Words {
    static constexpr std::size_t capacity = 1280;
    std::array<std::uint32_t, capacity> data{};
    std::size_t count = 0;

    constexpr Words() = default;
    constexpr Words(std::size_t n, std::uint32_t value) : count(n < capacity ? n : capacity) {
        for (std::size_t i = 0; i < count; ++i) data[i] = value;
    }
    constexpr Words(std::initializer_list<std::uint32_t> values) {
        for (std::uint32_t v : values) push_back(v);
    }
    constexpr std::size_t size() const { return count; }
    constexpr bool empty() const { return count == 0; }
    constexpr std::uint32_t& back() { return data[count - 1]; }
    constexpr std::uint32_t back() const { return data[count - 1]; }
    constexpr void push_back(std::uint32_t v) {
        if (count < capacity) data[count++] = v;
    }
    constexpr void pop_back() { --count; }
    constexpr std::uint32_t& operator[](std::size_t i) { return data[i]; }
    constexpr std::uint32_t operator[](std::size_t i) const { return data[i]; }
    constexpr std::uint32_t* begin() { return data.data(); }
    constexpr std::uint32_t* end() { return data.data() + count; }
};

// An unsigned integer of any size, 32 bits to a word, least significant first.
struct Big {
    Words w;
    constexpr void trim() {
        while (!w.empty() && w.back() == 0) w.pop_back();
    }
    constexpr bool isZero() const { return w.empty(); }
    constexpr void mulAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& word : w) {
            const std::uint64_t v = static_cast<std::uint64_t>(word) * factor + carry;
            word = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry) w.push_back(static_cast<std::uint32_t>(carry));
    }
    constexpr std::uint32_t divSmall(std::uint32_t divisor) {  // returns the remainder
        std::uint64_t rest = 0;
        for (std::size_t i = w.size(); i-- > 0;) {
            const std::uint64_t v = (rest << 32) | w[i];
            w[i] = static_cast<std::uint32_t>(v / divisor);
            rest = v % divisor;
        }
        trim();
        return static_cast<std::uint32_t>(rest);
    }
    constexpr int bitLength() const {
        if (w.empty()) return 0;
        return 32 * static_cast<int>(w.size() - 1) + 32 - std::countl_zero(w.back());
    }
    constexpr bool bit(int i) const {
        const std::size_t word = static_cast<std::size_t>(i / 32);
        return word < w.size() && ((w[word] >> (i % 32)) & 1);
    }
    constexpr void shiftLeft(int bits) {
        if (w.empty() || bits == 0) return;
        const int words = bits / 32, rest = bits % 32;
        Words out(w.size() + words + 1, 0);
        for (std::size_t i = 0; i < w.size(); ++i) {
            const std::uint64_t v = static_cast<std::uint64_t>(w[i]) << rest;
            out[i + words] |= static_cast<std::uint32_t>(v);
            out[i + words + 1] |= static_cast<std::uint32_t>(v >> 32);
        }
        w = std::move(out);
        trim();
    }
    constexpr void shiftRightOne() {
        for (std::size_t i = 0; i < w.size(); ++i) w[i] = (w[i] >> 1) | (i + 1 < w.size() ? w[i + 1] << 31 : 0);
        trim();
    }
    static constexpr int compare(const Big& a, const Big& b) {
        if (a.w.size() != b.w.size()) return a.w.size() < b.w.size() ? -1 : 1;
        for (std::size_t i = a.w.size(); i-- > 0;)
            if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
        return 0;
    }
    constexpr void subtract(const Big& b) {  // *this >= b
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < w.size(); ++i) {
            std::int64_t v = static_cast<std::int64_t>(w[i]) - (i < b.w.size() ? b.w[i] : 0) - borrow;
            borrow = v < 0;
            if (v < 0) v += std::int64_t(1) << 32;
            w[i] = static_cast<std::uint32_t>(v);
        }
        trim();
    }
    static constexpr Big of(std::uint64_t v) {
        Big b;
        b.w = {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
        b.trim();
        return b;
    }
    std::string decimal() const {
        if (w.empty()) return "0";
        Big t = *this;
        std::string digits;
        while (!t.isZero()) {
            std::uint32_t chunk = t.divSmall(1000000000);
            for (int i = 0; i < 9; ++i) {
                digits.push_back(static_cast<char>('0' + chunk % 10));
                chunk /= 10;
            }
        }
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        return std::string(digits.rbegin(), digits.rend());
    }
};

}  // namespace soft_detail

// A decimal text (an optional sign, digits with an optional point, an optional
// exponent) rounded once to the nearest value of the format, as strtold reads it.
constexpr SoftExtended softParseDecimal(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // The significant digits; past maxDigits, one more digit stands for the rest: 1 when
    // any of them is not 0 (which rounds as they all would), and exponent10 counts them.
    constexpr std::size_t maxDigits = 1000;
    std::array<char, maxDigits + 1> digitBuffer{};
    std::size_t digitCount = 0;
    long exponent10 = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (digitCount < maxDigits) {
                if (!(digitCount == 0 && c == '0')) digitBuffer[digitCount++] = c;
                if (point) --exponent10;
            } else {
                if (c != '0') digitBuffer[maxDigits] = '1';
                if (!point) ++exponent10;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negativeExponent = text[i++] == '-';
        long e = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if (e < 100000) e = e * 10 + (text[i] - '0');
        exponent10 += negativeExponent ? -e : e;
    }
    const SoftExtended zero = negative ? -SoftExtended() : SoftExtended();
    if (digitCount == maxDigits && digitBuffer[maxDigits] == '1') {
        digitCount = maxDigits + 1;
        --exponent10;  // the stand-in digit takes one more place
    }
    const std::string_view digits(digitBuffer.data(), digitCount);
    if (digits.empty()) return zero;
    const long magnitude = static_cast<long>(digits.size()) + exponent10;  // value < 10^magnitude
    if (magnitude > 4934) return SoftExtended::infinity(negative);
    if (magnitude < -4960) return zero;
    soft_detail::Big n;
    for (char c : digits) n.mulAdd(10, static_cast<std::uint32_t>(c - '0'));
    soft_detail::Big d = soft_detail::Big::of(1);
    if (exponent10 >= 0) {
        for (long k = 0; k < exponent10; ++k) n.mulAdd(10, 0);
    } else {
        for (long k = 0; k < -exponent10; ++k) d.mulAdd(10, 0);
    }
    // The quotient n * 2^-e / d with 67 or 68 bits, and whether a remainder is left.
    const int e = n.bitLength() - d.bitLength() - 67;
    if (e < 0) n.shiftLeft(-e);
    else d.shiftLeft(e);
    soft_detail::Big shifted = d;
    shifted.shiftLeft(70);
    unsigned __int128 q = 0;
    for (int b = 70; b >= 0; --b) {
        if (soft_detail::Big::compare(n, shifted) >= 0) {
            n.subtract(shifted);
            q |= static_cast<unsigned __int128>(1) << b;
        }
        shifted.shiftRightOne();
    }
    const int top = 127 - soft_detail::countlZero128(q);
    const unsigned __int128 sig = (q << (127 - top)) | (n.isZero() ? 0 : 1);
    return SoftExtended::round(negative, e + top + SoftExtended::bias, sig);
}
