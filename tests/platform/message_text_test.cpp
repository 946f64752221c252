/*
 * Runs a table of texts through NormalizeMessageLineBreaks, expecting one \n for each mixed CR/LF
 * pair or lone character.
 */
#include "platform/qt_message_boxes.h"

#include <gtest/gtest.h>

namespace cl {
namespace {

TEST(MessageLineBreaks, EachPairOrLoneCharacterIsOneBreak) {
    // Pairs match from the left: in "x\r\n\rz" the \r\n is one break and the leftover \r a second.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"no break", "no break"},
        {"a\r\nb", "a\nb"},
        {"a\n\rb", "a\nb"},
        {"a\rb", "a\nb"},
        {"a\nb", "a\nb"},
        {"x\n\r\n\ry", "x\n\ny"},
        {"x\r\n\r\ny", "x\n\ny"},
        {"x\r\n\ny", "x\n\ny"},
        {"x\r\ry", "x\n\ny"},
        {"x\n\ny", "x\n\ny"},
        {"x\r\n\rz", "x\n\nz"},
        {"\r\nstart and end\n\r", "\nstart and end\n"},
        {"", ""},
    };
    // On failure the input prints percent-encoded, so \r\n reads as %0D%0A.
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeMessageLineBreaks(QString::fromLatin1(c.text)), QString::fromLatin1(c.shown))
            << QByteArray(c.text).toPercentEncoding().constData();
}

}  // namespace
}  // namespace cl
