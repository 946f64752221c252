#pragma once
// Which clip each monitor of a run plays, after the sequencer has chosen the run's playlist.
//
// Monitor 0 is the primary; the others follow in the order the caller keeps them. The plan
// hands out clips in "sequences": one sequence is one clip at a time, decoded once, and shown
// on the monitors that follow it. Every sequence advances by the sequencer's own rule
// (ClipOrder), so random and list order mean on each monitor what they mean on the primary.
//
// - PrimaryOnly: one sequence, on monitor 0; the other monitors stay black.
// - EachOwnClips: one sequence per monitor. In random order each monitor draws its own order;
//   in list order monitor k starts at clip k (wrapping past the last clip) and goes on in list
//   order from there, so that neighbours do not show the same clip.
// - SameClipOnAll: one sequence that every monitor shows, so that they change clips together.
//
// No display and no device: the stages of a run ask it which clip comes next on their monitor.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

#include "player/sequencer.h"
#include "store/settings.h"

namespace cl {

class MonitorClipPlan {
public:
    // playlist: the run's chosen playlist as the sequencer holds it (blank-filled records, at
    // least one). A monitor count below 1 counts as 1: there is always a primary.
    MonitorClipPlan(MonitorsSetting setting, int monitorCount, QList<QByteArray> playlist, int randomFlag);

    int MonitorCount() const { return monitorCount_; }
    int SequenceCount() const { return static_cast<int>(orders_.size()); }
    // The sequence a monitor shows, or -1 for a monitor that stays black (or is no monitor).
    int SequenceOf(int monitor) const;
    // The monitors that show a sequence, in monitor order.
    QList<int> MonitorsOf(int sequence) const;

    // Sequence 0 is seeded with seed itself, exactly as a sequencer seeded with it; every other
    // sequence with a seed of its own derived from it.
    void Seed(std::uint64_t seed);
    void SeedFromClock() { Seed(ClockSeed()); }

    // Advances the sequence to its next clip and returns its index in the playlist (what
    // Sequencer::ChooseNextClip does for the primary). A sequence out of range gives -1.
    int ChooseNextClip(int sequence);
    int ClipPosition(int sequence) const;  // -1 before its first clip
    QString CurrentClip(int sequence) const;  // trailing blanks removed, as a path
    int LastIndex() const { return static_cast<int>(playlist_.size()) - 1; }

private:
    MonitorsSetting setting_;
    int monitorCount_;
    QList<QByteArray> playlist_;
    QList<ClipOrder> orders_;
    QList<int> current_;  // each sequence's clip, -1 before its first
};

}  // namespace cl
