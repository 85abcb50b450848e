// SPDX-License-Identifier: Apache-2.0
// run.json where the program has the live view.
#include "RunText.h"
#include "live/picture/Snapshot.h"

#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::StartsWith;
using VeskarTest::refusalOf;

namespace Veskar::Live {
namespace {

const std::string radarLines = R"({"kind":"radar","format":"json-lines","input":{"type":"stdin"}})";

std::string withView(const std::string& view) {
    return VeskarTest::document(R"(,"sensors":[)" + radarLines + R"(],"view":)" + view);
}

std::string refusalOfShowing(const std::string& address, const std::string& text) {
    RunConfiguration run = RunConfiguration::parse(text);
    try {
        run.showAt(address);
    } catch (const Host::InputError& error) {
        return error.what();
    }
    return "";
}

TEST(ViewConfiguration, ServesThisMachineUnlessToldOtherwise) {
    EXPECT_FALSE(RunConfiguration::parse(VeskarTest::withSensor(radarLines)).view);
    const ViewSettings usual = *RunConfiguration::parse(withView("{}")).view;
    EXPECT_EQ(usual.place.host, "127.0.0.1");
    EXPECT_EQ(usual.place.port, 8650);
    EXPECT_TRUE(usual.isLocal());
    EXPECT_EQ(usual.token, "");
    const ViewSettings view =
        *RunConfiguration::parse(
             withView(R"({"address":"eth0:80","token":"/etc/veskar/view","names":["Gate.local"]})"))
             .view;
    EXPECT_EQ(view.place.host, "eth0");
    EXPECT_EQ(view.place.port, 80);
    EXPECT_FALSE(view.isLocal());
    EXPECT_EQ(view.token, "/etc/veskar/view");
    EXPECT_THAT(view.names, ElementsAre("gate.local"));
}

TEST(ViewConfiguration, NamesTheKeyOfEveryFault) {
    for (const auto& [text, fault] : std::vector<std::pair<std::string, std::string>>{
             {R"({"address":"eth0:80"})",
              "view.token: missing: \"eth0\" is not the loopback interface"},
             {R"({"address":"8650"})", "view.address: "},
             {R"({"token":""})", "view.token: is empty"},
             {R"({"names":[1]})", "view.names: expected strings only"},
             {R"({"files":"/"})", "view.files: unknown key"},
             {R"({"pictures":{}})", "view.pictures.url: expected either"},
             {R"({"pictures":{"url":"http://a/","directory":"/a"}})",
              "view.pictures.url: expected either"},
             {R"({"pictures":{"directory":""}})", "view.pictures.directory: is empty"},
             {R"({"pictures":{"directory":"/a","credentials":"/b"}})",
              "view.pictures.credentials: belong to a \"url\""},
             {R"({"pictures":{"directory":"/a","interval":0}})", "view.pictures.interval: "},
             {R"({"pictures":{"directory":"/a","path":"/b"}})", "view.pictures.path: unknown key"},
             {"true", "view: "}}) {
        EXPECT_THAT(refusalOf(withView(text)), StartsWith(fault)) << text;
    }
}

TEST(ViewConfiguration, TakesPicturesFromADirectory) {
    EXPECT_FALSE(RunConfiguration::parse(withView("{}")).view->pictures);
    const PictureSettings pictures =
        *RunConfiguration::parse(
             withView(R"({"pictures":{"directory":"/var/lib/camera","interval":0.5}})"))
             .view->pictures;
    EXPECT_EQ(pictures.directory, "/var/lib/camera");
    EXPECT_EQ(pictures.url, "");
    EXPECT_EQ(pictures.interval, 0.5);
}

TEST(ViewConfiguration, TakesPicturesFromAnAddressWhereItCan) {
    const std::string address =
        withView(R"({"pictures":{"url":"http://camera/now.jpg?a@b","credentials":"/c"}})");
    if (!snapshotMissing().empty()) {
        EXPECT_THAT(refusalOf(address), StartsWith("view.pictures.url: this program was built"));
        return;
    }
    const PictureSettings pictures = *RunConfiguration::parse(address).view->pictures;
    EXPECT_EQ(pictures.url, "http://camera/now.jpg?a@b");
    EXPECT_EQ(pictures.credentials, "/c");
    EXPECT_EQ(pictures.interval, 1.0);
    for (const auto& [url, fault] : std::vector<std::pair<std::string, std::string>>{
             {"", "is empty"},
             {"camera/now.jpg", "expected http://, https:// or file://"},
             {"ftp://camera/now.jpg", "expected http://, https:// or file://"},
             {"http://user:word@camera/", "names a user"}}) {
        EXPECT_THAT(refusalOf(withView(R"({"pictures":{"url":")" + url + R"("}})")),
                    StartsWith("view.pictures.url: " + fault));
    }
}

TEST(ViewConfiguration, IsShownOnRequest) {
    RunConfiguration run = RunConfiguration::parse(VeskarTest::withSensor(radarLines));
    run.showAt("");
    EXPECT_EQ(run.view->place.port, 8650);
    run.showAt("[::1]:9000");
    EXPECT_EQ(run.view->place.host, "::1");
    EXPECT_EQ(run.view->place.port, 9000);
    RunConfiguration guarded = RunConfiguration::parse(withView(R"({"token":"/t"})"));
    guarded.showAt("eth0:9000");
    EXPECT_EQ(guarded.view->token, "/t");
    EXPECT_THAT(refusalOfShowing("eth0:9000", withView("{}")), StartsWith("view.token: missing"));
    EXPECT_THAT(refusalOfShowing("run.json", withView("{}")), StartsWith("view.address: "));
}

}  // namespace
}  // namespace Veskar::Live
