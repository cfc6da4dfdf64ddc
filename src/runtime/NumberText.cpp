#include "runtime/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
std::string padLeft(std::string text, int width) {
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
    return text;
}
}  // namespace

std::string fixedText(Extended value, int width, int decimals) {
    if (ext::isnan(value)) return padLeft("NaN", width);
    if (ext::isinf(value)) return padLeft(value > 0 ? "Inf" : "-Inf", width);
    if (decimals < 0) decimals = 0;
#ifdef ORVANE_EXTENDED_IN_SOFTWARE
    // The text that printf writes into the same buffer on x86.
    std::string text = softFixedDecimal(value, decimals).substr(0, 4999);
#else
    char buffer[5000];
    std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, value);
    std::string text(buffer);
#endif
    // A negative value keeps its minus sign even when it rounds to zero; negative zero
    // is not below zero and is written without one.
    if (text[0] == '-' && !(value < 0)) text.erase(0, 1);
    return padLeft(std::move(text), width);
}

std::string integerText(long long value, int width) {
    return padLeft(std::to_string(value), width);
}

std::optional<Extended> parseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    int digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0 || i != text.size()) return std::nullopt;
    std::string number(text.substr(start));
#ifdef ORVANE_EXTENDED_IN_SOFTWARE
    return softParseDecimal(number);
#else
    return std::strtold(number.c_str(), nullptr);
#endif
}
