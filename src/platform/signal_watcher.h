#pragma once
// SIGTERM and SIGINT (and, for a run in a host's window, SIGUSR1) as a Qt signal on the GUI
// thread.
//
// An idle launcher ends the saver with SIGTERM, a logout or a terminal with SIGTERM or SIGINT.
// The default action kills the process on the spot, with the pointer still hidden and the video
// device open; a watcher turns the signal into an ordinary event so that the run can end the
// way it always ends. The handler only writes the signal number into a pipe (all a handler may
// safely do); a socket notifier on the GUI thread reads it and emits Received().

#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <memory>

namespace cl {

class SignalWatcher : public QObject {
    Q_OBJECT
public:
    // The signals a watcher takes: those that end a run, or those and the host's reset.
    enum Signals { kEnd, kEndAndRestart };

    // Installs handlers for SIGTERM and SIGINT (and SIGUSR1 with kEndAndRestart); at most one
    // watcher exists at a time.
    explicit SignalWatcher(Signals which = kEnd, QObject* parent = nullptr);
    // Puts back the handlers that were there before.
    ~SignalWatcher() override;
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // False when the pipe or a handler could not be set up (the signals then keep their old
    // handlers).
    bool IsActive() const { return notifier_ != nullptr; }

signals:
    // On the thread that made the watcher, once per signal delivered.
    void Received(int signalNumber);

private:
    void ReadPipe();
    void PutBackHandlers();

    int readFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct Taken {
        int signalNumber;
        struct sigaction before;
    };
    QList<Taken> taken_;
};

}  // namespace cl
