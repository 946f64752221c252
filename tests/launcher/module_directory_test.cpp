// The choice of the module directory on real temporary directories: the program directory when
// the user may keep settings there, else the user's configuration directory, made 0700, refused
// when it is not safely the user's. The read-only case runs once for real as a user who cannot
// write there, and a program directory under /usr is never the settings' directory, root's
// neither.
#include "launcher/module_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/file_status.h"

namespace cl::launch {
namespace {

using cl::test::ModeOf;
using cl::test::OwnerOf;

// Restores the umask on the way out.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

// A tree of real directories open to every user (for the run as another user): "exe" stands
// for the executable's directory, "home" for the user's home.
class Scratch {
public:
    Scratch() {
        if (!root_.isValid()) throw std::runtime_error("no temporary directory");
        ::chmod(QFile::encodeName(root_.path()).constData(), 0755);
        QDir().mkpath(At("exe"));
        QDir().mkpath(At("home"));
    }

    QString Root() const { return root_.path(); }
    QString At(const QString& relative) const { return root_.filePath(relative); }

    // Every entry under the root as a relative path, in name order: what a choice created.
    QStringList Tree(const QString& relative = {}) const {
        QStringList entries;
        for (const QFileInfo& entry : QDir(At(relative)).entryInfoList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString name = relative.isEmpty() ? entry.fileName() : relative + '/' + entry.fileName();
            entries << name;
            if (entry.isDir() && !entry.isSymLink()) entries << Tree(name);
        }
        return entries;
    }

private:
    QTemporaryDir root_;
};

std::string S(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString Q(const std::string& path) { return QFile::decodeName(path.c_str()); }

// A choice made on Qt paths.
struct QtChoice {
    QString path;
    QString problem;
};
QtChoice Choose(const QString& programDir, const QString& xdg, const QString& home,
                const std::function<bool(const QString&)>& mayKeep = {}) {
    ModuleDirectoryChoice choice;
    const ModuleDirectoryPlaces places{S(programDir), S(xdg), S(home)};
    if (mayKeep)
        choice = ChooseModuleDirectory(places, [&](const std::string& dir) { return mayKeep(Q(dir)); });
    else
        choice = ChooseModuleDirectory(places);
    return {Q(choice.path), Q(choice.problem)};
}

struct ChoiceCase {
    const char* name;
    bool executableWritable;
    QString xdgConfigHome;       // "@/" stands for the root of the scratch tree
    QString home = "@/home";
    std::function<void(const QString& root)> before;
    QString expected;            // the path chosen, "@/..." under the root; empty for a refusal
    QStringList created;         // what the choice left under the root, in name order
    mode_t expectedMode = 0700;  // of the chosen directory
    const char* problem = "";    // a part of the refusal's words
    mode_t umask = 022;
};

TEST(ModuleDirectoryChoiceTest, ChoosesTheExecutablesDirectoryOrTheUsersOwn) {
    const auto makeDir = [](const char* relative, mode_t mode) {
        return [=](const QString& root) {
            QDir().mkpath(root + '/' + relative);
            ::chmod(QFile::encodeName(root + '/' + relative).constData(), mode);
        };
    };
    const ChoiceCase cases[] = {
        {"writable executable directory", true, {}, "@/home", {}, "@/exe", {"exe", "home"}},
        {"writable executable directory, XDG set", true, "@/xdg", "@/home", {}, "@/exe", {"exe", "home"}},
        {"read-only, XDG unset", false, {}, "@/home", {}, "@/home/.config/cinelume",
         {"exe", "home", "home/.config", "home/.config/cinelume"}},
        {"read-only, XDG absolute and missing", false, "@/xdg/conf", "@/home", {}, "@/xdg/conf/cinelume",
         {"exe", "home", "xdg", "xdg/conf", "xdg/conf/cinelume"}},
        {"read-only, XDG relative does not count", false, "relative/conf", "@/home", {},
         "@/home/.config/cinelume", {"exe", "home", "home/.config", "home/.config/cinelume"}},
        {"read-only, a tight umask still gives 0700", false, {}, "@/home", {}, "@/home/.config/cinelume",
         {"exe", "home", "home/.config", "home/.config/cinelume"}, 0700, "", 0277},
        {"read-only, a loose umask still gives 0700", false, {}, "@/home", {}, "@/home/.config/cinelume",
         {"exe", "home", "home/.config", "home/.config/cinelume"}, 0700, "", 0},
        {"already there with another mode keeps it", false, {}, "@/home", makeDir("home/.config/cinelume", 0750),
         "@/home/.config/cinelume", {"exe", "home", "home/.config", "home/.config/cinelume"}, 0750},
        {"a symbolic link is refused", false, {}, "@/home",
         [](const QString& root) {
             QDir().mkpath(root + "/elsewhere");
             QDir().mkpath(root + "/home/.config");
             QFile::link(root + "/elsewhere", root + "/home/.config/cinelume");
         },
         {}, {"elsewhere", "exe", "home", "home/.config", "home/.config/cinelume"}, 0, "symbolic link"},
        {"a file is refused", false, "@/xdg", "@/home",
         [](const QString& root) {
             QDir().mkpath(root + "/xdg");
             QFile file(root + "/xdg/cinelume");
             file.open(QIODevice::WriteOnly);
         },
         {}, {"exe", "home", "xdg", "xdg/cinelume"}, 0, "no directory"},
        {"a parent that is a file is refused", false, "@/xdg", "@/home",
         [](const QString& root) {
             QFile file(root + "/xdg");
             file.open(QIODevice::WriteOnly);
         },
         {}, {"exe", "home", "xdg"}, 0, "cannot create"},
        {"no home and no XDG", false, {}, {}, {}, {}, {"exe", "home"}, 0, "no home directory"},
        {"a relative home does not count", false, {}, "home", {}, {}, {"exe", "home"}, 0, "no home directory"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Scratch scratch;
        if (c.before) c.before(scratch.Root());
        const auto place = [&](const QString& text) { return text.startsWith("@/") ? scratch.At(text.mid(2)) : text; };
        QString asked;
        QtChoice choice;
        {
            const UmaskScope mask(c.umask);
            choice = Choose(scratch.At("exe"), place(c.xdgConfigHome), place(c.home), [&](const QString& dir) {
                asked = dir;
                return c.executableWritable;
            });
        }
        EXPECT_EQ(asked, scratch.At("exe"));
        EXPECT_EQ(choice.path, place(c.expected));
        EXPECT_EQ(scratch.Tree(), c.created);
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative"))) << "a relative XDG_CONFIG_HOME was used";
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(choice.problem.contains(QLatin1String(c.problem))) << choice.problem.toStdString();
            continue;
        }
        EXPECT_TRUE(choice.problem.isEmpty()) << choice.problem.toStdString();
        if (c.executableWritable) continue;
        EXPECT_EQ(ModeOf(choice.path), c.expectedMode);
        // The directories made on the way are the user's alone too.
        if (c.expectedMode == 0700) {
            EXPECT_EQ(ModeOf(QFileInfo(choice.path).path()), 0700u);
        }
    }
}

class ModuleDirectoryTest : public ::testing::Test {
protected:
    QString At(const QString& relative) const { return scratch_.At(relative); }
    Scratch scratch_;
};

TEST_F(ModuleDirectoryTest, ADirectoryOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a directory to another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_TRUE(QDir().mkpath(At("home/.config/cinelume")));
    ASSERT_EQ(::chown(QFile::encodeName(At("home/.config/cinelume")).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    const QtChoice choice = Choose(At("exe"), {}, At("home"), [](const QString&) { return false; });
    EXPECT_TRUE(choice.path.isEmpty());
    EXPECT_TRUE(choice.problem.contains(QLatin1String("belongs to another user"))) << choice.problem.toStdString();
}

TEST_F(ModuleDirectoryTest, TheRealCheckFindsAnOwnDirectoryWritable) {
    const QtChoice choice = Choose(At("exe"), {}, At("home"));
    EXPECT_EQ(choice.path, At("exe"));
    EXPECT_EQ(scratch_.Tree(), QStringList({"exe", "home"}));
}

// A program directory under /usr (a package's) never holds the settings, root's neither, also
// when it is reached through a symbolic link; a directory merely named usr elsewhere may.
TEST_F(ModuleDirectoryTest, NothingUnderUsrHoldsTheSettings) {
    ASSERT_TRUE(QDir().mkpath(At("exe/usr")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin"), At("usr-bin")));
    const struct {
        QString directory;
        bool may;
    } cases[] = {
        {QStringLiteral("/usr"), false},      {QStringLiteral("/usr/bin"), false},
        {QStringLiteral("/usr/bin/"), false}, {At("usr-bin"), false},
        {At("exe/usr"), true},                {At("exe"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory.toStdString());
        EXPECT_EQ(UserMayKeepSettingsIn(S(c.directory)), c.may);
    }
    const QtChoice choice = Choose(QStringLiteral("/usr/bin"), {}, At("home"));
    EXPECT_EQ(choice.path, At("home/.config/cinelume")) << choice.problem.toStdString();
    EXPECT_EQ(ModeOf(choice.path), 0700u);
}

// As root every directory passes access(W_OK): the read-only case then runs in a child
// process that has become the user nobody, with a home of its own.
TEST_F(ModuleDirectoryTest, AUserWhoCannotWriteTheExecutablesDirectoryGetsTheirOwn) {
    const bool root = ::geteuid() == 0;
    uid_t user = ::geteuid();
    gid_t group = ::getegid();
    if (root) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        user = nobody->pw_uid;
        group = nobody->pw_gid;
        ASSERT_EQ(::chown(QFile::encodeName(At("home")).constData(), user, group), 0);
    }
    // For a user who owns it, a directory without write permission; for nobody, root's own.
    ASSERT_EQ(::chmod(QFile::encodeName(At("exe")).constData(), 0555), 0);

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)) ::_exit(2);
        const QtChoice choice = Choose(At("exe"), {}, At("home"));
        const QByteArray text = (choice.path + '\n' + choice.problem).toUtf8();
        const bool written = ::write(report[1], text.constData(), text.size()) == text.size();
        ::_exit(written ? 0 : 3);
    }
    ::close(report[1]);
    QByteArray text;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(report[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(At("exe")).constData(), 0755);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    const QStringList lines = QString::fromUtf8(text).split('\n');
    EXPECT_EQ(lines.value(0), At("home/.config/cinelume")) << lines.value(1).toStdString();
    EXPECT_EQ(ModeOf(At("home/.config/cinelume")), 0700u);
    EXPECT_EQ(OwnerOf(At("home/.config/cinelume")), user);
    EXPECT_EQ(QDir(At("exe")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
}  // namespace cl::launch
