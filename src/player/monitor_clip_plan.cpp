/*
 * Keeps one ClipOrder per sequence and the playlist index each has reached. The setting fixes the
 * number of sequences at construction; SequenceOf maps monitors to them, and MonitorsOf inverts
 * that by asking it about each monitor. ChooseNextClip moves one sequence on and records the
 * index, which CurrentClip later turns into a path.
 */
#include "player/monitor_clip_plan.h"

#include <algorithm>
#include <utility>

#include "playlists/playlist_files.h"

namespace cl {

MonitorClipPlan::MonitorClipPlan(MonitorsSetting setting, int monitorCount, QList<QByteArray> playlist,
                                 int randomFlag)
    : setting_(setting), monitorCount_(std::max(monitorCount, 1)), playlist_(std::move(playlist)) {
    const int clipCount = static_cast<int>(playlist_.size());
    const int sequences = setting_ == MonitorsSetting::EachOwnClips ? monitorCount_ : 1;
    orders_.resize(sequences);
    current_.fill(-1, sequences);
    for (int k = 0; k < sequences; ++k) {
        // An empty playlist would make the modulo divide by zero, hence the test. With
        // EachOwnClips, five monitors and three clips give starts 0, 1, 2, 0, 1.
        orders_[k].Reset(clipCount, clipCount > 0 ? k % clipCount : 0);
        orders_[k].SetRandom(randomFlag);
    }
}

int MonitorClipPlan::SequenceOf(int monitor) const {
    if (monitor < 0 || monitor >= monitorCount_) return -1;
    switch (setting_) {
    case MonitorsSetting::PrimaryOnly: return monitor == 0 ? 0 : -1;
    case MonitorsSetting::EachOwnClips: return monitor;
    case MonitorsSetting::SameClipOnAll: return 0;
    }
    return -1;
}

QList<int> MonitorClipPlan::MonitorsOf(int sequence) const {
    QList<int> monitors;
    // Black monitors map to -1, so asking for sequence -1 would list them without the second test.
    for (int monitor = 0; monitor < monitorCount_; ++monitor)
        if (SequenceOf(monitor) == sequence && sequence >= 0) monitors << monitor;
    return monitors;
}

void MonitorClipPlan::Seed(std::uint64_t seed) {
    // Distinct, fixed seeds per sequence: the golden-ratio step keeps them far apart.
    constexpr std::uint64_t kStep = 0x9E3779B97F4A7C15ULL;
    for (qsizetype k = 0; k < orders_.size(); ++k) orders_[k].Seed(seed + static_cast<std::uint64_t>(k) * kStep);
}

int MonitorClipPlan::ChooseNextClip(int sequence) {
    if (sequence < 0 || sequence >= SequenceCount()) return -1;
    return current_[sequence] = orders_[sequence].ChooseNext();
}

// A sequence out of range gives -1 too, and so an empty path in CurrentClip.
int MonitorClipPlan::ClipPosition(int sequence) const { return current_.value(sequence, -1); }

QString MonitorClipPlan::CurrentClip(int sequence) const {
    const int position = ClipPosition(sequence);
    if (position < 0) return {};
    return RecordPath(TrimRecord(playlist_.value(position)));
}

}  // namespace cl
