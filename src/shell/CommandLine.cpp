// The command line's options and the text of --help.
#include "shell/CommandLine.h"

// Every argument after argv[0] that exactly matches one of the three options sets its flag. A
// repeated option sets the flag again. Everything else is kept in order, for example "orvane
// --desktop p" gives desktop true and programArguments {argv[0], "p", nullptr}.
CommandLine readCommandLine(int argc, char** argv) {
    CommandLine line;
    // The loop starts at 0 so that argv[0], the program's name, is always kept as the first
    // program argument.
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // The i > 0 test stops argv[0] from being read as an option, even if the program name is
        // exactly "--help".
        if (i > 0 && argument == "--help") line.help = true;
        else if (i > 0 && argument == "--version") line.version = true;
        else if (i > 0 && argument == "--desktop") line.desktop = true;
        else line.programArguments.push_back(argv[i]);
    }
    // The list ends with a null pointer, as argv itself is ended, and size() counts that pointer.
    // For a run with no arguments beyond the name, size() is 2.
    line.programArguments.push_back(nullptr);
    return line;
}

// The view refers to a raw string literal with static storage, so it stays valid after the call
// returns. It starts at "Usage" and ends with a newline.
std::string_view usageText() {
    return R"(Usage: orvane [p]
       orvane --desktop [p]
       orvane --help | --version

ORVANE draws bifurcation diagrams, Lyapunov exponents, time evolutions and
first-return diagrams of one-dimensional maps x(t+1) = f(x(t)) in a 640x480,
16-colour window. Single keys drive it; F1 on the calculation screen opens the
manual.

Arguments:
  p           Portuguese texts. Only a first argument of exactly "p" does this;
              any other argument leaves the texts in English.
  --desktop   write data files (chaosN.dsf), the manual export (orvane.doc) and
              screen pictures (PrtSc) in ~/ORVANE, created when missing, instead
              of the current directory. The desktop menu entry starts it so.
  --help      print this text and end.
  --version   print the version and end.

Environment:
  ORVANE_PRINTER       where a print goes: "lp" (the default CUPS queue),
                       "lp:QUEUE", or a file or device path; unset: no printer.
                       A print to a file is whole or not at all.
  ORVANE_LP_TIMEOUT    seconds lp may take to accept a print job (default 10);
                       past it lp is ended and the print has failed (160);
  ORVANE_LPSTAT_TIMEOUT
                       seconds lpstat may take to say whether the queue takes
                       jobs (default 5); past it the printer is not ready.
  ORVANE_VIDEO         "sdl" (the default) opens a window; "headless" runs
                       without one, reading keys from a key script:
  ORVANE_KEYS          the key script of a headless run, e.g. "s<Enter><Esc>q";
  ORVANE_KEYS_FILE     a file holding the key script (instead of ORVANE_KEYS);
  ORVANE_KEY_PATIENCE  keyboard polls without a key after which a headless run
                       with a spent script ends (default 100000000);
  ORVANE_TONES         a file that logs every tone of a headless run;
  ORVANE_SHOT_AT_EXIT  a PNG file for the last screen of a headless run;
  ORVANE_TEXT_AT_EXIT  a text file for the last text screen of a headless run.

Exit status:
  0          the program ended from its menu, or the window was closed;
  1          no window can be opened;
  2, 3, 4, 5, 101
             a file could not be created or written (file not found, path not
             found, too many open files, access denied, disk write error);
  160        lp failed while printing, or did not take the job within its time
             limit (a file or device printer that fails gives one of the file
             numbers above);
  128+N      signal N ended the program: 129 SIGHUP, 130 SIGINT, 131 SIGQUIT,
             143 SIGTERM; an open data file is closed first, in whole lines;
  64         a setting the program cannot use: an unknown ORVANE_VIDEO, a
             malformed ORVANE_LP_TIMEOUT or ORVANE_LPSTAT_TIMEOUT, or in a
             headless run a malformed key script or ORVANE_KEY_PATIENCE, or a
             key-script file that cannot be read;
  66         the key script of a headless run ran out.
)";
}
