#pragma once

// A private X server for one test process: Xvfb on a display number it
// picks itself (-displayfd), without TCP, set as DISPLAY while it runs.

#include <string>
#include <sys/types.h>
#include <vector>

namespace testhost::x11 {

class Xvfb {
public:
    // Starts the server with a 640 × 480 screen of depth 24 and extra
    // arguments (e.g. {"-extension", "MIT-SHM"}); waits until it takes
    // connections.
    explicit Xvfb(const std::vector<std::string>& extra = {});
    // Stops it; DISPLAY is restored.
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // Empty, with error() set, when the server did not start.
    const std::string& display() const { return name; }
    const std::string& error() const { return problem; }
    // Ends the server now, as a server that goes away.
    void kill();

private:
    pid_t pid = -1;
    std::string name;
    std::string problem;
    std::string previous;
    bool hadPrevious = false;
};

}  // namespace testhost::x11
