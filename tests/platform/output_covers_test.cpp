// The covers a Wayland run keeps as outputs come and go.

#include <gtest/gtest.h>

#include <QString>

#include "platform/output_covers.h"

namespace cl {
namespace {

// Outputs by name; the player window holds the primary one.
TEST(ChangeCoversTest, EveryOutputButThePrimaryOneHasACoverAsOutputsComeAndGo) {
    using Outputs = QList<QString>;
    // covered holds the covers in place before the call, while add and drop are the expected
    // differences. With outputs A and B, primary B and covered B, A is added because it lost the
    // player window, and B is dropped because the player window now fills it.
    const struct {
        const char* name;
        Outputs outputs;
        QString primary;
        Outputs covered;
        Outputs add;
        Outputs drop;
    } cases[] = {
        {"one output needs none", {"A"}, "A", {}, {}, {}},
        {"the others at the start", {"A", "B", "C"}, "A", {}, {"B", "C"}, {}},
        {"an output added", {"A", "B", "C"}, "A", {"B"}, {"C"}, {}},
        {"an output removed", {"A", "C"}, "A", {"B", "C"}, {}, {"B"}},
        {"all but the primary removed", {"A"}, "A", {"B", "C"}, {}, {"B", "C"}},
        {"the primary removed: the next is the player's", {"B", "C"}, "B", {"B", "C"}, {}, {"B"}},
        {"a new primary: the old one is covered", {"A", "B"}, "B", {"B"}, {"A"}, {"B"}},
        {"nothing changed", {"A", "B"}, "A", {"B"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CoverChanges<QString> changes = ChangeCovers(c.outputs, c.primary, c.covered);
        // QList compares element by element, so order counts too: additions follow the order of
        // outputs and drops the order of covered.
        EXPECT_EQ(changes.add, c.add);
        EXPECT_EQ(changes.drop, c.drop);
    }
}

}  // namespace
}  // namespace cl
