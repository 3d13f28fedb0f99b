// The OpenGL view tests run on one Xvfb started here for the whole program
// (QOpenGLWidget does not run on the offscreen platform). A DISPLAY handed in
// through VX_GL_TEST_DISPLAY is used instead, for a run that shares one server.
#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class XvfbServer {
public:
    ~XvfbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The display name (":N"), or empty when the server did not start.
    std::string start() {
        int fds[2];
        if (pipe(fds) != 0) {
            return {};
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            // The server ends with this program, even when it crashes, and
            // keeps its chatter out of the test output.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        return number.empty() ? std::string() : ":" + number;
    }

private:
    pid_t pid_ = -1;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    XvfbServer server;
    std::string display = qEnvironmentVariable("VX_GL_TEST_DISPLAY").toStdString();
    if (display.empty()) {
        display = server.start();
    }
    if (display.empty()) {
        std::fprintf(stderr, "test_app_glviews: could not start Xvfb\n");
        return 1;
    }
    qputenv("DISPLAY", display.c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("VX_RESOURCE_DIR", VX_RESOURCE_DIR);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
