/*
 * Settles on one playlist for the run, then hands out its clips one by one. ChoosePlaylist has to
 * return Ok before ChooseNextClip is of use: it loads the records, tries the first one on the
 * device and sets the order to its start. Each ChooseNextClip then asks the order for an index and
 * keeps the raw record found there, which CurrentClip trims and turns into a path whenever it is
 * asked. The first-clip status left by the probe later decides which stop message a missing clip
 * gets.
 */
#include "player/sequencer.h"

#include <QFileInfo>
#include <chrono>

#include "platform/video_device.h"
#include "playlists/playlist_files.h"

namespace cl {

QString MessageM1() {
    return QStringLiteral("You must select videos for CINELUME via the Control Panel before running!");
}

QString MessageM2() {
    return QStringLiteral(
        "No videos are selected for your chosen playlist. Please setup CINELUME via the Control Panel!");
}

QString MessageM3(const QString& group) {
    return QStringLiteral("First video in the video group named '") + group +
           QStringLiteral("' is missing, and no videos are selected in your Backup Playlist. "
                          "Please select videos for CINELUME via the Control Panel!");
}

QString MessageM4(const QString& group, const QString& clip) {
    return QStringLiteral("First video in the video group named '") + group +
           QStringLiteral("' is not available. Switched to Backup Playlist, but the file ") + clip +
           QStringLiteral(" also is not available! Please review your selected videos in Setup!");
}

QString MessageM5(const QString& clip) {
    return QStringLiteral("The file ") + clip +
           QStringLiteral(" is not available from your selected video group! "
                          "Please delete this video from your playlist!");
}

QString ClipExtension(const QString& fileName) { return fileName.right(3); }

QString DeviceTypeFor(const QString& fileName) {
    return ClipExtension(fileName) == QLatin1String("mov") ? kDeviceTypeQuickTime : kDeviceTypeAvi;
}

bool OpenClipOnDevice(VideoDevice& device, const QString& fileName) { return device.Open(fileName) == 0; }

// The position is set one before firstClip because ChooseNext steps before it returns. Reset(3, 2)
// stores 1, so list order gives 2, then 0. In random mode firstClip has no effect.
void ClipOrder::Reset(int clipCount, int firstClip) {
    lastIndex_ = clipCount - 1;
    clipPosition_ = firstClip - 1;
}

int ClipOrder::ChooseNext() {
    if (randomFlag_ == 1) {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // The cast truncates, so the draw is scaled by the clip count, not the last index: with
        // lastIndex_ 3, a draw of 0.8 gives 3.2 and so clip 3.
        clipPosition_ = static_cast<int>(unit(generator_) * (lastIndex_ + 1));
    } else {
        ++clipPosition_;
    }
    // Besides wrapping list order, this catches a draw rounded up to 1.0, and gives 0 for an empty
    // playlist, where lastIndex_ is -1.
    if (clipPosition_ > lastIndex_) clipPosition_ = 0;
    return clipPosition_;
}

std::uint64_t ClockSeed() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

Sequencer::Sequencer(PlaylistFiles& playlists, VideoDevice& device) : playlists_(playlists), device_(device) {}

bool Sequencer::IsUsablePlaylistFile(const QString& fileName) const {
    const QFileInfo info(playlists_.PathOf(fileName));
    return info.isFile() && info.size() >= 3;
}

void Sequencer::Load(const QString& fileName) {
    playlistFileName_ = fileName;
    playlist_ = playlists_.ReadPlaylist(fileName).records;
}

Sequencer::Choice Sequencer::ChoosePlaylist(const QString& groupName) {
    groupName_ = groupName;
    playlistFileName_ = QLatin1Char('/') + GroupFileName(groupName);
    const bool isGroup = IsGroupNameText(groupName) && !IsReservedGroupName(groupName);
    // The name is tested first, so a rejected one never reaches the disk. A missing file and one
    // too short to use end in different messages.
    if (!isGroup || !QFileInfo(playlists_.PathOf(playlistFileName_)).isFile()) return Choice::NoGroupPlaylist;
    if (!IsUsablePlaylistFile(playlistFileName_)) return Choice::EmptyGroupPlaylist;
    Load(playlistFileName_);
    // A damaged file of a few bytes holds no whole record: nothing to probe or play.
    if (playlist_.isEmpty()) return Choice::EmptyGroupPlaylist;

    firstClipStatus_ = kGroupPlaylist;
    ProbeFirstClip();
    if (firstClipStatus_ == kBackupPlaylist) {
        const QString backup = QLatin1Char('/') + kBackupPlaylistFile;
        if (!IsUsablePlaylistFile(backup)) return Choice::NoBackupPlaylist;
        // Load replaces the file name but not groupName_, so messages 3 and 4 still name the
        // group. The backup's first clip is not probed; if it is missing, that shows when the
        // player opens it.
        Load(backup);
        if (playlist_.isEmpty()) return Choice::NoBackupPlaylist;
    }
    order_.Reset(static_cast<int>(playlist_.size()));
    return Choice::Ok;
}

void Sequencer::ProbeFirstClip() {
    const QString fileName = RecordPath(TrimRecord(playlist_.value(0)));
    firstClipStatus_ = OpenClipOnDevice(device_, fileName) ? kGroupPlaylist : kBackupPlaylist;
    // Closed after either outcome; the player opens the clip again to play it.
    device_.Close();
}

// value() yields an empty record for an index outside the list, so an empty playlist causes no
// out-of-range access.
void Sequencer::ChooseNextClip() { currentClip_ = playlist_.value(order_.ChooseNext()); }

QString StopMessageText(const StopMessage& message) {
    switch (message.number) {
    case 1: return MessageM1();
    case 2: return MessageM2();
    case 3: return MessageM3(message.group);
    case 4: return MessageM4(message.group, message.clip);
    case 5: return MessageM5(message.clip);
    default: return {};
    }
}

StopMessage Sequencer::FatalStopMessage(Choice choice) const {
    switch (choice) {
    case Choice::NoGroupPlaylist: return {1, {}, {}};
    case Choice::EmptyGroupPlaylist: return {2, {}, {}};
    case Choice::NoBackupPlaylist: return {3, groupName_, {}};
    case Choice::Ok: break;
    }
    return {};
}

StopMessage Sequencer::MissingClipStopMessage() const {
    if (firstClipStatus_ == kBackupPlaylist) return {4, groupName_, CurrentClip()};
    return {5, {}, CurrentClip()};
}

QString Sequencer::CurrentClip() const { return RecordPath(TrimRecord(currentClip_)); }

}  // namespace cl
