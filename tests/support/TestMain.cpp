// The main of every test executable. Each process gets its own app home in a fresh temporary
// directory, so tests never see the user's recordings or each other's files.
#include "platform/media/MediaLog.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("VOICEREC_RESOURCES"))
        setenv("VOICEREC_RESOURCES", VOICEREC_SOURCE_DIR "/resources", 1);
    std::string home = std::filesystem::temp_directory_path() / "voicerec-test-XXXXXX";
    if (!mkdtemp(home.data()))
        return 1;
    setenv("VOICEREC_HOME", home.c_str(), 1);
    MediaLog::quietUnlessAsked();

    QApplication app(argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
