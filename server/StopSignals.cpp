/*
 * Turns SIGTERM and SIGINT into the Qt signal stopRequested through a self-pipe. install makes a
 * non-blocking pipe, watches its read end with a socket notifier and installs onStopSignal, which
 * only writes the signal number as one byte; readPipe reads that byte in the event loop. The pipe
 * ends and the flag live at file level, shared with the handler. The destructor restores default
 * handling, closes the pipe and clears the flag.
 */
#include "server/StopSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Handled[] = { SIGTERM, SIGINT };

// What the handler may touch: plain integers set before it is installed.
int pipeEnds[2] = { -1, -1 };
// Set by the first signal; any signal that arrives while it is set ends the process at once.
volatile sig_atomic_t signalled = 0;

void onStopSignal(int number)
{
    // write may change errno, and the interrupted code must find it unchanged.
    const int savedErrno = errno;
    if (signalled) {
        static constexpr char Why[] = "bksvr: a second stop signal: stopping at once\n";
        [[maybe_unused]] const ssize_t logged = ::write(STDERR_FILENO, Why, sizeof Why - 1);
        // write and _exit are async-signal-safe, so they are the only calls made here.
        _exit(StopSignals::CutShortExit);
    }
    signalled = 1;
    // Example: SIGTERM, number 15 on Linux, travels as byte 15 and is emitted as 15 by readPipe.
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

void restoreDefaults()
{
    for (const int number : Handled)
        std::signal(number, SIG_DFL);
}

} // namespace

StopSignals::StopSignals(QObject* parent)
    : QObject(parent)
{
}

StopSignals::~StopSignals()
{
    // No notifier means install never made the pipe, so there is nothing to undo.
    if (!notifier)
        return;
    restoreDefaults();
    delete notifier;
    for (int& end : pipeEnds) {
        ::close(end);
        end = -1;
    }
    signalled = 0;
}

bool StopSignals::install(QString* error)
{
    // Non-blocking, so a full pipe cannot hang the handler; close-on-exec keeps the ends out of
    // child processes.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = QStringLiteral("cannot make the signal pipe: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes most system calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : Handled) {
        if (sigaction(number, &action, nullptr) != 0) {
            *error = QStringLiteral("cannot handle signal %1: %2")
                         .arg(number)
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
            restoreDefaults();
            return false;
        }
    }
    return true;
}

void StopSignals::readPipe()
{
    char byte = 0;
    // One byte read per wakeup, and each byte becomes one emit.
    if (::read(pipeEnds[0], &byte, 1) == 1)
        emit stopRequested(int(byte));
}
