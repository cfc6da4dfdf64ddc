#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/SdlLibrary.h"

namespace {

// Counts the function pointers that are filled in.
int filledFunctions() {
    int filled = 0;
#define ORVANE_COUNT_FILLED(name) filled += sdl::name != nullptr;
    ORVANE_SDL_FUNCTIONS(ORVANE_COUNT_FILLED)
#undef ORVANE_COUNT_FILLED
    return filled;
}

TEST(SdlLibrary, OnlyALibraryWithEveryFunctionIsTakenAndItsFunctionsWork) {
    struct Refused {
        const char* file;
        const char* reasonNames;
    };
    // A file that is not there, and a real library that is not SDL.
    const Refused refused[] = {
        {"libno-such-library-of-orvane.so.0", "libno-such-library-of-orvane.so.0"},
        {"libz.so.1", "libz.so.1 has no function SDL_Init"},
    };
    for (const Refused& c : refused) {
        std::string reason;
        EXPECT_FALSE(sdl::loadLibrary(c.file, reason)) << c.file;
        EXPECT_NE(reason.find(c.reasonNames), std::string::npos) << c.file << ": " << reason;
        EXPECT_EQ(filledFunctions(), 0) << c.file;
    }

    std::string reason;
    ASSERT_TRUE(sdl::loadLibrary(sdl::libraryName, reason)) << reason;
    int listed = 0;
#define ORVANE_COUNT_LISTED(name) ++listed;
    ORVANE_SDL_FUNCTIONS(ORVANE_COUNT_LISTED)
#undef ORVANE_COUNT_LISTED
    EXPECT_EQ(filledFunctions(), listed);
    // Calls reach SDL.
    EXPECT_GT(sdl::SDL_GetPerformanceFrequency(), 0u);
    EXPECT_EQ(sdl::SDL_SetHint(SDL_HINT_APP_NAME, "ORVANE test"), SDL_TRUE);
    // Once loaded, another name does not replace it.
    EXPECT_TRUE(sdl::loadLibrary("libz.so.1", reason));
    EXPECT_EQ(filledFunctions(), listed);
}

}  // namespace
