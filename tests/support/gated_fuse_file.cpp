/*
 * Starts the file server as a child process and talks to it over two pipes, one line each way. The
 * constructor waits for the server to report its mount; after that each command is sent and its
 * answer read before the call returns. A failed start leaves the reason in the state's error.
 */
#include "support/gated_fuse_file.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace cl::test {

// The -1 defaults mark what was not opened or started, so the destructor can run after a
// constructor that returned early.
struct GatedFuseFile::State {
    pid_t server = -1;
    int commands = -1;  // the server's standard input
    int answers = -1;   // its standard output
    QString error;

    // The server's next line, or empty when it ended or stayed silent for long.
    std::string NextLine() const {
        std::string line;
        while (line.empty() || line.back() != '\n') {
            pollfd fd{answers, POLLIN, 0};
            // The 20 seconds hold for each byte. Reading one byte at a time leaves anything after
            // the newline in the pipe for the next call.
            if (::poll(&fd, 1, 20000) <= 0) return {};
            char c = 0;
            if (::read(answers, &c, 1) != 1) return {};
            line += c;
        }
        line.pop_back();
        return line;
    }

    void Send(const std::string& command) const {
        if (commands < 0) return;
        const std::string line = command + "\n";
        // Reading the answer makes the call wait until the command is applied, and keeps answers
        // from piling up in the pipe.
        if (::write(commands, line.data(), line.size()) == static_cast<ssize_t>(line.size())) NextLine();
    }
};

GatedFuseFile::GatedFuseFile(const QString& name, qint64 size) : name_(name), state_(std::make_unique<State>()) {
#ifndef CL_GATED_FUSE_SERVER
    Q_UNUSED(size);
    state_->error = QStringLiteral("built without libfuse3");
#else
    if (!directory_.isValid()) {
        state_->error = QStringLiteral("no temporary directory");
        return;
    }
    int in[2];
    int out[2];
    // Without O_CLOEXEC the server would inherit in[1], the writing end of its own input, and
    // never see that input end. The dup2 copies below lose the flag, so its standard input and
    // output stay open.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string program = CL_GATED_FUSE_SERVER;
    const std::string directory = QFile::encodeName(directory_.path()).toStdString();
    const std::string file = QFile::encodeName(name).toStdString();
    const std::string length = std::to_string(size);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(directory.c_str()),
                            const_cast<char*>(file.c_str()), const_cast<char*>(length.c_str()), nullptr};
    if (posix_spawn(&state_->server, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        state_->server = -1;
    // The server has its own copies by now. With out[1] still open here, a server that died would
    // not show as end of file, and NextLine would wait out its timeout.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    state_->commands = in[1];
    state_->answers = out[0];
    if (state_->server < 0 || state_->NextLine() != "mounted")
        state_->error = QStringLiteral("cannot mount a FUSE file system here");
#endif
}

GatedFuseFile::~GatedFuseFile() {
    // A current directory inside would keep the volume busy after the server has gone.
    if (QDir::currentPath().startsWith(directory_.path())) QDir::setCurrent(QDir::tempPath());
    if (state_->commands >= 0) ::close(state_->commands);  // the server lets all through and unmounts
    // Must come after the close above: the server runs until its input ends. Waiting here also has
    // the unmount done before directory_ removes the directory.
    if (state_->server > 0) {
        int status = 0;
        ::waitpid(state_->server, &status, 0);
    }
    if (state_->answers >= 0) ::close(state_->answers);
}

bool GatedFuseFile::Mounted() const { return state_->error.isEmpty() && state_->server > 0; }

QString GatedFuseFile::Error() const { return state_->error; }

// The server keeps the largest value it was sent, so a smaller one later holds nothing back.
void GatedFuseFile::Allow(qint64 bytes) { state_->Send("allow " + std::to_string(bytes)); }

void GatedFuseFile::AllowAll() { Allow(std::numeric_limits<qint64>::max()); }

void GatedFuseFile::FailReadsFrom(qint64 offset, int error) {
    state_->Send("fail " + std::to_string(offset) + " " + std::to_string(error));
}

}  // namespace cl::test
