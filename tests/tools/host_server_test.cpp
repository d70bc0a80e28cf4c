/*
 * Runs the tolv-host binary as a child process in serve mode and drives it over HTTP on loopback.
 * The tests cover pages, the bridge script, the listen/invoke/poll message channel, refused
 * requests, and the test clock with its optional shell ticker. ServedHost starts the process with
 * popen, reads the port from its first stdout line, and stops it by invoking quit_app, returning
 * the exit code from pclose. A failed start leaves port 0, so every test asserts a positive port
 * first. Replies and events reach a page only through polling, so tests poll until the reply id
 * shows up.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <httplib.h>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "lib/lib_test_support.hpp"

namespace app::lib {
namespace {

// tolv-host --serve on a free loopback port over a folder of pages; quit_app ends it.
class ServedHost {
public:
    // Writes a one-line index page, then builds a shell command with each path in single quotes.
    // "--serve 0" lets the host choose a free port, the clock starts at a fixed instant, and
    // stderr is discarded.
    explicit ServedHost(const std::filesystem::path& root)
    {
        std::filesystem::create_directories(root / "pages");
        std::ofstream(root / "pages" / "index.html") << "<!doctype html><title>t</title>";
        const std::string command = std::string("'") + TOLV_HOST_PATH + "' --data '" + (root / "data").string()
            + "' --clock 2026-03-02T00:00:00Z --serve 0 --pages '" + (root / "pages").string() + "' 2>/dev/null";
        m_pipe = ::popen(command.c_str(), "r");
        std::array<char, 256> line {};
        // Only the first line is read. If it cannot be read or lacks the prefix, the port stays 0;
        // stoi stops at the trailing newline.
        if (m_pipe != nullptr && std::fgets(line.data(), static_cast<int>(line.size()), m_pipe) != nullptr) {
            const std::string text = line.data();
            const std::string prefix = "serving http://127.0.0.1:";
            if (text.starts_with(prefix))
                m_port = std::stoi(text.substr(prefix.size()));
        }
    }

    // A started host that has not yet been quit is sent quit_app; otherwise only the pipe is
    // closed.
    ~ServedHost()
    {
        if (m_port > 0 && m_status < 0)
            quit();
        else if (m_pipe != nullptr)
            ::pclose(m_pipe);
    }

    [[nodiscard]] int port() const { return m_port; }

    httplib::Result post(const std::string& path, const std::string& body)
    {
        return client().Post(path.c_str(), body, "application/json");
    }

    // Each call builds a new client on the stored port with a 30-second read timeout.
    httplib::Client client() const
    {
        httplib::Client http("127.0.0.1", m_port);
        http.set_read_timeout(30, 0);
        return http;
    }

    // pclose waits for the child to exit. The status becomes its exit code, or -1 when it did not
    // exit normally.
    int quit()
    {
        post("/__tolvane/invoke", R"({"page":"quitter","label":"main","id":1,"cmd":"quit_app"})");
        const int status = ::pclose(m_pipe);
        m_pipe = nullptr;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }

private:
    std::FILE* m_pipe = nullptr;
    int m_port = 0;
    int m_status = -1;
};

// Listening before the invoke queues the privacy event. Sequence numbers 1, 2, 3 then show the
// event delivered ahead of the reply to call 7. An unknown command still gets HTTP 200, and its
// refusal arrives as an err reply.
TEST(TolvHostServe, ServesPagesAndTheBridgeWithEventsBeforeTheirReply)
{
    testing::TempDir dir;
    ServedHost host(dir.path());
    ASSERT_GT(host.port(), 0);

    auto page = host.client().Get("/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
    auto bridge = host.client().Get("/__tolvane/bridge.js");
    ASSERT_TRUE(bridge);
    EXPECT_NE(bridge->body.find("__TOLVANE__"), std::string::npos);

    ASSERT_EQ(host.post("/__tolvane/listen", R"({"page":"p1","label":"main","event":"privacy_changed"})")->status, 200);
    ASSERT_EQ(host.post("/__tolvane/invoke",
                      R"({"page":"p1","label":"main","id":7,"cmd":"setup_privacy",)"
                      R"("args":{"password":"abcd1234","confirmation":"abcd1234"}})")
                  ->status,
        200);
    ASSERT_EQ(
        host.post("/__tolvane/invoke", R"({"page":"p1","label":"main","id":8,"cmd":"no_such_command"})")->status, 200);
    std::string messages;
    // Polls up to ten times, accumulating bodies, until the reply to id 8, the last call sent,
    // appears.
    for (int polls = 0; polls < 10 && messages.find(R"("id":8)") == std::string::npos; ++polls)
        messages += host.client().Get("/__tolvane/poll?page=p1&label=main")->body;
    const std::size_t event = messages.find(R"({"kind":"event","seq":1,"event":"privacy_changed","payload":)");
    const std::size_t reply = messages.find(R"({"kind":"reply","seq":2,"id":7,"ok":{"privacy":)");
    const std::size_t refusal
        = messages.find(R"({"kind":"reply","seq":3,"id":8,"err":"Command no_such_command not found"})");
    EXPECT_NE(event, std::string::npos) << messages;
    EXPECT_LT(event, reply) << messages;
    EXPECT_NE(refusal, std::string::npos) << messages;

    EXPECT_EQ(host.quit(), 0);
}

// Expected outcomes: a foreign Host header gets 403 and a text/plain body gets 415. A page of
// "../x", a negative id and an unparseable clock each get 400, and a valid clock gets 200.
TEST(TolvHostServe, RefusesOtherHostNamesPostsThatAreNotJsonAndMalformedCalls)
{
    testing::TempDir dir;
    ServedHost host(dir.path());
    ASSERT_GT(host.port(), 0);

    auto foreign = host.client().Get("/index.html", { { "Host", "tolvane.example:80" } });
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    auto form = host.client().Post("/__tolvane/test/dialog", R"({"dialog":null})", "text/plain");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 415);
    EXPECT_EQ(host.post("/__tolvane/invoke", R"({"page":"../x","label":"main","id":1,"cmd":"quit_app"})")->status, 400);
    EXPECT_EQ(host.post("/__tolvane/invoke", R"({"page":"p","label":"main","id":-1,"cmd":"quit_app"})")->status, 400);
    EXPECT_EQ(host.post("/__tolvane/test/clock", R"({"clock":"yesterday"})")->status, 400);
    EXPECT_EQ(host.post("/__tolvane/test/clock", R"({"clock":"2026-03-02T02:30:00Z"})")->status, 200);

    EXPECT_EQ(host.quit(), 0);
}

TEST(TolvHostServe, RunsTheShellTickerOnlyWhenAskedSoCardsComeUpOnTheWay)
{
    testing::TempDir dir;
    ServedHost host(dir.path());
    ASSERT_GT(host.port(), 0);

    // Sends one command and polls until its reply arrives; answers the reply's text.
    int next_id = 0;
    // The marker includes the trailing comma, so id 1 does not match id 10. If the reply never
    // arrives, std::min turns find's npos into an empty result instead of a throw.
    auto call = [&](const std::string& command, const std::string& args) {
        const std::string id = std::to_string(++next_id);
        EXPECT_EQ(
            host.post("/__tolvane/invoke",
                    R"({"page":"p2","label":"main","id":)" + id + R"(,"cmd":")" + command + R"(","args":)" + args + "}")
                ->status,
            200);
        std::string messages;
        const std::string marker = R"("id":)" + id + ",";
        for (int polls = 0; polls < 10 && messages.find(marker) == std::string::npos; ++polls)
            messages += host.client().Get("/__tolvane/poll?page=p2&label=main")->body;
        return messages.substr(std::min(messages.find(marker), messages.size()));
    };
    call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})");
    const std::string adopted = call("adopt_pet",
        R"({"settings":{"petName":"小禾","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00",)"
        R"("breakStart":"12:00","breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5],)"
        R"("timezone":"Asia/Shanghai","confirmedMonths":[],"overrides":[],"privacyMode":false,)"
        R"("alwaysOnTop":true,"reduceMotion":false},"requestId":"adopt-1"})");
    ASSERT_NE(adopted.find(R"("adopted":true)"), std::string::npos) << adopted;

    // The care tasks of 09:30 in Shanghai come due at 01:30 UTC: a plain move puts no card up.
    ASSERT_EQ(host.post("/__tolvane/test/clock", R"({"clock":"2026-03-02T01:29:55Z"})")->status, 200);
    ASSERT_EQ(host.post("/__tolvane/test/clock", R"({"clock":"2026-03-02T01:30:05Z"})")->status, 200);
    // Without the shell ticker the move brings no reminder card.
    EXPECT_NE(call("get_reminder_delivery", "{}").find(R"("task":null)"), std::string::npos);

    ASSERT_EQ(host.post("/__tolvane/test/clock", R"({"clock":"2026-03-02T01:59:55Z"})")->status, 200);
    // With shell set, the ticker runs across the move from 01:59:55 to 02:00:05, so a card
    // available at 02:00:00 comes up.
    ASSERT_EQ(host.post("/__tolvane/test/clock", R"({"clock":"2026-03-02T02:00:05Z","shell":true})")->status, 200);
    const std::string card = call("get_reminder_delivery", "{}");
    EXPECT_NE(card.find(R"("availableAt":"2026-03-02T02:00:00+00:00")"), std::string::npos) << card;

    EXPECT_EQ(host.quit(), 0);
}

} // namespace
} // namespace app::lib
