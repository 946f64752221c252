/*
 * Polls a replaceable source on a timer and emits a signal only when the answer changes. SetSource
 * starts the polling, and Poll ends it when the source has no answer.
 */
#include "platform/display_power.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace cl {

std::optional<bool> QueryDisplayAsleep() {
    // Null when Qt does not run on X11, which ends in nullopt.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    int event = 0;
    int error = 0;
    if (display == nullptr || !DPMSQueryExtension(display, &event, &error) || !DPMSCapable(display))
        return std::nullopt;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(display, &level, &enabled)) return std::nullopt;
    return enabled && level != DPMSModeOn;
}

DisplayPowerWatcher::DisplayPowerWatcher(QObject* parent) : QObject(parent) {
    timer_.setInterval(kPollInterval);
    connect(&timer_, &QTimer::timeout, this, &DisplayPowerWatcher::Poll);
    // This first poll runs before anyone can connect to AsleepChanged, so an owner must read
    // Asleep() for the starting state.
    SetSource(&QueryDisplayAsleep);
}

void DisplayPowerWatcher::SetSource(std::function<std::optional<bool>()> source) {
    source_ = std::move(source);
    // Started before Poll, which may stop it again; the other order would leave it running after a
    // nullopt.
    timer_.start();
    Poll();
}

void DisplayPowerWatcher::Poll() {
    const std::optional<bool> asleep = source_ ? source_() : std::nullopt;
    if (!asleep) timer_.stop();
    // No answer counts as awake, so losing the source while asleep still emits a change.
    const bool now = asleep.value_or(false);
    if (now == asleep_) return;
    asleep_ = now;
    emit AsleepChanged(asleep_);
}

}  // namespace cl
