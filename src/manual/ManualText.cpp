// The text of the on-line manual: 178 lines of code page 437, each at most 79 characters
// so that none wraps on the 80-column text screen. Trailing blanks belong to the lines.
// The page in a web browser replaces the lines where its facts differ.
#include <cstddef>
#include <iterator>
#include <string_view>

#include "manual/Manual.h"
#include "platform/Edition.h"
#include "runtime/Cp437.h"
#include "runtime/Version.h"

namespace {

// The title box's middle line: the version inside the frame, the frame 29 cells wide
// whatever the version's length.
struct TitleLine {
    // Room for the line's bytes. 80 is the width of a text row, and the built line stays inside
    // it.
    char text[80]{};
    // The number of bytes written. The string_view in manualLines takes exactly this many, so the
    // zeroed rest of text never shows.
    std::size_t length = 0;
};
// The box's interior width, which must match the borders of the first and third manual lines.
constexpr std::size_t titleBoxWidth = 29;
// Evaluated at compile time for titleLine. It writes the indent and left border, then the title
// and version, pads with spaces up to titleBoxWidth and closes with the right border. The fixed
// title parts take 23 characters, so a programVersion of up to 6 characters fits; a 4-character
// version gets 2 spaces of padding.
constexpr TitleLine makeTitleLine() {
    TitleLine line;
    // Appends a part byte by byte; length always points at the next free cell.
    const auto put = [&line](std::string_view part) {
        for (char c : part) line.text[line.length++] = c;
    };
    // The 22-space indent and the border line the box up with the corners of the first and third
    // lines.
    put("                      ║"_cp);
    // Counted from here, after the indent and left border, so only the interior is measured,
    // however many bytes the border takes.
    const std::size_t start = line.length;
    put("    Orvane V");
    put(programVersion);
    put("  Jan  1996");
    // Reaching this throw during the constant evaluation that initialises titleLine is an error. A
    // version too long for the box therefore stops the build instead of pushing the right border
    // out of line.
    if (line.length - start > titleBoxWidth) throw "the version does not fit the manual's title box";
    while (line.length - start < titleBoxWidth) put(" ");
    put("║"_cp);
    return line;
}
// Built once at compile time. manualLines views its bytes, so it is declared before them and, at
// namespace scope, lives as long as they do.
constexpr TitleLine titleLine = makeTitleLine();

constexpr std::string_view manualLines[] = {
    "                      ╔═════════════════════════════╗ "_cp,  // 1
    std::string_view(titleLine.text, titleLine.length),  // 2
    "                      ╚═════════════════════════════╝"_cp,  // 3
    ""_cp,  // 4
    "  CONTENTS:"_cp,  // 5
    ""_cp,  // 6
    "  1. Introduction: What is Orvane? "_cp,  // 7
    "  2. What is chaos?"_cp,  // 8
    "  3. Bifurcation Diagrams"_cp,  // 9
    "  4. Lyapunov Exponents"_cp,  // 10
    "  5. Time Evolution"_cp,  // 11
    "  6. Web Diagram (or First Return Map)"_cp,  // 12
    "  7. Fourier Transform"_cp,  // 13
    "  8. Fractals"_cp,  // 14
    "  9. Bibliography"_cp,  // 15
    " 10. Distribution policy and credits"_cp,  // 16
    ""_cp,  // 17
    "1. INTRODUCTION: What is Orvane?  "_cp,  // 18
    "   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp,  // 19
    ""_cp,  // 20
    "  ORVANE is a tool for exploring one-dimensional discrete dynamical systems:"_cp,  // 21
    "  maps x(t+1) = f(x(t)) that carry a state x one time step forward. Seven"_cp,  // 22
    "  maps are built in: Logistic, Cubic, Tent, 2x mod 1, Sin, Z-th (which has"_cp,  // 23
    "  a second parameter β) and a User model. The key m on the calculation"_cp,  // 24
    "  screen chooses the map. With ORVANE you can:"_cp,  // 25
    "  - draw bifurcation diagrams (key b) over a range of the parameter;"_cp,  // 26
    "  - draw the Lyapunov exponent (key y) over the same range;"_cp,  // 27
    "  - follow the time evolution x(t) against t (key t);"_cp,  // 28
    "  - draw the first return map of f or of its n-th iterate (key f);"_cp,  // 29
    "  - change x(0) (x), α (a), β (r), n (i) and the defaults (d);"_cp,  // 30
    "  - zoom into a part of a bifurcation or Lyapunov diagram (key z);"_cp,  // 31
    "  - save the numbers of every run in a data file (key s);"_cp,  // 32
    "  - print the screen on an HP LaserJet or another PCL printer (key p)."_cp,  // 33
    "  Later versions are meant to add Fourier spectra and fractal dimensions."_cp,  // 34
    ""_cp,  // 35
    "2. What is chaos?   "_cp,  // 36
    "   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp,  // 37
    ""_cp,  // 38
    "  A system is chaotic when it is fully deterministic, each state fixing"_cp,  // 39
    "  the next one, and yet its long-term behaviour cannot be predicted in"_cp,  // 40
    "  practice. No single test defines chaos; it is recognised by its signs."_cp,  // 41
    ""_cp,  // 42
    "  Aperiodic orbits: the orbit x(0), x(1), x(2), ... never settles into a"_cp,  // 43
    "  fixed point or a cycle, however long the map is iterated."_cp,  // 44
    ""_cp,  // 45
    "  Sensitive dependence on the initial condition: two orbits that start"_cp,  // 46
    "  very close together separate exponentially fast, their distance growing"_cp,  // 47
    "  like d(t) ≈ d(0)·exp(L·t), where L > 0 is the Lyapunov exponent"_cp,  // 48
    "  (chapter 4). An error in the tenth decimal of x(0) grows to the size of"_cp,  // 49
    "  the whole interval within a few dozen steps."_cp,  // 50
    ""_cp,  // 51
    "  Strange attractors: the orbit is drawn towards a set with a fractal"_cp,  // 52
    "  structure (chapter 8) and wanders over it without ever repeating."_cp,  // 53
    ""_cp,  // 54
    "  ORVANE treats maps x(t+1) = f(x(t)) of one variable. Such a map can only"_cp,  // 55
    "  be chaotic if f is not monotonic: it must stretch part of the interval"_cp,  // 56
    "  and fold it back onto itself, as the hump of the Logistic map does. With"_cp,  // 57
    "  an increasing f every orbit is a monotonic sequence; with a decreasing"_cp,  // 58
    "  f the orbits end, at most, in cycles of period 2. The strange attractors"_cp,  // 59
    "  of these maps lie on a line, so their fractal dimension is at most 1."_cp,  // 60
    ""_cp,  // 61
    "  Try it: draw time evolutions (t) of the Logistic map with α = 3.8 from"_cp,  // 62
    "  x(0) = 0.95 and from x(0) = 0.951, and watch them part after a while."_cp,  // 63
    ""_cp,  // 64
    "3. Bifurcation Diagrams"_cp,  // 65
    "   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp,  // 66
    ""_cp,  // 67
    "  An attractor is a set that nearby orbits approach and never leave: a"_cp,  // 68
    "  fixed point, a cycle or a strange attractor; the initial values whose"_cp,  // 69
    "  orbits end on it form its basin. The diagram shows how the attractor"_cp,  // 70
    "  changes with the parameter. For each value, from the initial to the"_cp,  // 71
    "  final parameter in steps of the parameter step, the map is iterated from"_cp,  // 72
    "  x(0) for the transient (100 times), then up to 50 more values of x are"_cp,  // 73
    "  plotted (d changes both numbers). A column ends early when x returns"_cp,  // 74
    "  within 0.00001 of its value after the transient. The Logistic map"_cp,  // 75
    "  doubles its period at α = 3, 3.4495, 3.5441, ... and is chaotic beyond"_cp,  // 76
    "  about 3.5699, with windows of order such as period 3 from 3.8284."_cp,  // 77
    ""_cp,  // 78
    "4. Lyapunov Exponents"_cp,  // 79
    "   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp,  // 80
    ""_cp,  // 81
    "  The Lyapunov exponent L is the rate at which nearby orbits separate. A"_cp,  // 82
    "  map of one variable has a single exponent, the average of ln|f'(x(t))|"_cp,  // 83
    "  along the orbit: L = lim (1/N) Σ ln|f'(x(t))|, t = 1 ... N. ORVANE takes"_cp,  // 84
    "  the average over the points after the transient, for each parameter"_cp,  // 85
    "  value. L < 0: the orbit is periodic; L > 0: it is chaotic; L = 0 at the"_cp,  // 86
    "  bifurcation points, where a cycle loses its stability."_cp,  // 87
    ""_cp,  // 88
    "5. Time Evolution"_cp,  // 89
    "   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp,  // 90
    ""_cp,  // 91
    "  Starting from x(0), the map gives x(1) = f(x(0)), x(2) = f(x(1)), and so"_cp,  // 92
    "  on up to the final time (50; see d). The picture shows whether x settles"_cp,  // 93
    "  into a fixed point or a cycle. The key l joins the points with lines, o"_cp,  // 94
    "  plays a tone whose pitch follows x, e waits for a key after every step."_cp,  // 95
    ""_cp,  // 96
    "6. First Return Map"_cp,  // 97
    "   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp,  // 98
    ""_cp,  // 99
    "  Here x(t+1) is plotted against x(t): the curve of f (or of its n-th"_cp,  // 100
    "  iterate, set with i) and the line x(t+1) = x(t). Following the time"_cp,  // 101
    "  evolution means following the drawn line: to the curve, across to the"_cp,  // 102
    "  line, and again. Fixed points lie where the curve meets the line."_cp,  // 103
    ""_cp,  // 104
    "7. Fourier Transform"_cp,  // 105
    "   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp,  // 106
    ""_cp,  // 107
    "  The Fourier transform writes a time series as a sum of sines and shows"_cp,  // 108
    "  the strength of each frequency. A periodic orbit of period p has only"_cp,  // 109
    "  the frequencies k/p: a few sharp lines. A chaotic series, like a random"_cp,  // 110
    "  one, spreads over a broad band, so the spectrum alone cannot tell chaos"_cp,  // 111
    "  from noise. Other tools are needed, such as the Lyapunov exponent or the"_cp,  // 112
    "  first return map, on which a deterministic series lies along a curve."_cp,  // 113
    "  ORVANE draws no spectra: save a time evolution with s and transform the"_cp,  // 114
    "  data file with another program."_cp,  // 115
    ""_cp,  // 116
    "8. Fractals"_cp,  // 117
    "   ▀▀▀▀▀▀▀▀"_cp,  // 118
    ""_cp,  // 119
    "  A fractal has detail at every scale: magnify a piece and new structure"_cp,  // 120
    "  appears, often like the whole. Its fractal dimension D says how the"_cp,  // 121
    "  number N(ε) of boxes of size ε needed to cover it grows: like ε^(-D)."_cp,  // 122
    "  The middle-thirds Cantor set has D = ln 2 / ln 3 ≈ 0.631; the attractor"_cp,  // 123
    "  of the Logistic map at α ≈ 3.5699 is a Cantor-like set with D ≈ 0.538."_cp,  // 124
    ""_cp,  // 125
    "9. Bibliography   "_cp,  // 126
    "   ▀▀▀▀▀▀▀▀▀▀▀▀"_cp,  // 127
    ""_cp,  // 128
    "  For the specialist:"_cp,  // 129
    "  R. L. Devaney, An Introduction to Chaotic Dynamical Systems, 2nd ed.,"_cp,  // 130
    "  Addison-Wesley, Redwood City, 1989. Maps of one variable come first:"_cp,  // 131
    "  chaos, symbolic dynamics and bifurcations, with proofs."_cp,  // 132
    ""_cp,  // 133
    "  For the general reader:"_cp,  // 134
    "  J. Gleick, Chaos: Making a New Science, Viking, New York, 1987. How the"_cp,  // 135
    "  ideas of chaos were found, told without equations."_cp,  // 136
    ""_cp,  // 137
    ""_cp,  // 138
    "10. Distribution policy and credits"_cp,  // 139
    "    ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp,  // 140
    ""_cp,  // 141
    "  Distribution"_cp,  // 142
    "  Pass ORVANE on together with its README and NOTICE files: NOTICE holds"_cp,  // 143
    "  the acknowledgement that the licence of the Hershey fonts asks to travel"_cp,  // 144
    "  with them. ORVANE is a teaching tool: check any result that matters by"_cp,  // 145
    "  other means."_cp,  // 146
    ""_cp,  // 147
    "  Running ORVANE"_cp,  // 148
    "  orvane      starts the program with English texts;"_cp,  // 149
    "  orvane p    starts it with Portuguese texts (this manual stays English);"_cp,  // 150
    "  orvane --desktop, as the desktop menu starts it, keeps files in ~/ORVANE."_cp,  // 151
    "  In Portuguese some command keys differ: see the help screen (h or u)."_cp,  // 152
    "  ORVANE reads no configuration file and keeps nothing between runs. In"_cp,  // 153
    "  the current directory (~/ORVANE with --desktop) it writes a data file"_cp,  // 154
    "  chaosN.dsf for each run while Save (s) is on, N being one more than the"_cp,  // 155
    "  number of .dsf files already there, and the manual as orvane.doc (key f)."_cp,  // 156
    "  In this viewer the arrows, PgUp, PgDn, Home and End move; Esc ends it."_cp,  // 157
    ""_cp,  // 158
    "  Printing"_cp,  // 159
    "  The key p prints where the environment variable ORVANE_PRINTER says:"_cp,  // 160
    "  - unset or empty: no printer; p reports that the printer is not ready;"_cp,  // 161
    "  - lp: each print is one raw job for the default queue of lp;"_cp,  // 162
    "  - lp:QUEUE: the same for the queue named QUEUE;"_cp,  // 163
    "  - any other text: a file name; each print is added to the end of it."_cp,  // 164
    "  A print is a PCL raster page at 100 dots per inch, the screen turned a"_cp,  // 165
    "  quarter turn, with every pixel that is not black as a black dot."_cp,  // 166
    ""_cp,  // 167
    "  Credits"_cp,  // 168
    "  The stroked font of the titles and the α of the axis labels are made"_cp,  // 169
    "  from the Hershey fonts (Roman triplex and a Greek set), created at the"_cp,  // 170
    "  U.S. National Bureau of Standards; their acknowledgement is in NOTICE."_cp,  // 171
    "  The 8x8 and 8x16 character fonts are converted from the console fonts"_cp,  // 172
    "  of Debian's console-setup package. The window, keyboard and sound use"_cp,  // 173
    "  the SDL 2 library; pictures of the screen are written with libpng."_cp,  // 174
    ""_cp,  // 175
    "  Thank you for using ORVANE."_cp,  // 176
    ""_cp,  // 177
    ""_cp,  // 178
};

// Adding or removing a line without changing manualLineCount in Manual.h stops the build. This
// keeps manualLine's range check and the array in step.
static_assert(std::size(manualLines) == manualLineCount, "the manual has 178 lines");

// Where the page in a web browser differs in fact (files, printing, the libraries), its
// manual says so in these lines instead.
struct PageLine {
    // The manual line this text replaces, numbered from 1 like manualLine's argument.
    int number;
    std::string_view text;
};
constexpr PageLine pageLines[] = {
    {148, "  Running ORVANE in a web browser"_cp},
    {149, "  The page starts ORVANE with English texts; its Português button asks,"_cp},
    {150, "  then starts it again with Portuguese texts (this manual stays English)."_cp},
    {151, "  The files ORVANE writes stay in this browser's storage for this site and"_cp},
    {152, "  are kept between visits: a data file chaosN.dsf for each run while Save"_cp},
    {153, "  (s) is on, N being one more than the number of .dsf files already there,"_cp},
    {154, "  and the manual as orvane.doc (key f). The Files list beside the screen"_cp},
    {155, "  downloads or deletes them; clearing the site's data deletes them all."_cp},
    {156, "  In Portuguese some command keys differ: see the help screen (h or u)."_cp},
    {157, "  In this viewer the arrows, PgUp, PgDn, Home and End move; Esc ends it."_cp},
    {158, ""_cp},
    {159, "  Printing"_cp},
    {160, "  The key p prints through the browser: its print dialog opens with the"_cp},
    {161, "  screen as a page, every pixel that is not black as black on white. The"_cp},
    {162, "  job a PCL printer would get is kept among the Files as orvaneN.pcl, N"_cp},
    {163, "  being the next free number: a raster page at 100 dots per inch, the"_cp},
    {164, "  screen turned a quarter turn, to send to such a printer."_cp},
    {165, "  The page and its files keep working without a network once it has been"_cp},
    {166, "  opened, and the browser can install it as an app."_cp},
    {173, "  of Debian's console-setup package. The page draws in the browser's"_cp},
    {174, "  canvas and sounds through Web Audio."_cp},
};

// Runs at compile time through the static_assert below, and size() counts the bytes of the encoded
// text. A page line must also name an existing manual line, because manualLine never asks for a
// number outside 1 to 178 and such an entry would never appear.
consteval bool everyLineFits() {
    for (std::string_view line : manualLines)
        if (line.size() > 79) return false;
    // Page lines are checked too, since they take the place of manual lines on the same 80-column
    // screen.
    for (const PageLine& line : pageLines)
        if (line.text.size() > 79 || line.number < 1 || line.number > manualLineCount) return false;
    return true;
}
// Either rule stops the build with this message, including when the failing entry is a page line's
// number rather than its width.
static_assert(everyLineFits(), "a manual line is wider than 79 characters");

}  // namespace

std::string_view manualLine(int number) {
    // Out of range gives a default string_view of size 0, the same as an empty manual line.
    if (number < 1 || number > manualLineCount) return {};
    // A linear search over the 21 replacements on every call. A number with no replacement falls
    // through to the common text.
    if (platform::inBrowser())
        for (const PageLine& line : pageLines)
            if (line.number == number) return line.text;
    // number - 1 because the array starts at 0 and manual lines at 1. The check above keeps the
    // index within 0 to 177.
    return manualLines[number - 1];
}
