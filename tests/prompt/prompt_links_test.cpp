// What cinelume-prompt is made of: Qt Widgets and OpenSSL, and nothing of the player's device,
// so that a key brings up the dialog without loading a video library.
#include <gtest/gtest.h>

#include "support/child_process.h"

namespace cl {
namespace {

TEST(PromptProgramLinks, QtWidgetsAndLibcryptoButNoVideoLibrary) {
    const test::ToolRun ldd = test::RunTool(QStringLiteral("ldd"), {QStringLiteral(CL_PROMPT_BINARY)});
    ASSERT_EQ(ldd.exitCode, 0) << ldd.errors.toStdString();
    const QByteArray libraries = ldd.output;
    EXPECT_TRUE(libraries.contains("libQt6Widgets.so")) << libraries.toStdString();
    EXPECT_TRUE(libraries.contains("libcrypto.so")) << libraries.toStdString();
    for (const char* video : {"libmpv.so", "libavcodec.so", "libavformat.so", "libavutil.so", "libswscale.so"})
        EXPECT_FALSE(libraries.contains(video)) << video << " is linked:\n" << libraries.toStdString();
}

}  // namespace
}  // namespace cl
