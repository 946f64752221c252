#include "support/gated_fuse_file.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef CL_HAVE_FUSE
#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>
#endif

namespace cl::test {

#ifdef CL_HAVE_FUSE

namespace {

constexpr fuse_ino_t kRoot = FUSE_ROOT_ID;
constexpr fuse_ino_t kFile = 2;

}  // namespace

struct GatedFuseFile::State {
    struct Pending {
        fuse_req_t request;
        size_t size;
        off_t offset;
    };

    std::string name;
    qint64 size = 0;
    QString error;
    fuse_session* session = nullptr;
    bool mounted = false;
    std::thread loop;

    std::mutex mutex;  // guards what follows
    qint64 allowed = 0;
    qint64 failFrom = -1;
    int failError = EIO;
    std::vector<Pending> pending;

    static State* Of(fuse_req_t request) { return static_cast<State*>(fuse_req_userdata(request)); }

    bool Stat(fuse_ino_t ino, struct stat* attributes) const {
        std::memset(attributes, 0, sizeof *attributes);
        attributes->st_ino = ino;
        attributes->st_uid = ::getuid();
        attributes->st_gid = ::getgid();
        if (ino == kRoot) {
            attributes->st_mode = S_IFDIR | 0755;
            attributes->st_nlink = 2;
        } else if (ino == kFile) {
            attributes->st_mode = S_IFREG | 0444;
            attributes->st_nlink = 1;
            attributes->st_size = size;
        } else {
            return false;
        }
        return true;
    }

    // Answers a read if the gate lets it through; returns false when it must wait. Lock held.
    bool TryAnswer(const Pending& read) {
        if (failFrom >= 0 && read.offset + static_cast<qint64>(read.size) > failFrom) {
            fuse_reply_err(read.request, failError);
            return true;
        }
        const qint64 end = std::min<qint64>(read.offset + static_cast<qint64>(read.size), size);
        if (end > allowed) return false;
        std::vector<char> bytes(static_cast<size_t>(std::max<qint64>(end - read.offset, 0)));
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = Pattern(read.offset + static_cast<qint64>(i));
        fuse_reply_buf(read.request, bytes.data(), bytes.size());
        return true;
    }

    void AnswerWaiting() {
        std::vector<Pending> still;
        for (const Pending& read : pending)
            if (!TryAnswer(read)) still.push_back(read);
        pending.swap(still);
    }
};

namespace {

using State = GatedFuseFile::State;

void Lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
    const State* state = State::Of(request);
    fuse_entry_param entry{};
    if (parent != kRoot || state->name != name) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    entry.ino = kFile;
    entry.attr_timeout = 1.0;
    entry.entry_timeout = 1.0;
    state->Stat(kFile, &entry.attr);
    fuse_reply_entry(request, &entry);
}

void GetAttr(fuse_req_t request, fuse_ino_t ino, fuse_file_info*) {
    struct stat attributes {};
    if (State::Of(request)->Stat(ino, &attributes))
        fuse_reply_attr(request, &attributes, 1.0);
    else
        fuse_reply_err(request, ENOENT);
}

void ReadDir(fuse_req_t request, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info*) {
    const State* state = State::Of(request);
    if (ino != kRoot) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    std::vector<char> entries;
    const auto add = [&](const char* name, fuse_ino_t entryIno) {
        struct stat attributes {};
        attributes.st_ino = entryIno;
        const size_t at = entries.size();
        entries.resize(at + fuse_add_direntry(request, nullptr, 0, name, nullptr, 0));
        fuse_add_direntry(request, entries.data() + at, entries.size() - at, name, &attributes,
                          static_cast<off_t>(entries.size()));
    };
    add(".", kRoot);
    add("..", kRoot);
    add(state->name.c_str(), kFile);
    if (offset >= static_cast<off_t>(entries.size())) {
        fuse_reply_buf(request, nullptr, 0);
        return;
    }
    fuse_reply_buf(request, entries.data() + offset, std::min(entries.size() - static_cast<size_t>(offset), size));
}

void Open(fuse_req_t request, fuse_ino_t ino, fuse_file_info* info) {
    if (ino != kFile) {
        fuse_reply_err(request, EISDIR);
    } else if ((info->flags & O_ACCMODE) != O_RDONLY) {
        fuse_reply_err(request, EACCES);
    } else {
        info->direct_io = 1;  // every read reaches the gate; none is served from the page cache
        fuse_reply_open(request, info);
    }
}

void Read(fuse_req_t request, fuse_ino_t, size_t size, off_t offset, fuse_file_info*) {
    State* state = State::Of(request);
    const std::lock_guard<std::mutex> lock(state->mutex);
    const State::Pending read{request, size, offset};
    if (!state->TryAnswer(read)) state->pending.push_back(read);
}

}  // namespace

GatedFuseFile::GatedFuseFile(const QString& name, qint64 size) : name_(name), state_(std::make_unique<State>()) {
    state_->name = QFile::encodeName(name).toStdString();
    state_->size = size;
    if (!directory_.isValid()) {
        state_->error = QStringLiteral("no temporary directory");
        return;
    }
    static const fuse_lowlevel_ops operations = [] {
        fuse_lowlevel_ops ops{};
        ops.lookup = Lookup;
        ops.getattr = GetAttr;
        ops.readdir = ReadDir;
        ops.open = Open;
        ops.read = Read;
        return ops;
    }();
    char program[] = "cl-gated-file";
    char* argv[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, argv);
    state_->session = fuse_session_new(&args, &operations, sizeof operations, state_.get());
    if (state_->session == nullptr) {
        state_->error = QStringLiteral("fuse_session_new failed");
        return;
    }
    if (fuse_session_mount(state_->session, QFile::encodeName(directory_.path()).constData()) != 0) {
        state_->error = QStringLiteral("cannot mount a FUSE file system here");
        return;
    }
    state_->mounted = true;
    fuse_session* session = state_->session;
    state_->loop = std::thread([session] { fuse_session_loop(session); });
}

GatedFuseFile::~GatedFuseFile() {
    if (state_->mounted) {
        AllowAll();
        // A current directory inside would keep the volume, and so its loop, alive.
        if (QDir::currentPath().startsWith(directory_.path())) QDir::setCurrent(QDir::tempPath());
        fuse_session_exit(state_->session);
        fuse_session_unmount(state_->session);
        state_->loop.join();
    }
    if (state_->session != nullptr) fuse_session_destroy(state_->session);
}

bool GatedFuseFile::Mounted() const { return state_->mounted; }

QString GatedFuseFile::Error() const { return state_->error; }

void GatedFuseFile::Allow(qint64 bytes) {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->allowed = std::max(state_->allowed, bytes);
    state_->AnswerWaiting();
}

void GatedFuseFile::FailReadsFrom(qint64 offset, int error) {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->failFrom = offset;
    state_->failError = error;
    state_->AnswerWaiting();
}

#else  // built without libfuse3

struct GatedFuseFile::State {};

GatedFuseFile::GatedFuseFile(const QString& name, qint64) : name_(name), state_(std::make_unique<State>()) {}
GatedFuseFile::~GatedFuseFile() = default;
bool GatedFuseFile::Mounted() const { return false; }
QString GatedFuseFile::Error() const { return QStringLiteral("built without libfuse3"); }
void GatedFuseFile::Allow(qint64) {}
void GatedFuseFile::FailReadsFrom(qint64, int) {}

#endif

void GatedFuseFile::AllowAll() { Allow(std::numeric_limits<qint64>::max()); }

}  // namespace cl::test
