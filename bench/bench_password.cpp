// The password check: the time of one CheckPassword at the verifier's iteration count, and
// how late the player's 500 ms poll ticks when a check runs on the same thread, as it does
// when the enter-password dialog is answered in front of the playing saver.

#include <QCoreApplication>
#include <QTimer>

#include "bench_util.h"
#include "store/password_verifier.h"

using namespace cl::bench;

namespace {

constexpr int kRuns = 15;
constexpr int kPollInterval = 500;  // the player's Timer2
constexpr int kTicks = 12;

// The worst lateness of a 500 ms timer over kTicks ticks, with check() (when given) started
// 1 ms before each tick is due: the worst case, a check that holds up the very next tick.
double WorstTickDelay(const std::function<void()>& check) {
    QTimer poll;
    // A precise timer, so that the figure shows the checks and not the 5% a coarse timer
    // (the player's) may move its ticks by anyway.
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(kPollInterval);
    std::vector<double> ticks;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ticks.push_back(NowMs());
        if (int(ticks.size()) > kTicks) QCoreApplication::quit();
        if (check) QTimer::singleShot(kPollInterval - 1, Qt::PreciseTimer, check);
    });
    poll.start();
    QCoreApplication::exec();
    double worst = 0;
    for (size_t i = 1; i < ticks.size(); ++i) worst = std::max(worst, ticks[i] - ticks[i - 1] - kPollInterval);
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray stored = cl::MakePasswordVerifier(QStringLiteral("Secret12"));
    if (stored.isEmpty()) {
        std::printf("error no verifier\n");
        return 1;
    }
    bool ok = true;
    const double right = MedianMs(kRuns, [&] { ok = ok && cl::CheckPassword(QStringLiteral("SECRET12"), stored); });
    const double wrong = MedianMs(kRuns, [&] { ok = ok && !cl::CheckPassword(QStringLiteral("wrong"), stored); });
    if (!ok) std::printf("error the check gave a wrong answer\n");
    const std::string iterations = std::to_string(cl::kVerifierIterations);
    Row("CheckPassword, " + iterations + " iterations, right password", Format(right, 2) + " ms");
    Row("CheckPassword, " + iterations + " iterations, wrong password", Format(wrong, 2) + " ms");

    const double idle = WorstTickDelay({});
    const double checking = WorstTickDelay([&] { cl::CheckPassword(QStringLiteral("wrong"), stored); });
    Row("500 ms poll: worst tick delay, idle", Format(idle, 1) + " ms");
    Row("500 ms poll: worst tick delay, a check just before each tick", Format(checking, 1) + " ms", {}, {},
        "<= one check + 25 ms", Verdict(checking <= wrong + 25 + idle));
    return 0;
}
