// SPDX-License-Identifier: Apache-2.0
#include "live/rtsp/RtspUrl.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using Veskar::Live::faultOfRtspUrl;

TEST(RtspUrl, NamesAServerAndAPath) {
    for (const std::string url :
         {"rtsp://camera", "rtsp://camera/", "rtsp://192.0.2.1:8554/onvif/profile1",
          "rtsp://[2001:db8::1]:554/stream?channel=1&subtype=0", "rtsp://camera.example/a@b"}) {
        EXPECT_EQ(faultOfRtspUrl(url), "") << url;
    }
    for (const std::string url :
         {"", "camera", "http://camera/", "rtsps://camera/", "rtsp:camera", "rtsp://",
          "rtsp:///stream", "rtsp://camera:0/", "rtsp://camera:70000/", "rtsp://camera:x/",
          "rtsp://a b/", "rtsp://camera/\nX: y", "rtsp://camera/\xc3\xa4", "rtsp://[::1/"}) {
        EXPECT_THAT(faultOfRtspUrl(url), HasSubstr("expected rtsp://HOST[:PORT]/PATH")) << url;
    }
}

TEST(RtspUrl, NamesNoUser) {
    for (const std::string url :
         {"rtsp://admin:secret@camera/", "rtsp://admin@camera", "rtsp://@camera/",
          "rtsp://admin:sec/ret@camera/", "rtsp://admin:sec%zret@camera/"}) {
        EXPECT_NE(faultOfRtspUrl(url), "") << url;
        EXPECT_THAT(faultOfRtspUrl(url), Not(HasSubstr("sec"))) << url;
    }
    const std::string refusal = faultOfRtspUrl("rtsp://admin:secret@camera/");
    EXPECT_THAT(refusal, StartsWith("names a user"));
}
