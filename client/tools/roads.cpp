// obrix-roads: the roads of a shoe kept as text. Reads the hands as the letters B, P and T on
// standard input (whitespace ignored) and prints the runs, the three derived roads and what
// the next hand would add to each, for checking the client's roads by hand.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "roads/scoreboard.h"
#include "roads/shoe_text.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr,
                     "usage: %s < shoe\n"
                     "Reads a shoe as the letters B (Banker), P (Player) and T (Tie) on standard\n"
                     "input, whitespace ignored, and prints its runs, the three derived roads\n"
                     "and the mark each would gain if the next hand were B or P.\n",
                     argv[0]);
        return 2;
    }
    const std::string text{std::istreambuf_iterator<char>(std::cin),
                           std::istreambuf_iterator<char>()};
    const roads::ParsedShoe shoe = roads::parseShoeText(text);
    if (shoe.badOffset) {
        const unsigned char bad = static_cast<unsigned char>(text[*shoe.badOffset]);
        char shown[8];
        if (bad > 0x20 && bad < 0x7F) {
            std::snprintf(shown, sizeof shown, "'%c'", bad);
        } else {
            std::snprintf(shown, sizeof shown, "0x%02X", static_cast<unsigned>(bad));
        }
        std::fprintf(stderr,
                     "obrix-roads: byte %zu of the input is %s; a shoe holds only the letters "
                     "B, P and T, and whitespace\n",
                     *shoe.badOffset + 1, shown);
        return 2;
    }
    const std::string report = roads::formatScoreboard(roads::buildScoreboard(shoe.results));
    std::fwrite(report.data(), 1, report.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
