// The main playlist editor at scale, under an X server: opening it on playlists of a quarter,
// a half and the whole of 32,767 records; picking an entry of the full list; the file list
// and Add All on directories of 2,500, 5,000 and 10,000 clips. Each figure is the median of
// several runs, from constructing FrmPlaylistEditor (or clicking) until the window has
// painted.

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <clocale>
#include <memory>

#include "bench_util.h"
#include "platform/message_boxes.h"
#include "platform/mpv_video_device.h"
#include "playlists/playlist_files.h"
#include "setup/frm_playlist_editor.h"
#include "store/display.h"
#include "store/settings.h"

using namespace cl::bench;

namespace {

// Builds throwaway module and clip directories, opens real editors on them and prints each median
// as a table row. OpenEditor times construction up to the first paint, TimeToPaint an action in an
// editor already open; both wait in ProcessUntilPainted for a PaintSpy to fire. main hands each
// editor to Close before opening the next. The current directory is shared state: it decides which
// clips Add All takes, so main sets it before opening and restores it at the end. Failed checks
// print "error" lines, while the exit status stays 0.
constexpr int kRuns = 5;
constexpr double kOpenGoalMs = 300;
constexpr double kAddAllGoalMs = 500;

// Answers every box with OK and counts them (no box is expected).
class SilentBoxes : public cl::MessageBoxes {
public:
    cl::MessageAnswer Show(cl::WindowHandle*, cl::MessageIcon, cl::MessageButtons, const QString& title,
                           const QString& text) override {
        std::printf("error a message box: %s: %s\n", qPrintable(title), qPrintable(text));
        return cl::MessageAnswer::Ok;
    }
    void Beep() override {}
};

// Notes when a widget has painted.
class PaintSpy : public QObject {
public:
    bool painted = false;

protected:
    // Only looks on: the base class returns false, so the paint still reaches the widget. The flag
    // is never cleared, which is why each measurement makes a spy of its own.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Polls in slices of up to 5 ms without sleeping, so a paint is noticed promptly. After 10 s it
// gives up with an error line, and the caller's time of about 10,000 ms still enters the median.
void ProcessUntilPainted(PaintSpy& spy) {
    const double until = NowMs() + 10000;
    while (!spy.painted && NowMs() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!spy.painted) std::printf("error the editor never painted\n");
}

// A module directory with the group "default" holding count clips.
class Module {
public:
    explicit Module(int count) : settings(dir.path()), playlists(dir.path()) {
        QFile ini(QDir(dir.path()).filePath(QStringLiteral("cl.ini")));
        if (ini.open(QIODevice::WriteOnly)) ini.write("[THEME]\nTheme=default\n");
        playlists.SaveThemeList({cl::kDefaultGroup});
        QList<QByteArray> entries;
        for (int i = 0; i < count; ++i)
            entries << QByteArray("/home/user/videos/holiday/clip-") + QByteArray::number(i).rightJustified(5, '0') +
                           ".avi";
        playlists.SavePlaylistFile(cl::GroupFileName(cl::kDefaultGroup), entries);
    }
    cl::SetupServices Services() {
        return cl::SetupServices{settings, playlists, boxes, shared, [] {},
                                 [] { return std::make_unique<cl::MpvVideoDevice>(); }};
    }

