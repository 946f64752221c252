#pragma once
// Whether the display sleeps: the X server's DPMS state (standby, suspend or off), asked every
// poll. A server without DPMS, or with DPMS turned off, has a display that is always on.

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace cl {

// One question to the X server: true while DPMS has the display in standby, suspend or off;
// nullopt when the server has no DPMS extension.
std::optional<bool> QueryDisplayAsleep();

class DisplayPowerWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollInterval = 500;  // as the player's playback poll

    explicit DisplayPowerWatcher(QObject* parent = nullptr);

    bool Asleep() const { return asleep_; }
    // Where the state comes from (QueryDisplayAsleep by default); asked at once and then
    // every poll. A source that answers nullopt is not asked again.
    void SetSource(std::function<std::optional<bool>()> source);

signals:
    void AsleepChanged(bool asleep);

private:
    void Poll();

    std::function<std::optional<bool>()> source_;
    QTimer timer_;
    bool asleep_ = false;
};

}  // namespace cl
