// The name rules of the video groups dialog, in their order, and Remove Group.

#include <gtest/gtest.h>

#include "playlists/playlist_files.h"
#include "setup/editor_groups.h"
#include "support/recording_message_boxes.h"
#include "support/temp_module_dir.h"

namespace cl::test {
namespace {

// Compared whole, including the two spaces between the sentences.
const QString kInvalid = QStringLiteral("The group name contains an invalid character.  Use letters and numbers only.");

class GroupsDialog : public testing::Test {
protected:
    TempModuleDir dir;
    PlaylistFiles files{dir.Path()};
    RecordingMessageBoxes boxes;
    // Declared last because members are built in order: the model is given files and boxes, and
    // files needs the path of dir.
    GroupsDialogModel model{files, boxes};
};

// One attempt to add a group, with the return value, beeps, message and remaining text it should
// produce.
struct NameCase {
    const char* typed;
    bool added;
    const char* stored;      // the entry added, when added
    int beeps;
    // "invalid" and "reserved" are short keys that the loop turns into the full checks; other
    // strings are the exact message.
    const char* message;     // nullptr: none
    const char* textAfter;   // what the text box holds afterwards
};

// The rows share one model, so their order matters: WATER is a duplicate only because Water was
// stored before it. Trailing spaces are dropped and leading ones are invalid, so "   " counts as
// empty and only beeps. A duplicate clears the text without a beep, while other refusals beep once
// and keep the text. Nine letters are cut to eight but not added.
TEST_F(GroupsDialog, NameRulesInTheirOrder) {
    const NameCase cases[] = {
        {"Water", true, "water", 0, nullptr, ""},
        {"WATER", false, nullptr, 0, "The group WATER already exists.", ""},
        {"water  ", false, nullptr, 0, "The group water already exists.", ""},
        {"my group", false, nullptr, 1, "invalid", "my group"},
        {"a{b", false, nullptr, 1, "invalid", "a{b"},
        {"café", false, nullptr, 1, "invalid", "café"},
        {" abc", false, nullptr, 1, "invalid", " abc"},
        {"abcdefgh", true, "abcdefgh", 0, nullptr, ""},
        {"abcdefghi", false, nullptr, 1, "Maximum of 8 characters allowed.", "abcdefgh"},
        {"   ", false, nullptr, 1, nullptr, "   "},
        {"", false, nullptr, 1, nullptr, ""},
        {"abc  ", true, "abc", 0, nullptr, ""},
        {"Beach2", true, "beach2", 0, nullptr, ""},
        {"clthemes", false, nullptr, 1, "reserved", "clthemes"},
        {"VidBack", false, nullptr, 1, "reserved", "VidBack"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.shown.clear();
        boxes.beeps = 0;
        const QStringList before = model.List().Names();
        // UTF-8 keeps the é of café a single character. The model may change this string, which is
        // how the text box's later content is checked.
        QString text = QString::fromUtf8(c.typed);
        EXPECT_EQ(model.AddNewGroup(text), c.added);
        EXPECT_EQ(text, QString::fromUtf8(c.textAfter));
        EXPECT_EQ(boxes.beeps, c.beeps);
        if (c.added) {
            EXPECT_TRUE(model.List().Names().contains(QString::fromLatin1(c.stored)));
            EXPECT_EQ(model.List().Count(), before.size() + 1);
        } else {
            EXPECT_EQ(model.List().Names(), before);
        }
        // Rows without a message stop here, before boxes.shown[0] is read.
        if (c.message == nullptr) {
            EXPECT_TRUE(boxes.shown.isEmpty());
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1);
        const ShownMessage& shown = boxes.shown[0];
        EXPECT_EQ(shown.icon, MessageIcon::Stop);
        EXPECT_EQ(shown.buttons, MessageButtons::Ok);
        EXPECT_EQ(shown.title, QStringLiteral("Cinelume"));
        const QString expected = QString::fromLatin1(c.message);
        if (expected == QLatin1String("invalid"))
            EXPECT_EQ(shown.text, kInvalid);
        else if (expected == QLatin1String("reserved"))
            EXPECT_TRUE(shown.text.contains(QString::fromLatin1(c.typed)) && shown.text.contains("Choose another name"));
        else
            EXPECT_EQ(shown.text, expected);
    }
    // The four accepted names, in lower case and sorted, not in the order they were added.
    EXPECT_EQ(model.List().Names(), QStringList({"abc", "abcdefgh", "beach2", "water"}));
}

TEST_F(GroupsDialog, RemoveGroupAsksThenDeletesTheFileAndSelectsTheNext) {
    // Alpha gets no file on purpose; its removal at the end covers a group that exists only in the
    // list.
    for (const char* name : {"alpha", "beta", "gamma"}) model.List().Add(name);
    dir.WriteBytes("beta.dat", QByteArray(60, ' '));
    dir.WriteBytes("gamma.dat", QByteArray(60, ' '));
    model.List().Select(1);

    // The answer serves one box: the next RemoveGroup() sets none and goes through.
    boxes.SetNextAnswer(MessageAnswer::Cancel);
    model.RemoveGroup();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::None);
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Cinelume"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Are you sure you want to delete group 'beta' from your video group list?"));
    EXPECT_EQ(model.List().Names(), QStringList({"alpha", "beta", "gamma"}));
    EXPECT_TRUE(dir.Exists("beta.dat"));

    model.RemoveGroup();
    EXPECT_EQ(model.List().Names(), QStringList({"alpha", "gamma"}));
    EXPECT_FALSE(dir.Exists("beta.dat"));
    EXPECT_EQ(model.List().Selected(), 1);  // gamma moved into its place

    model.RemoveGroup();  // the last entry: nothing selected afterwards
    EXPECT_EQ(model.List().Names(), QStringList({"alpha"}));
    EXPECT_FALSE(dir.Exists("gamma.dat"));
    EXPECT_EQ(model.List().Selected(), -1);

    model.RemoveGroup();  // a group without a file goes too (alpha is not selected: beep)
    // The first beep of the test, so the three earlier calls made none. Alpha is still listed and
    // has to be selected before it can be removed.
    EXPECT_EQ(boxes.beeps, 1);
    model.List().Select(0);
    model.RemoveGroup();
    EXPECT_EQ(model.List().Count(), 0);
}

TEST(SortedNames, KeepAlphabeticalOrderWithoutRegardToCaseAndFollowTheSelection) {
    SortedNameList list;
    list.Add("water");
    list.Select(0);
    list.Add("Beach");
    list.Add("city");
    EXPECT_EQ(list.Names(), QStringList({"Beach", "city", "water"}));
    // Adding Beach and city moved water from index 0 to 2, and the selection moved with it.
    EXPECT_EQ(list.SelectedName(), QStringLiteral("water"));
    // Removing an entry above the selected one shifts water from index 2 to 1, so a selection kept
    // as a plain index would now point past the end.
    list.RemoveAt(0);
    EXPECT_EQ(list.SelectedName(), QStringLiteral("water"));
}

}  // namespace
}  // namespace cl::test
