// Writes the editor's dial strip as a PNG: transpona-dial <output.png>.
// The build embeds the committed copy in assets/; this runs on purpose only
// (the regenerate-dial-art target) and in the test that keeps the two alike.

#include <cstdio>

#include "tools/dial/dial_art.h"
#include "tools/png/png_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: transpona-dial <output.png>\n");
        return 2;
    }
    using namespace transpona::dial;
    tessel::Status st = transpona::png::writeRGBA(argv[1], renderStrip(), kStripWidth, kFrameSize);
    if (!st.ok()) {
        std::fprintf(stderr, "transpona-dial: %s\n", st.message().c_str());
        return 1;
    }
    return 0;
}
