#pragma once
// The playback sequencer: chooses the playlist at start-up (group playlist, or the backup
// playlist when the group's first clip cannot be opened) and hands out the next clip.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <random>

namespace cl {

class PlaylistFiles;
class VideoDevice;

// The fatal messages of the player, shown with the stop icon under "Cinelume Screen Saver".
QString MessageM1();
QString MessageM2();
QString MessageM3(const QString& group);
QString MessageM4(const QString& group, const QString& clip);
QString MessageM5(const QString& clip);

class Sequencer {
public:
    enum class Choice { Ok, M1, M2, M3 };

    Sequencer(PlaylistFiles& playlists, VideoDevice& device);

    // Steps 1 to 7 of choosing the playlist for the given group name. On Ok the playlist is
    // loaded, FirstClipStatus() tells which, and the clip position is -1.
    Choice ChoosePlaylist(const QString& groupName);

    void ProbeFirstClip();       // opens and closes entry 0; sets the first-clip status
    void ChooseNextClip();       // advances the clip position, sets the current clip
    QString FatalMessage(Choice choice) const;
    QString MissingClipMessage() const;  // M4 in a backup run, M5 otherwise

    void SetRandom(int randomFlag) { randomFlag_ = randomFlag; }
    void SeedFromClock();
    void Seed(std::uint64_t seed) { generator_.seed(seed); }

    const QString& GroupName() const { return groupName_; }
    const QString& PlaylistFileName() const { return playlistFileName_; }
    int FirstClipStatus() const { return firstClipStatus_; }
    int ClipPosition() const { return clipPosition_; }
    int LastIndex() const { return lastIndex_; }
    const QByteArray& CurrentClipRecord() const { return currentClip_; }
    QString CurrentClip() const;  // trailing blanks removed, as a path

private:
    PlaylistFiles& playlists_;
    VideoDevice& device_;
    QString groupName_;
    QString playlistFileName_;
    int firstClipStatus_ = 1;
    int clipPosition_ = -1;
    int lastIndex_ = -1;
    int randomFlag_ = 0;
    QByteArray currentClip_;
    std::mt19937_64 generator_;
};

}  // namespace cl
