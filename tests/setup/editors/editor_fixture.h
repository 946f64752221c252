#pragma once
// A playlist editor's rules over real files in a temporary module directory, with recorded
// message boxes and a fake preview device.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "playlists/playlist_files.h"
#include "setup/editor_model.h"
#include "store/settings.h"
#include "support/fake_video_device.h"
#include "support/recording_message_boxes.h"
#include "support/temp_module_dir.h"

namespace cl::test {

// A 60-byte playlist record of path.
inline QByteArray Record(const QByteArray& path) { return path.leftJustified(kPlaylistRecordLength, ' '); }
inline QByteArray GroupRecord(const QByteArray& name) { return name.leftJustified(kThemeRecordLength, ' '); }

class EditorTest {
public:
    EditorTest() {
        if (!clips_.isValid()) throw std::runtime_error("no clip directory");
    }

    // A directory of (empty) clip files beside the module directory.
    QString ClipDir() const { return QDir(clips_.path()).absolutePath(); }
    QString MakeFile(const QString& relative, const QByteArray& bytes = "clip") const {
        const QString path = QDir(ClipDir()).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write clip file");
        return path;
    }

    PlaylistEditorModel& Open(EditorKind kind, const QString& start = {}) {
        model = std::make_unique<PlaylistEditorModel>(kind, settings, files, boxes, [this] { return audio; });
        model->SetPreviewDevice(&device);
        model->Open(start.isEmpty() ? ClipDir() : start);
        return *model;
    }

    int IndexOfFile(const QString& name) const { return static_cast<int>(model->Files().indexOf(name)); }

    TempModuleDir dir;
    Settings settings{dir.Path()};
    PlaylistFiles files{dir.Path()};
    RecordingMessageBoxes boxes;
    FakeVideoDevice device;
    bool audio = true;
    std::unique_ptr<PlaylistEditorModel> model;

private:
    QTemporaryDir clips_{QDir::tempPath() + QStringLiteral("/clXXXXXX")};
};

}  // namespace cl::test
