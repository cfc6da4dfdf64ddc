#pragma once
// The command line: the language letter, and the options a user of a Unix desktop
// expects. Only the exact words below are options; every other argument is left to
// the language rule, where only a first argument "p" means Portuguese.
#include <string_view>
#include <vector>

struct CommandLine {
    bool help = false;     // --help: print the usage and end
    bool version = false;  // --version: print the version and end
    bool desktop = false;  // --desktop: write the files in ~/ORVANE (the desktop entry's start)
    // argv without the options: the program's name, then what the language rule reads.
    std::vector<char*> programArguments;
};

CommandLine readCommandLine(int argc, char** argv);

// The usage text of --help: arguments, environment settings and exit codes.
std::string_view usageText();
