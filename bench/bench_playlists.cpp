// Loading and saving playlist files of a quarter, a half and the whole of the 32,767 records
// a file can hold, in a temporary module directory.

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QTemporaryDir>

#include "bench_util.h"
#include "playlists/playlist_files.h"

using namespace cl::bench;

namespace {

// Times PlaylistFiles on generated lists of three sizes and prints a row for each median, then
// compares the full size with the quarter to show how the cost grows. For each size the save runs
// first, because the load reads the file it leaves behind. A wrong record count prints an error
// line but doesn't stop the run.
constexpr int kRuns = 9;
constexpr double kLoadGoalMs = 20;

// Zero-padding keeps every record the same length (42 gives clip-00042.avi), so the data grows
// exactly with count.
QList<QByteArray> MakeEntries(int count) {
    QList<QByteArray> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries << QByteArray("/home/user/videos/holiday/clip-") + QByteArray::number(i).rightJustified(5, '0') +
                       ".avi";
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    cl::PlaylistFiles files(dir.path());
    const int full = cl::kMaxRecords;
    double loadFull = 0, saveFull = 0, loadQuarter = 0, saveQuarter = 0;
    for (const int count : {full / 4, full / 2, full}) {
        const QList<QByteArray> entries = MakeEntries(count);
        const QString name = QStringLiteral("p%1.dat").arg(count);
        const double save = MedianMs(kRuns, [&] { files.SavePlaylistFile(name, entries); });
        // Set anew by each timed load and checked after the timing; it holds the last run's count.
        qsizetype loadedCount = 0;
        const double load = MedianMs(kRuns, [&] { loadedCount = files.ReadPlaylist(name).records.size(); });
        if (loadedCount != count) std::printf("error loaded %d of %d records\n", static_cast<int>(loadedCount), count);
        const std::string size = std::to_string(count) + " records";
        Row("playlist load, " + size, Format(load, 2) + " ms", {}, {},
            count == full ? "< 20 ms" : "", count == full ? Verdict(load < kLoadGoalMs) : "");
        Row("playlist save, " + size, Format(save, 2) + " ms");
        if (count == full) loadFull = load, saveFull = save;
        if (count == full / 4) loadQuarter = load, saveQuarter = save;
    }
    // Linear growth: the whole file costs about four times the quarter.
    Row("playlist load, full / quarter", Format(loadFull / loadQuarter, 2), {}, {}, "about 4 (linear)",
        Verdict(loadFull / loadQuarter < 6));
    // A limit of 6 tolerates noise above 4 yet still catches quadratic growth, which would give
    // about 16.
    Row("playlist save, full / quarter", Format(saveFull / saveQuarter, 2), {}, {}, "about 4 (linear)",
        Verdict(saveFull / saveQuarter < 6));
    return 0;
}
