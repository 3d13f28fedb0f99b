// Deliberately the plain RapidJSON header: the build's shared settings must
// reach code that does not include the engine's own JSON header.
#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(rapidjsonSettings, PlainIncludeStillThrowsOnAFailedLibraryCheck)
{
    rapidjson::Document d;
    d.Parse("{\"a\":\"text\"}");
    ASSERT_FALSE(d.HasParseError());
    testing::internal::CaptureStdout();
    EXPECT_THROW((void)d["a"].GetInt(), std::runtime_error);
    EXPECT_THROW((void)d["missing"], std::runtime_error);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("ERROR! JSON check failed"), std::string::npos);
    std::string key = "a";
    EXPECT_TRUE(d.HasMember(key)) << "std::string overloads are on";
}