    // Must stay ahead of settings and playlists: both are built from its path, and members are
    // built in declaration order. Being destroyed last, it removes the directory after they are
    // gone.
    QTemporaryDir dir;
    cl::Settings settings;
    cl::PlaylistFiles playlists;
    SilentBoxes boxes;
    cl::SharedState shared;
};

// A directory of count empty clip files.
QString MakeClipDirectory(const QTemporaryDir& parent, int count) {
    const QString path = QDir(parent.path()).filePath(QStringLiteral("clips%1").arg(count));
    QDir().mkpath(path);
    for (int i = 0; i < count; ++i) {
        QFile file(QDir(path).filePath(QStringLiteral("clip-%1.avi").arg(i, 5, 10, QLatin1Char('0'))));
        // Opening for writing is enough to create the file; the QFile closes it at the end of each
        // pass, so 10,000 clips don't use up the file descriptors.
        file.open(QIODevice::WriteOnly);
    }
    return path;
}

struct Opened {
    std::unique_ptr<cl::FrmPlaylistEditor> editor;
    double ms = 0;
};

Opened OpenEditor(Module& module) {
    PaintSpy spy;
    const double start = NowMs();
    auto editor = std::make_unique<cl::FrmPlaylistEditor>(cl::EditorKind::Main, module.Services(), [] { return true; });
    // Installed before show(), so that no paint can come before the spy is listening.
    editor->installEventFilter(&spy);
    editor->show();
    ProcessUntilPainted(spy);
    const double ms = NowMs() - start;
    editor->removeEventFilter(&spy);
    return {std::move(editor), ms};
}

// Rejects the dialog, destroys it and then handles the events left over, so they don't fall into
// the next run's time.
void Close(Opened& opened) {
    opened.editor->reject();
    opened.editor.reset();
    QCoreApplication::processEvents();
}

// The time from a click (or pick) to the editor's next paint.
double TimeToPaint(cl::FrmPlaylistEditor& editor, const std::function<void()>& action) {
    PaintSpy spy;
    editor.installEventFilter(&spy);
    // A change inside a child may repaint that child and not the editor itself, so every widget
    // present before the action is watched and the first paint among them ends the wait.
    for (QWidget* child : editor.findChildren<QWidget*>()) child->installEventFilter(&spy);
    const double start = NowMs();
    action();
    ProcessUntilPainted(spy);
    const double ms = NowMs() - start;
    editor.removeEventFilter(&spy);
    for (QWidget* child : editor.findChildren<QWidget*>()) child->removeEventFilter(&spy);
    return ms;
}

std::string Linear(double full, double quarter) { return Format(full / quarter, 2); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    // QApplication takes the locale from the environment on Unix, so this has to follow it; a
    // decimal comma could otherwise get into the printed figures.
    std::setlocale(LC_NUMERIC, "C");
    const QString startDirectory = QDir::currentPath();
    QTemporaryDir clips;

    // Opening on long playlists, from an empty current directory.
    QTemporaryDir emptyDirectory;
    QDir::setCurrent(emptyDirectory.path());
    const int full = cl::kMaxRecords;
    double openQuarter = 0;
    // Smallest first, so openQuarter is set by the time the full size needs it: 8,191, then
    // 16,383, then 32,767.
    for (const int count : {full / 4, full / 2, full}) {
        Module module(count);
        std::vector<double> opens, picks;
        for (int run = 0; run < kRuns; ++run) {
            Opened opened = OpenEditor(module);
            opens.push_back(opened.ms);
            if (opened.editor->Model().Entries().size() != count) std::printf("error the editor shows a wrong list\n");
            auto* list = opened.editor->findChild<QListWidget*>(QStringLiteral("lstMain"));
            if (list != nullptr && count == full)
                picks.push_back(TimeToPaint(*opened.editor, [&] { list->setCurrentRow(count / 2 + run); }));
            Close(opened);
        }
        const double open = Median(opens);
        if (count == full / 4) openQuarter = open;
        const std::string size = std::to_string(count) + " records";
        Row("editor open, " + size, Format(open) + " ms", {}, {}, count == full ? "< 300 ms" : "",
            count == full ? Verdict(open < kOpenGoalMs) : "");
        if (count == full) {
            // Linear growth gives about 4 and quadratic about 16; the limit of 6 leaves room for
            // noise. 50 ms and 200 ms give 4.00 and pass, 50 ms and 350 ms give 7.00 and miss.
            Row("editor open, full / quarter", Linear(open, openQuarter), {}, {}, "about 4 (linear) or less",
                Verdict(open / openQuarter < 6));
            if (!picks.empty()) Row("pick a playlist entry, " + size, Format(Median(picks)) + " ms");
        }
    }

    // The file list and Add All on directories of clips, with an empty playlist.
    const int most = 10000;
    double listQuarter = 0, addQuarter = 0;
    for (const int count : {most / 4, most / 2, most}) {
        const QString directory = MakeClipDirectory(clips, count);
        const double list = MedianMs(kRuns, [&] { cl::ListMatchingFiles(directory, cl::kClipPattern); });
        QDir::setCurrent(directory);
        // The five runs share this module, so the count check below also relies on a rejected
        // editor saving nothing: a list kept from the first run would start the second at 2,500
        // entries instead of 0.
        Module module(0);
        std::vector<double> opens, adds;
        for (int run = 0; run < kRuns; ++run) {
            Opened opened = OpenEditor(module);
            opens.push_back(opened.ms);
            auto* addAll = opened.editor->findChild<QPushButton*>(QStringLiteral("cmdAll"));
            if (addAll == nullptr) {
                std::printf("error no cmdAll\n");
                break;
            }
            adds.push_back(TimeToPaint(*opened.editor, [&] { addAll->click(); }));
            if (opened.editor->Model().Entries().size() != count) std::printf("error Add All added a wrong count\n");
            Close(opened);
        }
        const double add = Median(adds);
        if (count == most / 4) listQuarter = list, addQuarter = add;
        const std::string size = std::to_string(count) + " clips";
        Row("file list (ListMatchingFiles), " + size, Format(list) + " ms");
        Row("editor open in a directory of " + size, Format(Median(opens)) + " ms");
        Row("Add All, " + size, Format(add) + " ms", {}, {}, count == most ? "< 500 ms" : "",
            count == most ? Verdict(add < kAddAllGoalMs) : "");
        if (count == most) {
            Row("file list, full / quarter", Linear(list, listQuarter), {}, {}, "about 4 (linear) or less",
                Verdict(list / listQuarter < 6));
            Row("Add All, full / quarter", Linear(add, addQuarter), {}, {}, "about 4 (linear) or less",
                Verdict(add / addQuarter < 6));
        }
    }
    // The temporary directories are removed as main returns, so the process steps out of them
    // first.
    QDir::setCurrent(startDirectory);
    return 0;
}
