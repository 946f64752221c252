#pragma once
// One file copied to a destination on a thread of its own, so that the window that waits for
// it keeps painting and can stop it. The bytes go to a hidden temporary file in the
// destination's directory, which is synced and renamed into place only once complete: a
// cancel or a failure leaves neither a partial file nor a damaged older one.
//
// Threads: Start() runs the copy on a worker thread; the other members may be called from any
// thread while it runs. Cancel() removes the temporary file itself, so the destination is clean
// once it returns even while the worker still waits in a read of a slow source.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <thread>

namespace cl {

class FileCopy {
public:
    enum class State { NotStarted, Running, Copied, Cancelled, Failed };
    // The side whose call failed: opening or reading the source, or creating, writing, syncing
    // or renaming the copy.
    enum class Side { Source, Destination };
    struct Failure {
        Side side = Side::Source;
        int error = 0;  // errno of the failing call
    };

    // totalBytes: the source's length as measured before the copy, the whole of the progress;
    // the copy itself reads to the end the source reports. A destination that is a symbolic
    // link is written through to the file it names.
    FileCopy(QString source, QString destination, qint64 totalBytes);
    ~FileCopy();  // cancels a copy still running and waits for its thread
    FileCopy(const FileCopy&) = delete;
    FileCopy& operator=(const FileCopy&) = delete;

    void Start();
    // Stops the copy; nothing of it is left at the destination afterwards, unless it had
    // already been put in place. Any thread, any number of times.
    void Cancel();
    // Blocks until the worker has ended (at once when it was never started).
    void Wait();

    State CurrentState() const { return state_.load(); }
    bool Ended() const;
    qint64 BytesCopied() const { return copied_.load(); }
    qint64 TotalBytes() const { return total_; }
    // Valid once the state is Failed.
    Failure LastFailure() const;

    // The read and write unit, and how many bytes may wait in the page cache before the copy
    // syncs them to the device (so the progress follows the device, not the cache).
    static constexpr qint64 kChunkBytes = 1 << 20;
    static constexpr qint64 kSyncEveryBytes = 8 << 20;

private:
    void Run();
    void CopyIntoPlace(const QByteArray& finalPath);
    bool Copy(int in, int out);
    void Fail(Side side, int error);
    bool CancelRequested() const { return cancelled_.load(); }
    void RemoveTemporary();

    const QString source_;
    const QString destination_;
    const qint64 total_;
    std::atomic<State> state_{State::NotStarted};
    std::atomic<qint64> copied_{0};
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;  // guards temporary_, placed_ (written by the worker only) and failure_
    QByteArray temporary_;      // the temporary file's path while it exists
    bool placed_ = false;
    Failure failure_;
    std::thread worker_;
};

}  // namespace cl
