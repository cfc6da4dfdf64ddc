#pragma once
// The numeric field editor with everything it learnt: the value, whether the text was
// a number, and the text as it stands on the screen, so that a caller can erase it.
#include <string>
#include "runtime/Extended.h"

struct TypedNumber {
    Extended value = 0;  // 0 when the text is not a number
    bool isNumber = false;
    std::string text;       // what the editor left drawn from its x onwards
};

TypedNumber typeNumber(int x, int y);
