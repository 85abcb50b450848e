// SPDX-License-Identifier: Apache-2.0
// Runs `veskar run` with a camera that is read over RTSP.
#include "Process.h"
#include "Programs.h"
#include "RtspServer.h"
#include "SourceDirectory.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testing::StartsWith;
using VeskarTest::Outcome;
using VeskarTest::RunningProgram;
using VeskarTest::spill;
using VeskarTest::veskar;

namespace {

/// @param milliseconds behind noon
std::string documentAt(int milliseconds) {
    std::array<char, 32> time{};
    std::snprintf(time.data(), time.size(), "2026-05-01T12:00:%02d.%03dZ", milliseconds / 1000,
                  milliseconds % 1000);
    return std::string("<tt:MetadataStream xmlns:tt=\"http://www.onvif.org/ver10/schema\">") +
           "<tt:VideoAnalytics><tt:Frame UtcTime=\"" + time.data() +
           "\"><tt:Object ObjectId=\"7\"><tt:Appearance><tt:Shape>"
           "<tt:BoundingBox left=\"-0.1\" top=\"0\" right=\"0.1\" bottom=\"-0.4\"/>"
           "<tt:CenterOfGravity x=\"0\" y=\"-0.2\"/></tt:Shape></tt:Appearance></tt:Object>"
           "</tt:Frame></tt:VideoAnalytics></tt:MetadataStream>";
}

}  // namespace

TEST(RtspProgram, FusesACameraThatIsReadOverRtsp) {
    VeskarTest::TemporaryDirectory directory;
    constexpr int interval = 50;
    std::vector<std::string> documents;
    documents.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        documents.push_back(documentAt(i * interval));
    }
    const VeskarTest::RtspServer server(
        directory / "documents", documents,
        {{"tracks", "H264,VND.ONVIF.METADATA"}, {"interval", std::to_string(interval)}});

    const std::string scene =
        veskar({"simulate", VeskarTest::dataFile("tiny.scenario.json")}).output;
    const auto header = nlohmann::json::parse(scene.substr(0, scene.find('\n')));
    nlohmann::json run;
    run["installation"] = {{"camera", header["camera"]}, {"radar", header["radar"]}};
    run["sensors"] = nlohmann::json::array();
    run["sensors"].push_back({{"kind", "camera"},
                              {"format", "onvif-xml"},
                              {"input", {{"type", "rtsp"}, {"url", server.url()}}}});
    run["outputs"] = nlohmann::json::array();
    run["outputs"].push_back({{"format", "json-lines"}, {"to", {{"type", "stdout"}}}});
    const std::string configuration = directory / "run.json";
    spill(configuration, run.dump());

    const std::string schema =
        std::string(VESKAR_SOURCE_DIR) + "/live/service/schema/run.schema.json";
    const auto isValid = [&](const nlohmann::json& document) {
        const std::string line = document.dump() + "\n";
        // The validator wants two lines at least.
        return VeskarTest::run({PYTHON_PROGRAM, VeskarTest::dataFile("validate_lines.py"), schema},
                               line + line)
                   .status == 0;
    };
    EXPECT_TRUE(isValid(run));
    EXPECT_EQ(veskar({"check", configuration}).status, 0);
    nlohmann::json faulty = run;
    faulty["sensors"][0]["input"]["url"] = "rtsp://admin:secret@camera/";
    EXPECT_FALSE(isValid(faulty));

    RunningProgram program({"run", configuration}, {});
    program.awaitOutput();
    program.send(SIGTERM);
    const Outcome outcome = program.finish();
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_THAT(outcome.output, StartsWith("{\"source\":\"video\""));
}
