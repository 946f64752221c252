#pragma once
// The playback sequencer: chooses the playlist at start-up (group playlist, or the backup
// playlist when the group's first clip cannot be opened) and hands out the next clip.
//
// The chosen playlist is read into the sequencer once, at start-up; the run's list never
// changes afterwards, whatever is written to the files meanwhile. An unreadable playlist file
// holds no clip (the message that no videos are selected, or, for the backup playlist, that
// the group's first video is missing and the backup playlist is empty).

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <random>

#include "platform/message_boxes.h"

namespace cl {

class PlaylistFiles;
class VideoDevice;

// The fatal messages of the player, shown with the stop icon under "Cinelume Screen Saver".
QString MessageM1();                                           // no group playlist
QString MessageM2();                                           // the group playlist is empty
QString MessageM3(const QString& group);                       // first clip missing, no backup
QString MessageM4(const QString& group, const QString& clip);  // a backup clip is missing too
QString MessageM5(const QString& clip);                        // a group clip is missing
// The wording of a stop message by its number; "" for a number outside 1 to 5.
QString StopMessageText(const StopMessage& message);

inline const QString kDeviceTypeAvi = QStringLiteral("AVIVideo");
inline const QString kDeviceTypeQuickTime = QStringLiteral("QTWVideo");

// The last three characters of a clip's file name.
QString ClipExtension(const QString& fileName);
// The device type the design names for a clip: "QTWVideo" for an extension of exactly "mov",
// "AVIVideo" for anything else. The device finds the format from the file itself; the type
// only tells which clips the display mode plays in a window.
QString DeviceTypeFor(const QString& fileName);
// Opens the clip; true when the open succeeded.
bool OpenClipOnDevice(VideoDevice& device, const QString& fileName);

// The order in which the clips of a playlist play: with the random flag 1, every clip is an
// independent uniform draw (repeats allowed); with any other flag, list order from a first
// clip on, back to entry 0 after the last. The sequencer hands out its clips by this rule, and
// so does every other monitor of a run.
class ClipOrder {
public:
    // A playlist of clipCount clips, before its first clip: the next one in list order is
    // firstClip (0 to clipCount - 1). Keeps the random flag and the generator.
    void Reset(int clipCount, int firstClip = 0);
    void SetRandom(int randomFlag) { randomFlag_ = randomFlag; }
    void Seed(std::uint64_t seed) { generator_.seed(seed); }

    // Advances the clip position and returns it.
    int ChooseNext();
    int Position() const { return clipPosition_; }  // -1 before the first clip from entry 0
    int LastIndex() const { return lastIndex_; }

private:
    int clipPosition_ = -1;
    int lastIndex_ = -1;
    int randomFlag_ = 0;
    std::mt19937_64 generator_;
};

// A seed from the system clock, taken once per run.
std::uint64_t ClockSeed();

class Sequencer {
public:
    // Ok, or the fatal message a choice ends in (MessageM1 to MessageM3 above).
    enum class Choice { Ok, NoGroupPlaylist, EmptyGroupPlaylist, NoBackupPlaylist };
    static constexpr int kGroupPlaylist = 1;
    static constexpr int kBackupPlaylist = 2;

    Sequencer(PlaylistFiles& playlists, VideoDevice& device);

    // Chooses the playlist for the given group name (trailing blanks already removed): checks
    // the group's file, loads it, probes its first clip and falls back on "vidback.dat".
    // On Ok the playlist is loaded, FirstClipStatus() tells which, and the clip position is
    // -1. A name that is not 1 to 8 ASCII letters and digits counts as no group, so
    // that no settings value can name a file outside the module directory.
    Choice ChoosePlaylist(const QString& groupName);

    void ProbeFirstClip();       // opens and closes entry 0; sets the first-clip status
    void ChooseNextClip();       // advances the clip position, sets the current clip
    // The next clip chosen is the one a run starts with.
    void Rewind() { order_.Reset(static_cast<int>(playlist_.size())); }
    QString FatalMessage(Choice choice) const { return StopMessageText(FatalStopMessage(choice)); }
    StopMessage FatalStopMessage(Choice choice) const;
    // The message for the current clip that cannot be opened: MessageM4 in a backup run,
    // MessageM5 otherwise.
    QString MissingClipMessage() const { return StopMessageText(MissingClipStopMessage()); }
    StopMessage MissingClipStopMessage() const;

    void SetRandom(int randomFlag) { order_.SetRandom(randomFlag); }
    void SeedFromClock() { order_.Seed(ClockSeed()); }
    void Seed(std::uint64_t seed) { order_.Seed(seed); }

    const QString& GroupName() const { return groupName_; }
    const QString& PlaylistFileName() const { return playlistFileName_; }
    const QList<QByteArray>& Playlist() const { return playlist_; }
    int FirstClipStatus() const { return firstClipStatus_; }
    int ClipPosition() const { return order_.Position(); }
    int LastIndex() const { return order_.LastIndex(); }
    const QByteArray& CurrentClipRecord() const { return currentClip_; }
    QString CurrentClip() const;  // trailing blanks removed, as a path

private:
    bool IsUsablePlaylistFile(const QString& fileName) const;  // exists, at least 3 bytes
    void Load(const QString& fileName);

    PlaylistFiles& playlists_;
    VideoDevice& device_;
    QString groupName_;
    QString playlistFileName_;
    QList<QByteArray> playlist_;
    int firstClipStatus_ = kGroupPlaylist;
    ClipOrder order_;
    QByteArray currentClip_;
};

}  // namespace cl
