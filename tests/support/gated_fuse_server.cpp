// The server behind GatedFuseFile, a process of its own so that a test that crashes never
// waits on itself for a read: mounts MOUNTDIR with one read-only file NAME of SIZE bytes, and
// takes commands on its standard input, one a line, answering each with "ok" once applied:
//   allow N          reads that end at or before byte N are answered, later ones wait
//   fail OFFSET ERR  reads reaching past OFFSET fail with errno ERR, waiting ones too
// It prints "mounted" once the file can be read. At the end of its input (or when its parent
// dies) it lets every read through, unmounts and exits.
//
//   cl_gated_fuse_server MOUNTDIR NAME SIZE
// Exit status: 0 after a clean unmount, 77 when it cannot mount here, 2 bad usage.
#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr fuse_ino_t kRoot = FUSE_ROOT_ID;
constexpr fuse_ino_t kFile = 2;

char Pattern(long long offset) { return static_cast<char>((offset * 131 + 7) % 251); }

struct Read {
    fuse_req_t request;
    size_t size;
    off_t offset;
};

struct Server {
    std::string name;
    long long size = 0;

    std::mutex mutex;  // guards what follows
    long long allowed = 0;
    long long failFrom = -1;
    int failError = EIO;
    std::vector<Read> waiting;

    // Answers a read when the gate lets it through; false when it must wait. Lock held.
    bool TryAnswer(const Read& read) {
        const long long end = read.offset + static_cast<long long>(read.size);
        if (failFrom >= 0 && end > failFrom) {
            fuse_reply_err(read.request, failError);
            return true;
        }
        const long long last = std::min(end, size);
        if (last > allowed) return false;
        std::vector<char> bytes(static_cast<size_t>(std::max(last - read.offset, 0LL)));
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = Pattern(read.offset + static_cast<long long>(i));
        fuse_reply_buf(read.request, bytes.data(), bytes.size());
        return true;
    }

    void AnswerWaiting() {
        std::vector<Read> still;
        for (const Read& read : waiting)
            if (!TryAnswer(read)) still.push_back(read);
        waiting.swap(still);
    }

    bool Stat(fuse_ino_t ino, struct stat* attributes) const {
        *attributes = {};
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
};

Server* Of(fuse_req_t request) { return static_cast<Server*>(fuse_req_userdata(request)); }

void Lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
    const Server* server = Of(request);
    if (parent != kRoot || server->name != name) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    fuse_entry_param entry{};
    entry.ino = kFile;
    entry.attr_timeout = 1.0;
    entry.entry_timeout = 1.0;
    server->Stat(kFile, &entry.attr);
    fuse_reply_entry(request, &entry);
}

void GetAttr(fuse_req_t request, fuse_ino_t ino, fuse_file_info*) {
    struct stat attributes {};
    if (Of(request)->Stat(ino, &attributes))
        fuse_reply_attr(request, &attributes, 1.0);
    else
        fuse_reply_err(request, ENOENT);
}

void ReadDir(fuse_req_t request, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info*) {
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
    add(Of(request)->name.c_str(), kFile);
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

void ReadFile(fuse_req_t request, fuse_ino_t, size_t size, off_t offset, fuse_file_info*) {
    Server* server = Of(request);
    const std::lock_guard<std::mutex> lock(server->mutex);
    const Read read{request, size, offset};
    if (!server->TryAnswer(read)) server->waiting.push_back(read);
}

// Applies the commands of standard input; at its end lets everything through and ends the
// session loop (a signal breaks its wait for the next request).
void TakeCommands(Server* server, fuse_session* session, pthread_t loop) {
    char line[128];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        long long a = 0, b = 0;
        {
            const std::lock_guard<std::mutex> lock(server->mutex);
            if (std::sscanf(line, "allow %lld", &a) == 1) {
                server->allowed = std::max(server->allowed, a);
            } else if (std::sscanf(line, "fail %lld %lld", &a, &b) == 2) {
                server->failFrom = a;
                server->failError = static_cast<int>(b);
            }
            server->AnswerWaiting();
        }
        std::printf("ok\n");
        std::fflush(stdout);
    }
    {
        const std::lock_guard<std::mutex> lock(server->mutex);
        server->allowed = std::numeric_limits<long long>::max();
        server->failFrom = -1;
        server->AnswerWaiting();
    }
    fuse_session_exit(session);
    ::pthread_kill(loop, SIGTERM);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    // Ends with the test, through the session's own SIGTERM handling: it unmounts on the way out.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() == 1) return 2;
    Server server;
    server.name = argv[2];
    server.size = std::atoll(argv[3]);

    fuse_lowlevel_ops operations{};
    operations.lookup = Lookup;
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    operations.open = Open;
    operations.read = ReadFile;
    char* fuseArgv[] = {argv[0], nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, fuseArgv);
    fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, &server);
    if (session == nullptr || fuse_set_signal_handlers(session) != 0) return 77;
    if (fuse_session_mount(session, argv[1]) != 0) {
        std::printf("error cannot mount %s\n", argv[1]);
        return 77;
    }
    std::printf("mounted\n");
    std::fflush(stdout);
    std::thread commands(TakeCommands, &server, session, ::pthread_self());
    commands.detach();  // it may still wait for input when a signal ends the loop
    fuse_session_loop(session);
    fuse_session_unmount(session);
    fuse_remove_signal_handlers(session);
    fuse_session_destroy(session);
    return 0;
}
