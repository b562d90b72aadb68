// The server's HTTP front as clients on raw sockets see it: malformed and oversized
// requests refused with their status, many clients at once all answered without a
// connection attempt retried, and clients that trickle, stall or sit idle never holding
// up the others. Also the start-up faults: a taken port, a data folder to be made.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "server/Http.hpp"
#include "server/Service.hpp"
#include "ServerProcess.hpp"

namespace {
using testserver::kToken;
using testserver::ServerProcess;
using Clock = std::chrono::steady_clock;

int Connect(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{20, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}
bool SendAll(int s, const std::string& data) {
    std::size_t at = 0;
    while (at < data.size()) {
        ssize_t n = send(s, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}
// Everything until the server closes (or 20 s of silence).
std::string ReadAll(int s) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = recv(s, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
}
// True when the server ended the connection (an end or a reset), false after 20 s of
// silence.
bool ClosedByServer(int s) {
    char buf[4096];
    for (;;) {
        ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n > 0) continue;
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}
int StatusOf(const std::string& reply) { return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.c_str() + 9) : -1; }
std::string TimePath() { return std::string("/plover_game/index.php/TopPlayer/GetTimeOnline/") + kToken; }

TEST(ServerHttp, MalformedAndOversizedRequestsGetTheirStatus) {
    ServerProcess server;
    ASSERT_GT(server.port, 0);
    const std::string get = "GET " + TimePath() + " HTTP/1.1\r\nHost: x\r\n";
    std::string manyHeaders = get, tooManyHeaders = get;
    for (int i = 0; i < 62; ++i) manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
    for (int i = 0; i < 10000; ++i) tooManyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
    const std::string login = std::string("POST /index.php/Velmont/brindle_login/") + kToken + " HTTP/1.1\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"a plain request", get + "Connection: close\r\n\r\n", 200},
        {"64 header lines", manyHeaders + "Connection: close\r\n\r\n", 200},
        {"10000 header lines, refused before the token is looked at", tooManyHeaders + "\r\n", 431},
        {"one header of 100 KB", get + "X-Big: " + std::string(100000, 'a') + "\r\n\r\n", 431},
        {"a body over 4 KB", login + "Content-Length: 5000\r\n\r\n" + std::string(5000, '{'), 413},
        {"a length past any bound", login + "Content-Length: 99999999999999999999\r\n\r\n", 413},
        {"two different lengths", login + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400},
        {"a chunked body", login + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
        {"a folded header line", get + "X-A: b\r\n c\r\n\r\n", 400},
        {"a header without a colon", get + "NoColon\r\n\r\n", 400},
        {"a space before the colon", get + "X-A : b\r\n\r\n", 400},
        {"not a request line", "HELLO\r\n\r\n", 400},
        {"a lower-case method", "get " + TimePath() + " HTTP/1.1\r\n\r\n", 400},
        {"another version", "GET " + TimePath() + " HTTP/2.0\r\n\r\n", 505},
        {"a bad escape in the path", "GET /plover_game/%zz HTTP/1.1\r\n\r\n", 400},
        {"a control character escaped in the path", "GET /health%0a HTTP/1.1\r\n\r\n", 400},
        {"an unknown expectation", login + "Expect: gold\r\nContent-Length: 2\r\n\r\n{}", 417},
        {"the wrong token",
         "GET /plover_game/index.php/TopPlayer/GetTimeOnline/x HTTP/1.1\r\nConnection: close\r\n\r\n", 403},
    };
    for (const Case& c : cases) {
        int s = Connect(server.port);
        ASSERT_GE(s, 0);
        SendAll(s, c.request);
        std::string reply = ReadAll(s);
        close(s);
        EXPECT_EQ(StatusOf(reply), c.status) << c.what << ": " << reply.substr(0, 80);
    }

    // Two requests in one write get two replies in order; HTTP/1.0 closes after one.
    int s = Connect(server.port);
    SendAll(s, get + "\r\n" + "GET /health HTTP/1.1\r\nConnection: close\r\n\r\n");
    std::string both = ReadAll(s);
    close(s);
    EXPECT_EQ(StatusOf(both), 200);
    EXPECT_NE(both.find("epoch_time"), std::string::npos);
    EXPECT_NE(both.find("\"status\":\"ok\""), std::string::npos);
    s = Connect(server.port);
    SendAll(s, "GET " + TimePath() + " HTTP/1.0\r\n\r\n");
    EXPECT_EQ(StatusOf(ReadAll(s)), 200);  // ReadAll returns: the server closed
    close(s);
    // A body announced with "Expect: 100-continue" is asked for, then answered.
    s = Connect(server.port);
    std::string body =
        R"({"id":-1,"uname":"Eve","best_score_survival":1,"best_score_bomb":0,"score_level_mode":0,"level_level_mode":1,"position":-1})";
    SendAll(s, login + "Expect: 100-continue\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\n\r\n");
    char buf[64] = {};
    ASSERT_GT(recv(s, buf, sizeof buf - 1, 0), 0);
    EXPECT_EQ(std::string(buf).rfind("HTTP/1.1 100 Continue", 0), 0u) << buf;
    SendAll(s, body);
    std::string reply = ReadAll(s);
    close(s);
    EXPECT_EQ(StatusOf(reply), 200);
    EXPECT_NE(reply.find("\"uname\":\"Eve\""), std::string::npos);
}

// 256 clients connect at once and each asks for the time: every one is answered, and no
// connection attempt had to be sent again (its SYN dropped by a full queue, a 1 s wait).
TEST(ServerHttp, TwoHundredFiftySixClientsAtOnceAllAnsweredWithoutARetry) {
    ServerProcess server;
    ASSERT_GT(server.port, 0);
    constexpr int kClients = 256;
    std::atomic<int> answered{0}, retried{0}, waiting{kClients};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();  // all connect together
            int s = Connect(server.port);
            if (s < 0) return;
            for (int k = 0; k < 3; ++k) {
                SendAll(s, "GET " + TimePath() + " HTTP/1.1\r\nHost: x\r\n\r\n");
                char buf[1024];
                ssize_t n = recv(s, buf, sizeof buf, 0);
                if (n > 0 && StatusOf(std::string(buf, static_cast<std::size_t>(n))) == 200) answered.fetch_add(1);
            }
            tcp_info info{};
            socklen_t len = sizeof info;
            if (getsockopt(s, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && info.tcpi_total_retrans > 0)
                retried.fetch_add(1);
            close(s);
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(answered.load(), kClients * 3);
    EXPECT_EQ(retried.load(), 0);
}

// Clients that send a byte now and then, or a body a byte a second, or nothing at all,
// outnumbering any pool of threads: the others are answered all the while, and each slow
// one is closed once its request has taken a few seconds.
TEST(ServerHttp, TricklingAndIdleClientsHoldNobodyUp) {
    ServerProcess server;
    ASSERT_GT(server.port, 0);
    std::vector<int> trickling, bodies, idle;
    for (int i = 0; i < 100; ++i) {
        int s = Connect(server.port);
        ASSERT_GE(s, 0);
        SendAll(s, "GET " + TimePath() + " HTTP/1.1\r\n");
        trickling.push_back(s);
        s = Connect(server.port);
        ASSERT_GE(s, 0);
        SendAll(s, std::string("POST /index.php/Velmont/brindle_login/") + kToken +
                       " HTTP/1.1\r\nContent-Length: 100\r\n\r\n{");
        bodies.push_back(s);
    }
    for (int i = 0; i < 300; ++i) {
        int s = Connect(server.port);
        ASSERT_GE(s, 0);
        idle.push_back(s);
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        for (int k = 0; k < 40 && !stop; ++k) {
            for (int s : trickling) SendAll(s, "X-Slow: " + std::to_string(k) + "\r\n");
            for (int s : bodies) SendAll(s, "1");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    httplib::Client fast("127.0.0.1", server.port);
    fast.set_read_timeout(3, 0);  // far below the 20 s the slow ones could hold a thread for
    fast.set_connection_timeout(3, 0);
    int ok = 0;
    for (int i = 0; i < 20; ++i) {
        auto r = fast.Get(TimePath().c_str());
        if (r && r->status == 200) ++ok;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(ok, 20);
    // Every slow client is closed by the server within its bound (5 s a request, 10 s
    // idle), well before the trickle would end.
    int closedTrickling = 0, closedIdle = 0;
    for (int s : trickling) closedTrickling += ClosedByServer(s);
    for (int s : bodies) closedTrickling += ClosedByServer(s);
    for (int s : idle) closedIdle += ClosedByServer(s);
    stop = true;
    trickle.join();
    for (int s : trickling) close(s);
    for (int s : bodies) close(s);
    for (int s : idle) close(s);
    EXPECT_EQ(closedTrickling, 200);
    EXPECT_EQ(closedIdle, 300);
}

// A reply larger than the socket takes at once, to a client that does not read it for a
// while: the rest goes out as the client reads, other clients are answered meanwhile, the
// slow one gets every byte in order and its connection serves its next request.
TEST(ServerHttp, AReplyTheClientReadsLateArrivesWholeAndTheConnectionGoesOn) {
    TempDir web;
    std::ofstream(web.path + "/index.html") << "<html></html>";
    std::string big;
    for (int i = 0; big.size() < 12u * 1024 * 1024; ++i) big += std::to_string(i) + ",";
    std::ofstream(web.path + "/big.bin", std::ios::binary) << big;
    ServerProcess server({"--web-root", web.path});
    ASSERT_GT(server.port, 0);
    int s = Connect(server.port);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(SendAll(s, "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // not reading
    httplib::Client other("127.0.0.1", server.port);
    other.set_read_timeout(3, 0);
    for (int i = 0; i < 5; ++i) {
        auto r = other.Get(TimePath().c_str());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }
    // The head, then exactly Content-Length bytes of the body.
    std::string got;
    char buf[65536];
    std::size_t headEnd = std::string::npos, length = 0;
    while (headEnd == std::string::npos || got.size() < headEnd + length) {
        ssize_t n = recv(s, buf, sizeof buf, 0);
        ASSERT_GT(n, 0) << "after " << got.size() << " bytes";
        got.append(buf, static_cast<std::size_t>(n));
        if (headEnd == std::string::npos && (headEnd = got.find("\r\n\r\n")) != std::string::npos) {
            headEnd += 4;
            auto at = got.find("Content-Length: ");
            ASSERT_NE(at, std::string::npos);
            length = std::strtoull(got.c_str() + at + 16, nullptr, 10);
        }
    }
    EXPECT_EQ(StatusOf(got), 200);
    ASSERT_EQ(length, big.size());
    EXPECT_TRUE(got.compare(headEnd, length, big) == 0);
    EXPECT_EQ(got.size(), headEnd + length);
    // The same connection answers again.
    ASSERT_TRUE(SendAll(s, "GET " + TimePath() + " HTTP/1.1\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(StatusOf(ReadAll(s)), 200);
    close(s);
}

TEST(ServerHttp, StartFaults) {
    // A data folder that does not exist yet is made.
    TempDir root;
    {
        ServerProcess server({}, root.path + "/new/folder");
        ASSERT_GT(server.port, 0) << server.Log();
        httplib::Client c("127.0.0.1", server.port);
        auto r = c.Get("/health");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(nlohmann::json::parse(r->body)["store"], "sqlite");
        EXPECT_TRUE(std::filesystem::exists(root.path + "/new/folder/leaderboard.sqlite"));
        EXPECT_NE(server.Log().find("store sqlite"), std::string::npos) << server.Log();
        EXPECT_EQ(server.Log().find(kToken), std::string::npos);

        // A port that is taken: an error and exit 1, never "listening on".
        ServerProcess second({"--port", std::to_string(server.port)});
        EXPECT_EQ(second.port, 0);
        EXPECT_EQ(second.ExitCode(20), 1);
        EXPECT_NE(second.Log().find("cannot listen on 127.0.0.1:" + std::to_string(server.port)), std::string::npos)
            << second.Log();
    }
    // A store that cannot be reached: the error names it without its password.
    ServerProcess bad({"--store", "postgresql://lb:Secret99@127.0.0.1:1/db?connect_timeout=2"});
    EXPECT_EQ(bad.port, 0);
    EXPECT_EQ(bad.ExitCode(20), 1);
    EXPECT_NE(bad.Log().find("cannot connect to postgresql://lb@127.0.0.1:1/db"), std::string::npos) << bad.Log();
    EXPECT_EQ(bad.Log().find("Secret99"), std::string::npos);
}

TEST(ServerHttp, TokensCompareWholly) {
    EXPECT_TRUE(lbserver::SameSecret("abc", "abc"));
    EXPECT_TRUE(lbserver::SameSecret("", ""));
    for (const char* other : {"abd", "ab", "abcd", "", "xbc", "ABC"}) EXPECT_FALSE(lbserver::SameSecret("abc", other));
}

}  // namespace
