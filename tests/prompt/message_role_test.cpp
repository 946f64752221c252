// The held stop message: the program's own texts for the value the locker gives, and nothing
// for any other value; then the real program showing one and refusing the rest.
#include <gtest/gtest.h>

#include <QProcessEnvironment>

#include "locker/protocol.h"
#include "player/sequencer.h"
#include "prompt/message_role.h"
#include "store/display.h"
#include "support/child_process.h"
#include "support/recording_message_boxes.h"

namespace cl {
namespace {

QByteArray Value(int number, const std::string& group, const std::string& clip) {
    return QByteArray::fromStdString(protocol::FormatMessage({number, group, clip}));
}

TEST(HeldMessage, EachNumberShowsThePlayersOwnTextWithTheNamesGiven) {
    const std::string group = "waves";
    const std::string clip = "/media/clips/Surf Übung.avi";
    const QString g = QString::fromStdString(group);
    const QString c = QString::fromStdString(clip);
    const struct {
        QByteArray value;
        QString text;
    } cases[] = {
        {Value(1, {}, {}), MessageM1()},
        {Value(2, group, {}), MessageM2()},
        {Value(3, group, {}), MessageM3(g)},
        {Value(4, group, clip), MessageM4(g, c)},
        {Value(5, {}, clip), MessageM5(c)},
        {"M5 - 2f612e617669", MessageM5(QStringLiteral("/a.avi"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        test::RecordingMessageBoxes boxes;
        EXPECT_EQ(RunMessageRole(c.value, boxes), 0);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Stop);
        EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(boxes.shown[0].title, kPlayerTitle);
        EXPECT_EQ(boxes.shown[0].text, c.text);
    }
}

// A child's own words never reach a box: only a number and names are taken.
TEST(HeldMessage, AnyOtherValueShowsNothing) {
    const QByteArray values[] = {
        "",
        "Your session has expired. Type your password to go on.",
        "Cinelume%20Screen%20Saver Your%20session%20has%20expired",
        "M0 - -", "M6 - -", "M10 - -", "M-1 - -", "M+1 - -", "m1 - -", "M1", "M1 -", "M1 - - -",
        "M1 zz -", "M1 - 123", "M1  - -", "M1 - -\n", " M1 - -", "held M1 -",
    };
    for (const QByteArray& value : values) {
        SCOPED_TRACE(value.toStdString());
        test::RecordingMessageBoxes boxes;
        EXPECT_EQ(RunMessageRole(value, boxes), 1);
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
}

}  // namespace
}  // namespace cl
