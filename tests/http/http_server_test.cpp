// Exchanges with a full HTTP and HTTPS server on 127.0.0.1, several callers at once, and
// certificate checks.
#include <httplib.h>

#include "http/http_request.h"
#include "test_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using zova::HttpOptions;
using zova::HttpRequest;
using zova::Text;
using zova::test::TestCertificates;

namespace {

// Runs a server on 127.0.0.1 at a free port until destroyed.
class Running {
public:
    explicit Running(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
        server_->Get(R"(/echo/(.*))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("path " + request.matches[1].str() + " agent " +
                                     request.get_header_value("User-Agent") + " cookie " +
                                     request.get_header_value("Cookie"),
                                 "text/plain");
            response.set_header("Set-Cookie", "seen=" + request.matches[1].str() + "; Path=/");
        });
        server_->Get("/big", [](const httplib::Request&, httplib::Response& response) {
            std::string body(300000, '\0');
            for (std::size_t i = 0; i < body.size(); ++i)
                body[i] = static_cast<char>(i % 251);
            response.set_content(body, "application/octet-stream");
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }
    ~Running() {
        server_->stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

std::string bigBody() {
    std::string body(300000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i % 251);
    return body;
}

const TestCertificates& certificates() {
    // Made on first use and then shared by the HTTPS tests, so the certificates are created once
    // per run.
    static const TestCertificates made;
    return made;
}

}  // namespace

TEST(HttpServerTest, SeveralThreadsAtOnce) {
    Running server(std::make_unique<httplib::Server>());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string big = bigBody();

    constexpr int kThreads = 6;
    constexpr int kCalls = 8;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                const std::string name = "t" + std::to_string(t) + "c" + std::to_string(i);
                HttpOptions options;
                const std::string body = HttpRequest(base + "/echo/" + name, options);
                // No cookie of another call or thread comes along.
                if (body != "path " + name + " agent Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1) cookie " ||
                    options.receivedCookies != Text("seen=" + name)) {
                    ++wrong;
                }
                if (i % 4 == 0 && HttpRequest(base + "/big") != big) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(HttpServerTest, HttpsWithTheTrustedAuthority) {
    const TestCertificates& certs = certificates();
    Running server(std::make_unique<httplib::SSLServer>(certs.serverCertFile().c_str(), certs.serverKeyFile().c_str()));

    HttpOptions options;
    // Names the authority for this one call; bigOptions below has to set it again.
    options.testCaFile = certs.goodCaFile();
    // An upper-case scheme is secure as well.
    EXPECT_EQ(HttpRequest("HTTPS://127.0.0.1:" + std::to_string(server.port()) + "/echo/s", options),
              "path s agent Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1) cookie ");
    // The status line takes 15 characters and its line end 2, which makes 17. The lines after it
    // are left to the server library and are not compared.
    EXPECT_EQ(leftPart(options.responseHeaders, 17), Text("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(options.receivedCookies, Text("seen=s"));

    HttpOptions bigOptions;
    bigOptions.testCaFile = certs.goodCaFile();
    // The same certificate has to be accepted for the name localhost as well as for the address
    // used above.
    EXPECT_EQ(HttpRequest("https://localhost:" + std::to_string(server.port()) + "/big", bigOptions), bigBody());
}

TEST(HttpServerTest, CertificatesThatDoNotProveTheServerAreRefused) {
    const TestCertificates& certs = certificates();
    Running good(std::make_unique<httplib::SSLServer>(certs.serverCertFile().c_str(), certs.serverKeyFile().c_str()));
    Running wrongName(
        std::make_unique<httplib::SSLServer>(certs.wrongNameCertFile().c_str(), certs.wrongNameKeyFile().c_str()));

    struct Case {
        std::string name;
        int port;
        std::string caFile;
    };
    // The first two cases use the server whose certificate passes in the test above, so the
    // refusal comes from the authority alone. The third has the right authority and fails on the
    // name. An empty caFile leaves the decision to the system's store.
    const std::vector<Case> cases = {
        {"signed by an authority nobody trusts", good.port(), certs.otherCaFile()},
        {"the system's store does not know the test authority", good.port(), ""},
        {"trusted, but issued for another name", wrongName.port(), certs.goodCaFile()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpOptions options;
        options.testCaFile = c.caFile;
        // The /echo route would have returned a body and a cookie, so three empty results show
        // that nothing of an answer was passed on.
        EXPECT_EQ(HttpRequest("https://127.0.0.1:" + std::to_string(c.port) + "/echo/x", options), "");
        EXPECT_EQ(options.responseHeaders, Text());
        EXPECT_EQ(options.receivedCookies, Text());
    }
}
