// SPDX-License-Identifier: Apache-2.0
// run.json where the program can read RTSP.
#include "RunText.h"

#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using VeskarTest::refusalOf;
using VeskarTest::withSensor;

namespace Veskar::Live {
namespace {

/// @param members of the input, each behind a comma
std::string withRtsp(const std::string& members, const std::string& format = "onvif-xml") {
    return withSensor(R"({"kind":"camera","format":")" + format + R"(","input":{"type":"rtsp")" +
                      members + "}}");
}

RtspPlace placeOf(const std::string& members) {
    return std::get<RtspPlace>(RunConfiguration::parse(withRtsp(members)).sensors[0].input);
}

TEST(RtspConfiguration, NamesAServer) {
    RtspPlace place = placeOf(R"(,"url":"rtsp://camera:8554/a?b=1")");
    EXPECT_EQ(place.url, "rtsp://camera:8554/a?b=1");
    EXPECT_EQ(place.credentials, "");
    EXPECT_EQ(place.transport, RtspTransport::Tcp);
    place =
        placeOf(R"(,"url":"rtsp://camera/","credentials":"/etc/veskar/camera","transport":"udp")");
    EXPECT_EQ(place.credentials, "/etc/veskar/camera");
    EXPECT_EQ(place.transport, RtspTransport::Udp);
}

TEST(RtspConfiguration, NamesTheKeyOfEveryFault) {
    for (const auto& [text, fault] : std::vector<std::pair<std::string, std::string>>{
             {withRtsp(""), "sensors[0].input.url: missing"},
             {withRtsp(R"(,"url":"http://camera/")"),
              "sensors[0].input.url: expected rtsp://HOST[:PORT]/PATH"},
             {withRtsp(R"(,"url":"rtsp://camera/","transport":"tls")"),
              "sensors[0].input.transport: \"tls\" is not tcp or udp"},
             {withRtsp(R"(,"url":"rtsp://camera/","password":"x")"),
              "sensors[0].input.password: unknown key"},
             {withRtsp(R"(,"url":"rtsp://camera/")", "json-lines"),
              "sensors[0].format: what comes over RTSP is onvif-xml"}}) {
        EXPECT_THAT(refusalOf(text), StartsWith(fault)) << text;
    }
    const std::string refusal = refusalOf(withRtsp(R"(,"url":"rtsp://admin:secret@camera/")"));
    EXPECT_THAT(refusal, StartsWith("sensors[0].input.url: names a user; user and password stand"));
    EXPECT_THAT(refusal, Not(HasSubstr("secret")));
}

}  // namespace
}  // namespace Veskar::Live
