// The drive, directory and file lists of the editors' browser.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "setup/editor_file_browser.h"

namespace cl::test {
namespace {

// Checks the browser's listings partly against fixed tables and partly against the real file
// system. The volume tests feed type and mount point pairs to the filter, then query the host's
// own mounts. The directory and file tests build a small tree in a QTemporaryDir, which is deleted
// when the test ends, so they share no state and can run in any order.
TEST(Volumes, PseudoFileSystemsAreLeftOut) {
    struct Case {
        const char* type;
        const char* root;
        bool listed;
    } cases[] = {
        {"ext4", "/", true},          {"overlay", "/", true},        {"vfat", "/media/usb", true},
        {"iso9660", "/media/cdrom", true}, {"ext4", "/run/media/me/disc", true}, {"nfs4", "/home", true},
        {"tmpfs", "/tmp", true},      {"tmpfs", "/run", false},      {"tmpfs", "/dev/shm", false},
        {"proc", "/proc", false},     {"sysfs", "/sys", false},      {"devtmpfs", "/dev", false},
        {"cgroup2", "/sys/fs/cgroup", false}, {"devpts", "/dev/pts", false}, {"squashfs", "/snap/core/1", false},
        {"fuse.portal", "/run/user/1000/doc", false}, {"ext4", "/proc/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        // Both arguments matter: tmpfs is listed at /tmp but not at /run, and ext4 is listed at /
        // but not at /proc/x.
        EXPECT_EQ(IsUserVolume(c.type, c.root), c.listed) << c.type;
    }
}

TEST(Volumes, TheCurrentDirectorysVolumeIsAlwaysListed) {
    const QList<Volume> volumes = ListVolumes(QDir::currentPath());
    const QString root = VolumeRootOf(QDir::currentPath());
    ASSERT_FALSE(volumes.isEmpty());
    // Compares against VolumeRootOf rather than a fixed path, since the mount holding the working
    // directory differs between machines.
    EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(), [&](const Volume& v) { return v.rootPath == root; }));
    for (const Volume& v : volumes) EXPECT_FALSE(v.rootPath.startsWith("/proc")) << v.rootPath.toStdString();
    EXPECT_EQ((Volume{"/media/cd", "DISC"}.Caption()), QStringLiteral("/media/cd [DISC]"));
    // An empty label drops the brackets as well as the text.
    EXPECT_EQ((Volume{"/", ""}.Caption()), QStringLiteral("/"));
}

TEST(Directories, TreeShowsTheParentsThenTheSubdirectories) {
    QTemporaryDir temp;
    const QString base = QDir(temp.path()).absolutePath();
    QDir(base).mkpath("b/Zed");
    QDir(base).mkpath("b/alpha");
    QDir(base).mkpath("b/.hidden");
    QFile(base + "/b/file.avi").open(QIODevice::WriteOnly);
    const QList<DirEntry> tree = DirectoryTree(base + "/b");
    // For base /tmp/x there are two slashes, giving four rows: /, /tmp, /tmp/x and /tmp/x/b. The
    // open directory is then row 3 and its children start at row 4.
    const int ancestors = static_cast<int>(base.count('/')) + 2;  // "/" ... base, base/b
    // Only alpha and Zed are added, so .hidden and file.avi must not appear.
    ASSERT_EQ(tree.size(), ancestors + 2);
    EXPECT_EQ(tree[0].path, QStringLiteral("/"));
    EXPECT_EQ(tree[0].label, QStringLiteral("/"));
    EXPECT_EQ(tree[ancestors - 1].path, base + "/b");
    EXPECT_TRUE(tree[ancestors - 1].isOpen);
    // Order ignores case; a plain byte comparison would put Zed first.
    EXPECT_EQ(tree[ancestors].label, QStringLiteral("alpha"));
    EXPECT_EQ(tree[ancestors + 1].path, base + "/b/Zed");
    EXPECT_FALSE(tree[ancestors + 1].isOpen);
    // Siblings share a depth, so Zed has depth 4 in the example although it is row 5.
    EXPECT_EQ(tree[ancestors + 1].depth, ancestors);
    EXPECT_EQ(DirectoryTree("/").size(), 1 + QDir("/").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST(Directories, ReadableDirectoriesOnly) {
    QTemporaryDir temp;
    QFile(temp.path() + "/plain.avi").open(QIODevice::WriteOnly);
    EXPECT_TRUE(IsReadableDirectory(temp.path()));
    EXPECT_FALSE(IsReadableDirectory(temp.path() + "/plain.avi"));
    EXPECT_FALSE(IsReadableDirectory(temp.path() + "/missing"));
}

TEST(Files, PatternMatchesWithoutRegardToCase) {
    QTemporaryDir temp;
    // d.avi.txt, e.avix and p.mp4.part contain a clip extension but do not end in one, so they
    // must not match.
    for (const char* name : {"b.AVI", "a.mov", "C.Mov", "d.avi.txt", "e.avix", "f.AvI", "g.MP4", "h.m4v", "i.mkv", "j.WebM",
                             "k.mpg", "l.mpeg", "m.ogv", "n.mp3", "o.ogg", "p.mp4.part", "q.wmv"})
        QFile(temp.path() + "/" + name).open(QIODevice::WriteOnly);
    EXPECT_TRUE(kClipPattern.startsWith(QLatin1String("*.avi;*.mov;")));
    EXPECT_EQ(ListMatchingFiles(temp.path(), kClipPattern),
              QStringList({"a.mov", "b.AVI", "C.Mov", "f.AvI", "g.MP4", "h.m4v", "i.mkv", "j.WebM", "k.mpg", "l.mpeg", "m.ogv"}));
    EXPECT_EQ(ListMatchingFiles(temp.path(), "*.txt"), QStringList({"d.avi.txt"}));
    EXPECT_TRUE(ListMatchingFiles(temp.path() + "/missing", kClipPattern).isEmpty());
}

}  // namespace
}  // namespace cl::test
