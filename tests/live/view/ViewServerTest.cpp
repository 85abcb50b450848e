// SPDX-License-Identifier: Apache-2.0
// The server as browsers and others see it, over real sockets.
#include "States.h"
#include "live/support/Client.h"
#include "live/view/ViewServer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

namespace Veskar::Live {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using VeskarTest::stateAt;

/// Waits, very long at most, until something holds.
bool holds(const std::function<bool()>& condition) {
    for (int i = 0; i < 6000 && !condition(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

/// A connection that has sent something.
class Client {
public:
    Client(std::uint16_t port, const std::string& request) : socket_(VeskarTest::connectTo(port)) {
        ::send(socket_.get(), request.data(), request.size(), MSG_NOSIGNAL);
    }

    /// @return what has come so far, with all that comes until the text does or the connection ends
    const std::string& readUntil(const std::string& text) {
        std::size_t from = 0;
        while (text_.find(text, from) == std::string::npos) {
            from = text_.size() - std::min(text_.size(), text.size());
            if (!readOne()) {
                break;
            }
        }
        return text_;
    }
    /// @return everything until the connection ends
    const std::string& readAll() {
        while (readOne()) {
        }
        return text_;
    }
    /// Ends the connection without a word.
    void vanish() { VeskarTest::breakOff(std::move(socket_)); }

private:
    bool readOne() {
        pollfd watched{socket_.get(), POLLIN, 0};
        std::array<char, 65536> piece{};
        if (::poll(&watched, 1, 60'000) != 1) {
            return false;
        }
        const ssize_t count = ::recv(socket_.get(), piece.data(), piece.size(), 0);
        text_.append(piece.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        return count > 0;
    }

    FileDescriptor socket_;
    std::string text_;
};

class ViewServerTest : public testing::Test {
protected:
    void start(const std::string& token = "") {
        server_ = std::make_unique<ViewServer>(NetworkPlace{"127.0.0.1", 0}, Admission(token, {}),
                                               "<p>page</p>", R"({"a":1})", mailbox_, audience_);
    }
    static std::string requestOf(const std::string& line, const std::string& headers = "",
                                 const std::string& host = "127.0.0.1") {
        return line + " HTTP/1.1\r\nHost: " + host + "\r\n" + headers + "\r\n";
    }
    Client ask(const std::string& line, const std::string& headers = "",
               const std::string& host = "127.0.0.1") const {
        return {server_->port(), requestOf(line, headers + "Connection: close\r\n", host)};
    }
    /// A viewer that has been greeted.
    std::unique_ptr<Client> view(const std::string& query = "") const {
        auto client = std::make_unique<Client>(server_->port(), requestOf("GET /events" + query));
        EXPECT_THAT(client->readUntil("{\"a\":1}\n\n"), HasSubstr("event: hello\ndata: {\"a\":1}"));
        return client;
    }

    ViewMailbox mailbox_;
    Audience audience_;
    std::unique_ptr<ViewServer> server_;
};

TEST_F(ViewServerTest, ServesThePageWithHeadersThatGuardIt) {
    start();
    const std::string answer = ask("GET /").readAll();
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(answer, HasSubstr("\r\n\r\n<p>page</p>"));
    for (const char* header : {"Content-Type: text/html; charset=utf-8", "Cache-Control: no-store",
                               "Content-Security-Policy: frame-ancestors 'none'",
                               "Cross-Origin-Resource-Policy: same-origin",
                               "Referrer-Policy: no-referrer", "X-Content-Type-Options: nosniff"}) {
        EXPECT_THAT(answer, HasSubstr(std::string(header) + "\r\n"));
    }
    EXPECT_THAT(answer, Not(HasSubstr("Access-Control")));
}

TEST_F(ViewServerTest, ServesNothingElse) {
    start();
    for (const char* path :
         {"/etc/passwd", "/../etc/passwd", "/%2e%2e/etc/passwd", "/index.html", "//", "/events/",
          "/picture/", "/picture/a.jpg", "/favicon.ico", "/page?x=/"}) {
        EXPECT_THAT(ask(std::string("GET ") + path).readAll(), StartsWith("HTTP/1.1 404")) << path;
    }
    for (const char* method : {"POST", "PUT", "DELETE", "HEAD", "OPTIONS", "TRACE"}) {
        EXPECT_THAT(ask(std::string(method) + " /").readAll(), StartsWith("HTTP/1.1 405"))
            << method;
    }
    EXPECT_THAT(ask("GET /events?select=everything").readAll(), StartsWith("HTTP/1.1 400"));
    EXPECT_FALSE(audience_.isThere());
}

TEST_F(ViewServerTest, SurvivesWhatIsNoRequest) {
    start();
    for (const std::string& garbage :
         {std::string("\r\n\r\n\r\n"), std::string(100'000, 'x'),
          std::string("GET / HTTP/9\r\n\r\n"), std::string("GET /\0/ HTTP/1.1\r\n\r\n", 20),
          std::string("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello")}) {
        Client client(server_->port(), garbage);
        client.vanish();
    }
    EXPECT_THAT(ask("GET /").readAll(), HasSubstr("<p>page</p>"));
}

TEST_F(ViewServerTest, RefusesOtherNames) {
    start();
    for (const char* path : {"/", "/events"}) {
        EXPECT_THAT(ask(std::string("GET ") + path, "", "evil.example").readAll(),
                    StartsWith("HTTP/1.1 421"))
            << path;
    }
}

TEST_F(ViewServerTest, WantsTheTokenForEverything) {
    start("0123456789abcdef");
    for (const char* path : {"/", "/events", "/other"}) {
        const std::string answer = ask(std::string("GET ") + path).readAll();
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 401")) << path;
        EXPECT_THAT(answer, HasSubstr("WWW-Authenticate: Basic realm=\"veskar\"")) << path;
    }
    // "any:0123456789abcdef" and "any:0123456789abcdeF"
    EXPECT_THAT(ask("GET /", "Authorization: Basic YW55OjAxMjM0NTY3ODlhYmNkZWY=\r\n").readAll(),
                StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(ask("GET /", "Authorization: Basic YW55OjAxMjM0NTY3ODlhYmNkZUY=\r\n").readAll(),
                StartsWith("HTTP/1.1 401"));
}

TEST_F(ViewServerTest, StreamsWhatIsPosted) {
    start();
    const auto viewer = view();
    EXPECT_TRUE(audience_.isThere());
    mailbox_.post(std::string(R"({"uptime":3})"));
    viewer->readUntil("event: status\ndata: {\"uptime\":3}\n\n");
    mailbox_.post(stateAt(1.0));
    EXPECT_THAT(viewer->readUntil("]}}\n\n"), HasSubstr(R"(event: state)"));
    mailbox_.post(stateAt(2.0));
    const std::string& text = viewer->readUntil(R"("time":2,)");
    EXPECT_THAT(text, HasSubstr(R"(data: {"fused":{"source":"radar","time":2,)"));
    EXPECT_THAT(text, HasSubstr("Content-Type: text/event-stream\r\n"));
    EXPECT_THAT(text, HasSubstr("Cache-Control: no-store\r\n"));
}

TEST_F(ViewServerTest, ServesTheNewestPictureUntilThereIsNone) {
    start("0123456789abcdef");
    const std::string password = "Authorization: Basic YW55OjAxMjM0NTY3ODlhYmNkZWY=\r\n";
    EXPECT_THAT(ask("GET /picture").readAll(), StartsWith("HTTP/1.1 401"));
    EXPECT_THAT(ask("GET /picture", password).readAll(), StartsWith("HTTP/1.1 404"));
    Client viewer(server_->port(), requestOf("GET /events", password));
    viewer.readUntil("{\"a\":1}\n\n");
    mailbox_.post(CameraPicture{
        std::make_shared<const Picture>(Picture{"\xff\xd8\xff\xe0 of the camera", 7.5}), {}});
    EXPECT_THAT(viewer.readUntil("7.5}"),
                HasSubstr("event: picture\ndata: {\"number\":1,\"time\":7.5}\n\n"));
    const std::string answer = ask("GET /picture?number=1", password).readAll();
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(answer, HasSubstr("Content-Type: image/jpeg\r\n"));
    EXPECT_THAT(answer, HasSubstr("X-Content-Type-Options: nosniff\r\n"));
    EXPECT_THAT(answer, testing::EndsWith("\r\n\r\n\xff\xd8\xff\xe0 of the camera"));
    mailbox_.post(CameraPicture{nullptr, "no \"picture\""});
    EXPECT_THAT(viewer.readUntil(R"(picture\""})"),
                HasSubstr(R"(data: {"number":2,"fault":"no \"picture\""})"));
    EXPECT_THAT(ask("GET /picture", password).readAll(), StartsWith("HTTP/1.1 404"));
}

TEST_F(ViewServerTest, TellsDecisionsToThoseWhoAsk) {
    start();
    const auto asking = view("?select=system:12");
    const auto other = view();
    EXPECT_EQ(audience_.subjects(), std::vector<Subject>({{{}, 12}}));
    mailbox_.post(Decision{{{}, 12}, "{\"why\":1}\n"});
    mailbox_.post(stateAt(1.0));
    EXPECT_THAT(asking->readUntil(R"("time":1,)"), HasSubstr("event: decision\ndata: {\"why\":1}"));
    EXPECT_THAT(other->readUntil(R"("time":1,)"), Not(HasSubstr("decision")));
}

TEST_F(ViewServerTest, ForgetsViewersThatVanish) {
    start();
    const auto first = view("?select=radar:1");
    auto second = view("?select=radar:2");
    EXPECT_EQ(audience_.size(), 2U);
    second->vanish();
    double time = 0.0;
    EXPECT_TRUE(holds([&] {
        mailbox_.post(stateAt(++time));
        return audience_.size() == 1;
    }));
    EXPECT_EQ(audience_.subjects(), std::vector<Subject>({{Radar, 1}}));
    mailbox_.post(stateAt(1e6));
    EXPECT_THAT(first->readUntil(R"("time":1000000,)"), HasSubstr(R"("time":1000000,)"));
}

TEST_F(ViewServerTest, SkipsStatesForASlowViewer) {
    start();
    const auto slow = view();
    const auto quick = view();
    ViewState state = stateAt(0.0);
    state.fused.tracks.assign(256, state.fused.tracks[0]);
    // More than the sockets hold: the slow one reads nothing meanwhile.
    constexpr int states = 300;
    for (int i = 1; i <= states; ++i) {
        state.fused.time = i;
        mailbox_.post(state);
        quick->readUntil("\"time\":" + std::to_string(i) + ",\"received\"");
    }
    const std::string& text =
        slow->readUntil("\"time\":" + std::to_string(states) + ",\"received\"");
    const std::string event = "event: state";
    int got = 0;
    for (std::size_t at = text.find(event); at != std::string::npos;
         at = text.find(event, at + 1)) {
        ++got;
    }
    EXPECT_GT(got, 0);
    EXPECT_LT(got, states / 2);
}

TEST_F(ViewServerTest, TurnsFurtherViewersAway) {
    start();
    std::vector<std::unique_ptr<Client>> viewers;
    for (std::size_t i = 0; i < ViewServer::mostViewers; ++i) {
        viewers.push_back(view());
    }
    EXPECT_THAT(ask("GET /events").readAll(), StartsWith("HTTP/1.1 503"));
    EXPECT_THAT(ask("GET /").readAll(), StartsWith("HTTP/1.1 200"));
    EXPECT_EQ(audience_.size(), ViewServer::mostViewers);
}

TEST_F(ViewServerTest, EndsWhileViewersWatch) {
    start();
    const auto viewer = view();
    const auto idle = std::make_unique<Client>(server_->port(), "GET /");
    server_.reset();
    viewer->readAll();
    EXPECT_FALSE(audience_.isThere());
}

}  // namespace
}  // namespace Veskar::Live
