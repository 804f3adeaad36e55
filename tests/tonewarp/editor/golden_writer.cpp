// Rewrites the editor's golden images: tonewarp_editor_goldens <folder>.

#include <cstdio>

#include "golden_cases.h"
#include "plugins/tonewarp/editor/editor_geometry.h"
#include "tools/png/png_writer.h"

// Exits with 2 on a wrong argument count, 1 when the images cannot be made or written, and 0 once
// each one is on disk.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tonewarp_editor_goldens <folder>\n");
        return 2;
    }
    const auto images = tonewarp::testing::renderGoldenImages();
    if (images.empty()) {
        std::fprintf(stderr, "tonewarp_editor_goldens: the editor did not attach\n");
        return 1;
    }
    for (const auto& image : images) {
        // The folder is used as given and never created here.
        const std::string path = std::string(argv[1]) + "/" + image.file;
        tessel::Status st = transpona::png::writeRGBA(path, image.pixels, tonewarp::pitchCocoaSize.Width,
                                                      tonewarp::pitchCocoaSize.Height);
        // The first failed write ends the run; images written before it stay in the folder, so a
        // failed run can leave new and old goldens mixed.
        if (!st.ok()) {
            std::fprintf(stderr, "tonewarp_editor_goldens: %s\n", st.message().c_str());
            return 1;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    return 0;
}
