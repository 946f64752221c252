#include "platform/signal_watcher.h"

#include <QPointer>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cl {

namespace {

// The write end of the live watcher's pipe, read by the handler; -1 when none is live.
volatile sig_atomic_t writeFd = -1;

extern "C" void OnSignal(int signalNumber) {
    const int savedErrno = errno;
    const int fd = writeFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe drops the byte: signals already queued will end the run anyway.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

SignalWatcher::SignalWatcher(Signals which, QObject* parent) : QObject(parent) {
    if (writeFd >= 0) return;  // another watcher is live
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    writeFd = fds[1];

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    QList<int> wanted{SIGTERM, SIGINT};
    if (which == kEndAndRestart) wanted.append(SIGUSR1);
    for (const int signalNumber : wanted) {
        Taken taken{signalNumber, {}};
        if (::sigaction(signalNumber, &action, &taken.before) != 0) {
            PutBackHandlers();
            ::close(readFd_);
            ::close(writeFd);
            readFd_ = -1;
            writeFd = -1;
            return;
        }
        taken_.append(taken);
    }
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalWatcher::ReadPipe);
}

SignalWatcher::~SignalWatcher() {
    if (!notifier_) return;
    PutBackHandlers();
    notifier_.reset();
    const int fd = writeFd;
    writeFd = -1;
    ::close(fd);
    ::close(readFd_);
}

void SignalWatcher::PutBackHandlers() {
    for (const Taken& taken : taken_) ::sigaction(taken.signalNumber, &taken.before, nullptr);
    taken_.clear();
}

void SignalWatcher::ReadPipe() {
    QList<int> received;
    unsigned char bytes[16];
    ssize_t count;
    while ((count = ::read(readFd_, bytes, sizeof bytes)) > 0)  // until EAGAIN: drained
        for (ssize_t i = 0; i < count; ++i) received.append(bytes[i]);
    // A receiver may delete the watcher (a run that ends tears its objects down).
    const QPointer<SignalWatcher> self(this);
    for (const int signalNumber : received) {
        if (!self) return;
        emit Received(signalNumber);
    }
}

}  // namespace cl
