// The rules of the password dialogs, without a display: frmPassword's enabling states and OK
// decision, and frmEnterPass's answer over a real "cl.ini".
#include <gtest/gtest.h>

#include "password/password_rules.h"
#include "store/password_verifier.h"
#include "store/settings.h"
#include "support/temp_module_dir.h"

namespace cl {
namespace {

using test::TempModuleDir;

TEST(UpperCasePasswordText, ChangesOnlyTheLettersAToZ) {
    EXPECT_EQ(UpperCasePasswordText(QStringLiteral("abc xyz-09")), QStringLiteral("ABC XYZ-09"));
    EXPECT_EQ(UpperCasePasswordText(QStringLiteral("MiXeD")), QStringLiteral("MIXED"));
    // Like the verifier: letters outside a to z keep their case.
    EXPECT_EQ(UpperCasePasswordText(QString::fromUtf8("\xc3\xa9t\xc3\xa9")),
              QString::fromUtf8("\xc3\xa9T\xc3\xa9"));
    // A null QString compares equal to an empty one, so either result passes.
    EXPECT_EQ(UpperCasePasswordText(QString()), QString());
}

// Builds an expected state in the order label, field for old, new and retype. All six are bool, so
// a swapped pair would still compile; keep this order equal to that of the struct.
ChangePasswordEnables Enables(bool lblOld, bool txtOld, bool lblNew, bool txtNew, bool lblRetype,
                              bool txtRetype) {
    return {lblOld, txtOld, lblNew, txtNew, lblRetype, txtRetype};
}

TEST(ChangePasswordRules, OpeningStateFollowsTheStoredValue) {
    EXPECT_EQ(ChangePasswordRules("").Enables(), Enables(false, false, true, true, true, true));
    EXPECT_FALSE(ChangePasswordRules("").PasswordSet());
    EXPECT_EQ(ChangePasswordRules("old").Enables(), Enables(true, true, false, false, false, false));
    // Any stored value that is not empty counts as a password, whether it is the old clear form or
    // a verifier.
    EXPECT_TRUE(ChangePasswordRules(MakePasswordVerifier("x")).PasswordSet());
}

TEST(ChangePasswordRules, TypingIntoTheOldFieldMovesAllFourNewControls) {
    ChangePasswordRules rules("old");
    // One character is enough to switch on all four new controls, and emptying the field switches
    // them off again. The old label and field stay on throughout.
    rules.OldTextChanged("o");
    EXPECT_EQ(rules.Enables(), Enables(true, true, true, true, true, true));
    rules.OldTextChanged("");
    EXPECT_EQ(rules.Enables(), Enables(true, true, false, false, false, false));
}

TEST(ChangePasswordRules, LeavingTheOldFieldMovesTheFieldsButNotTheirLabels) {
    ChangePasswordRules rules("old");
    rules.OldTextChanged("x");
    // A wrong old password is the way to a state in which labels and fields differ: both new
    // labels off, both new fields on. Only from there can the next steps show which of them
    // OldFieldLeft() moves.
    ASSERT_EQ(rules.Ok("x", "", "").step, ChangePasswordStep::WrongOldPassword);
    EXPECT_EQ(rules.Enables(), Enables(true, true, false, true, false, true));
    // If leaving the field moved the labels as well, this text, which is not empty, would switch
    // them on, as OldTextChanged("x") did.
    rules.OldFieldLeft("x");
    EXPECT_EQ(rules.Enables(), Enables(true, true, false, true, false, true));
    rules.OldFieldLeft("");
    EXPECT_EQ(rules.Enables(), Enables(true, true, false, false, false, false));
}

TEST(ChangePasswordRules, WrongOldPasswordGreysOnlyTheNewLabels) {
    ChangePasswordRules rules(MakePasswordVerifier("right"));
    rules.OldTextChanged("wrong");
    // The new entries agree, so the outcome can only come from the old password.
    const ChangePasswordOutcome outcome = rules.Ok("wrong", "new", "new");
    EXPECT_EQ(outcome.step, ChangePasswordStep::WrongOldPassword);
    EXPECT_TRUE(outcome.value.isEmpty());
    EXPECT_EQ(rules.Enables(), Enables(true, true, false, true, false, true));
}

TEST(ChangePasswordRules, OkOutcomes) {
    struct Case {
        const char* name;
        QByteArray stored;
        QString oldText, newText, retype;
        ChangePasswordStep step;
        // Rows with another step leave this null, since the loop does not look at it for them.
        QString storedPassword;  // for Store: what the new value must accept ("" = removed)
    };
    const QByteArray verifier = MakePasswordVerifier("Right");
    // An empty verifier would mean that no password is set and would turn the verifier rows into
    // different cases, so the test stops here.
    ASSERT_FALSE(verifier.isEmpty());
    // Case is ignored for a to z only. "Secret" and "sECRET" are therefore equal, while the last
    // row's two accented letters, the small and the capital form of one letter, are different.
    // Blanks count: "right " does not match "Right".
    const Case cases[] = {
        {"no password, equal entries", "", "", "secret", "secret", ChangePasswordStep::Store, "SECRET"},
        {"no password, differ in case only", "", "", "Secret", "sECRET", ChangePasswordStep::Store, "secret"},
        {"no password, different", "", "", "secret", "secreT1", ChangePasswordStep::NewPasswordsDiffer, {}},
        {"no password, retype empty", "", "", "secret", "", ChangePasswordStep::NewPasswordsDiffer, {}},
        {"no password, both empty", "", "", "", "", ChangePasswordStep::Store, ""},
        {"verifier, right old in other case", verifier, "rIGHT", "new", "NEW", ChangePasswordStep::Store, "new"},
        {"verifier, old with trailing blank", verifier, "right ", "new", "new", ChangePasswordStep::WrongOldPassword, {}},
        {"verifier, old empty", verifier, "", "new", "new", ChangePasswordStep::WrongOldPassword, {}},
        {"verifier, right old, both new empty", verifier, "RIGHT", "", "", ChangePasswordStep::Store, ""},
        {"clear form, right old", "Old", "oLD", "x", "X", ChangePasswordStep::Store, "x"},
        {"clear form, wrong old beats a mismatch", "Old", "old2", "a", "b", ChangePasswordStep::WrongOldPassword, {}},
        {"accented letters keep their case", "", "", QString::fromUtf8("\xc3\xa9"),
         QString::fromUtf8("\xc3\x89"), ChangePasswordStep::NewPasswordsDiffer, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets fresh rules, because Ok() can change the enabled states kept in the
        // object.
        ChangePasswordRules rules(c.stored);
        const ChangePasswordOutcome outcome = rules.Ok(c.oldText, c.newText, c.retype);
        EXPECT_EQ(outcome.step, c.step);
        if (c.step != ChangePasswordStep::Store) continue;
        // Storing an empty value is how a password is removed, so there is no verifier to check.
        if (c.storedPassword.isEmpty()) {
            EXPECT_TRUE(outcome.value.isEmpty());
        } else {
            EXPECT_TRUE(outcome.value.startsWith("pbkdf2-sha256$")) << outcome.value.constData();
            EXPECT_TRUE(CheckPassword(c.storedPassword, outcome.value));
            EXPECT_FALSE(outcome.value.contains(c.newText.toUpper().toLatin1()));
        }
    }
}

// The [PROTECT] section stands for the rest of the file, which must survive a rewrite of the
// password. dir is declared before settings because settings is built from its path.
class AnswerEnteredPasswordTest : public ::testing::Test {
protected:
    void StorePword(const QByteArray& value) {
        dir.WriteBytes("cl.ini", "[PROTECT]\nPW=1\n[PASSWORD]\nPword=" + value + "\n");
    }
    TempModuleDir dir;
    Settings settings{dir.Path()};
};

TEST_F(AnswerEnteredPasswordTest, ClearFormMatchInOtherCaseIsReplacedByAVerifier) {
    StorePword("Secret");
    // The stored value is passed in as well as being in the file, so the two must agree. "sECRET"
    // matches "Secret" without regard to case, and since that value is in clear form, the correct
    // answer also replaces it in the file.
    EXPECT_EQ(AnswerEnteredPassword("sECRET", "Secret", settings), PasswordResult::Correct);
    const QByteArray stored = settings.ReadPasswordSetting();
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$")) << stored.constData();
    EXPECT_TRUE(CheckPassword("secret", stored));
    // Upper-casing the file first finds the clear password in any mix of case.
    EXPECT_FALSE(dir.ReadBytes("cl.ini").toUpper().contains("SECRET"));
    EXPECT_TRUE(dir.ReadBytes("cl.ini").contains("[PROTECT]\nPW=1\n"));
}

TEST_F(AnswerEnteredPasswordTest, WrongAnswersLeaveTheFileAlone) {
    // Made once and used for three rows, so they differ only in what is typed.
    const QByteArray verifier = MakePasswordVerifier("secret");
    struct Case {
        const char* name;
        QByteArray stored;
        QString typed;
    } const cases[] = {
        {"clear form, trailing blank", "Secret", "secret "},
        {"clear form, leading blank", "Secret", " secret"},
        {"clear form, prefix", "Secret", "secre"},
        {"verifier, trailing blank", verifier, "SECRET "},
        {"verifier, other text", verifier, "secrets"},
        {"verifier, empty", verifier, ""},
        {"no password, something typed", "", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the row's own value into the file before the snapshot is taken, so a difference
        // afterwards can only come from the answer. Blanks are not trimmed, a prefix such as
        // "secre" is not enough, and an empty stored value accepts only an empty answer.
        StorePword(c.stored);
        const QByteArray before = dir.ReadBytes("cl.ini");
        EXPECT_EQ(AnswerEnteredPassword(c.typed, c.stored, settings), PasswordResult::Wrong);
        EXPECT_EQ(dir.ReadBytes("cl.ini"), before);
    }
}

TEST_F(AnswerEnteredPasswordTest, VerifierMatchAndEmptyPasswordWriteNothing) {
    const QByteArray verifier = MakePasswordVerifier("secret");
    StorePword(verifier);
    const QByteArray before = dir.ReadBytes("cl.ini");
    EXPECT_EQ(AnswerEnteredPassword("SeCrEt", verifier, settings), PasswordResult::Correct);
    // Here the stored value passed in is empty while the file still holds the verifier. Writing
    // anything for this answer would show as a change in the comparison below.
    EXPECT_EQ(AnswerEnteredPassword("", "", settings), PasswordResult::Correct);
    EXPECT_EQ(dir.ReadBytes("cl.ini"), before);
}

}  // namespace
}  // namespace cl
