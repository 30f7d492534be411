// lairs-art render PICTURES.txt OUT.png | map LEVELS.txt N OUT.png | import IN.png OUT.txt
// The art authors' tool: see art.h.
#include <iostream>
#include <string>
#include <vector>

#include "art/art.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunArt(args, std::cout, std::cerr);
}
