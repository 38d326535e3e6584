// Entry point of obrix-server; everything else lives in the libraries.
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return obrix::cli::run_command_line(args, obrix::cli::process_environment(), std::cin,
                                        std::cout, std::cerr);
}
