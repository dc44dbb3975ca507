/*
 * Checks that a PulseAudio connection opens and stays connected, and that the session offers only
 * the microphone as an input, never a sink's monitor source.
 */
#include "platform/audio/AudioSession.h"
#include "platform/audio/PulseConnection.h"

#include <gtest/gtest.h>

TEST(PulseSession, ConnectsToTheServer)
{
    std::string error;
    const auto connection = PulseConnection::open("test", &error);
    ASSERT_NE(connection, nullptr) << error;
    EXPECT_TRUE(connection->isConnected());
}

TEST(PulseSession, InputsAreMicrophonesNeverMonitors)
{
    std::vector<std::string> names;
    for (const auto &input : AudioSession::shared().availableInputs())
        names.push_back(input.name);
    EXPECT_EQ(names, std::vector<std::string>{"mic"});
}
