/*
 * Runs an Xvfb child and points DISPLAY at it while the object lives. The constructor forks and
 * then reads a pipe until the server has written its display number as a line; kill() ends and
 * reaps the child, and the destructor also puts DISPLAY back. DISPLAY changes only once the number
 * is known, so an empty `name` tells the destructor that there is nothing to restore.
 */
#include "tests/support/x11/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace testhost::x11 {

Xvfb::Xvfb(const std::vector<std::string>& extra) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        problem = "pipe failed";
        return;
    }
    // The server writes its display number to the pipe's other end, which
    // it must inherit.
    const int writeEnd = fcntl(fds[1], F_DUPFD, 10);
    // F_DUPFD made a copy without the close-on-exec flag, numbered 10 or above; the original is no
    // longer needed.
    close(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(writeEnd), "-nolisten", "tcp",
                                     "-screen", "0", "640x480x24"};
    args.insert(args.end(), extra.begin(), extra.end());
    // These pointers lead into the strings of args, which must not change from here on.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        // The server goes with the test process, however that ends, and
        // keeps its output to itself.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp("Xvfb", argv.data());
        // Reached only if exec failed; no display number starts with an exclamation mark, so the
        // parent can tell the two apart.
        const char failed[] = "!\n";
        (void)!write(writeEnd, failed, sizeof failed - 1);
        _exit(127);
    }
    // With the parent's copy closed, read() reports end of file if the child dies without a word.
    close(writeEnd);
    if (pid < 0) {
        close(fds[0]);
        problem = "fork failed";
        return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The line may arrive in pieces; each wait lasts up to ten seconds.
    while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) == 1) {
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos || number[0] == '!') {
        problem = number[0] == '!' ? "cannot start Xvfb (install the xvfb package)" : "Xvfb did not report a display";
        kill();
        return;
    }
    std::string n(1, ':');
    n.append(number, 0, number.find('\n'));
    name = std::move(n);
    if (const char* d = std::getenv("DISPLAY")) {
        previous = d;
        hadPrevious = true;
    }
    setenv("DISPLAY", name.c_str(), 1);
}

Xvfb::~Xvfb() {
    kill();
    if (name.empty()) return;
    if (hadPrevious) {
        setenv("DISPLAY", previous.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

void Xvfb::kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // Waits for the exit, so no zombie remains; the pid of -1 then makes a second call do nothing.
    waitpid(pid, &status, 0);
    pid = -1;
}

}  // namespace testhost::x11
