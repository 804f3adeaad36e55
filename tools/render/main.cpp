/*
 * Hands the arguments after the program name to Run and exits with its result.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "tools/render/session.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return transpona::render::Run(args, stdout, stderr);
}
