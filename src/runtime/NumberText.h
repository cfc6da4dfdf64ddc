#pragma once
// Number texts of the screens and the data files.
//   fixedText(v, w, d): fixed point with d decimals, right-aligned in at least w
//   characters; a wider value is written in full. Values that are not finite numbers
//   read "NaN", "Inf" or "-Inf", right-aligned the same way. Every value below zero
//   carries a minus sign, also one that rounds to zero; negative zero carries none.
//   integerText(n, w): the decimal integer right-aligned in at least w characters.
//   parseNumber: the editor's text-to-real rule: blanks, an optional sign, digits with
//   an optional point, at least one digit and nothing after; anything else is not a
//   number.
#include <optional>
#include <string>
#include <string_view>
#include "runtime/Extended.h"

std::string fixedText(Extended value, int width, int decimals);
std::string integerText(long long value, int width = 0);
std::optional<Extended> parseNumber(std::string_view text);
