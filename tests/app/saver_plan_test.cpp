// The plan cinelume-saver is given on its command line, and every command line it refuses.

#include <gtest/gtest.h>

#include "app/saver_plan.h"

namespace cl {
namespace {

// The accepted rows show that option pairs may come in either order and that a host window belongs
// to the hosted plan alone: hosted is refused without one, wayland is refused with one. Plan names
// are case-sensitive, so "Setup" fails where "setup" passes, and the module directory must be
// absolute.
TEST(SaverPlanTest, ThePlanAsGivenAndNothingElse) {
    const QString dir = QStringLiteral("/home/a/.config/cinelume");
    const struct {
        const char* name;
        QStringList arguments;
        std::optional<SaverKind> kind;  // nothing: refused
        // Accepted rows that leave this out also expect 0, so a plan without a host window must
        // report 0.
        quint32 hostWindow = 0;
    } cases[] = {
        {"setup", {"--plan", "setup", "--module-dir", dir}, SaverKind::Setup},
        {"video", {"--plan", "video", "--module-dir", dir}, SaverKind::Video},
        {"wayland", {"--plan", "wayland", "--module-dir", dir}, SaverKind::Wayland},
        {"hosted", {"--plan", "hosted", "--module-dir", dir, "--host-window", "0x400001"}, SaverKind::Hosted,
         0x400001},
        {"in another order", {"--module-dir", dir, "--host-window", "77", "--plan", "hosted"}, SaverKind::Hosted, 77},
        {"nothing", {}, std::nullopt},
        {"the seed's argument", {"/s"}, std::nullopt},
        {"no plan", {"--module-dir", dir}, std::nullopt},
        {"no module directory", {"--plan", "setup"}, std::nullopt},
        {"a relative module directory", {"--plan", "setup", "--module-dir", "cinelume"}, std::nullopt},
        {"an unknown plan", {"--plan", "Setup", "--module-dir", dir}, std::nullopt},
        {"a value missing", {"--plan", "setup", "--module-dir"}, std::nullopt},
        {"a word repeated", {"--plan", "setup", "--plan", "video", "--module-dir", dir}, std::nullopt},
        {"an unknown word", {"--plan", "setup", "--module-dir", dir, "--lock", "1"}, std::nullopt},
        {"hosted without a window", {"--plan", "hosted", "--module-dir", dir}, std::nullopt},
        {"a window outside a hosted plan", {"--plan", "wayland", "--module-dir", dir, "--host-window", "7"},
         std::nullopt},
        {"a window that is no id", {"--plan", "hosted", "--module-dir", dir, "--host-window", "zz"}, std::nullopt},
        {"the saver on X11 is the locker's", {"--plan", "x11", "--module-dir", dir}, std::nullopt},
        {"a descriptor is the locker's", {"--plan", "setup", "--module-dir", dir, "--hold-fd", "5"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SaverPlan> plan = SaverPlanFor(c.arguments);
        // This has to be an ASSERT: if a refused row were accepted, going on would dereference the
        // empty c.kind below. It ends the whole test, so later rows do not run after a mismatch.
        ASSERT_EQ(plan.has_value(), c.kind.has_value());
        // Both sides are empty here, so a refused row is finished.
        if (!plan) continue;
        EXPECT_EQ(plan->kind, *c.kind);
        EXPECT_EQ(plan->moduleDir, dir);
        // The number's prefix sets its base: "0x400001" is read as hexadecimal, while "77" must
        // give decimal 77.
        EXPECT_EQ(plan->hostWindow, c.hostWindow);
    }
}

}  // namespace
}  // namespace cl
