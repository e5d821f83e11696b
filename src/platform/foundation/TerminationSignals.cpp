#include "platform/foundation/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

int gWriteEnd = -1;

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int signal) {
    const int saved = errno;
    // One request to quit is enough; a quit that hangs is then ended by the next signal, as
    // a program without this handler would be.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int s : kSignals) sigaction(s, &byDefault, nullptr);
    const char byte = char(signal);
    // A full pipe already holds a request to quit.
    [[maybe_unused]] const ssize_t n = write(gWriteEnd, &byte, 1);
    errno = saved;
}

}  // namespace

void quitOnTerminationSignals() {
    if (gWriteEnd >= 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "talvor: no quit on signals: %s\n", std::strerror(errno));
        return;
    }
    gWriteEnd = fds[1];
    auto* notifier =
        new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd = fds[0]] {
        char bytes[16];
        while (read(fd, bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The others wait while one is handled, so a second one finds the default action back.
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

}  // namespace platform
