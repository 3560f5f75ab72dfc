// HTTPS on Windows: the helper checks the server against the system's certificate store.
// The servers run on the build machine (tls_test_server.py, started from here); the test
// authority is trusted by adding it to the user's root store for the time of a test and
// taking it out again, never by turning the check off.
#include "http/http_request.h"
#include "http_stack.h"
#include "support/texts.h"

#include <gtest/gtest.h>

#include <wincrypt.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using zova::HttpOptions;
using zova::HttpRequest;
using zova::Text;

namespace {

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return in ? bytes.str() : std::string();
}

std::string bigBody() {
    std::string body(300000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i % 251);
    return body;
}

// The two servers of tls_test_server.py, for the whole suite: one with a certificate for
// 127.0.0.1 and localhost, one with a certificate for another name, both from the test
// authority.
class Servers {
public:
    Servers() {
        const std::string run = "/" + std::to_string(GetCurrentProcessId());
        folder_ = std::string(ZOVA_TLS_FOLDER) + run;
        CreateDirectoryW(wide(ZOVA_TLS_FOLDER).c_str(), nullptr);
        CreateDirectoryW(wide(folder_).c_str(), nullptr);
        // Left by an earlier run under the same process id.
        DeleteFileW(wide(folder_ + "/ports").c_str());
        DeleteFileW(wide(folder_ + "/stop").c_str());
        std::wstring commandLine = wide(std::string("\"") + ZOVA_HOST_PYTHON + "\" \"" + ZOVA_TLS_SERVER_SCRIPT +
                                        "\" \"" + ZOVA_TLS_FOLDER_ON_HOST + run + "\"");
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &started)) {
            problem_ = "the server script does not start: error " + std::to_string(GetLastError());
            return;
        }
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        // Making the keys takes a moment on a loaded machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!(std::istringstream(readFile(folder_ + "/ports")) >> goodPort_ >> wrongNamePort_)) {
            if (std::chrono::steady_clock::now() > deadline) {
                problem_ = "the servers did not start within two minutes";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Servers() { std::ofstream(folder_ + "/stop").put('\n'); }

    const std::string& problem() const { return problem_; }
    int goodPort() const { return goodPort_; }
    int wrongNamePort() const { return wrongNamePort_; }
    std::string authorityFile() const { return folder_ + "/good-ca.pem"; }

private:
    std::string folder_;
    std::string problem_;
    int goodPort_ = 0;
    int wrongNamePort_ = 0;
};

Servers& servers() {
    static Servers running;
    return running;
}

// The test authority in the current user's root store while it lives.
class TrustedAuthority {
public:
    explicit TrustedAuthority(const std::string& pemFile) {
        const std::string pem = readFile(pemFile);
        DWORD size = 0;
        if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                                  nullptr, nullptr))
            return;
        std::string der(size, '\0');
        CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                             reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr);
        trusted_ = add(CERT_SYSTEM_STORE_CURRENT_USER, der);
    }
    ~TrustedAuthority() {
        for (const auto& [store, added] : added_) {
            CertDeleteCertificateFromStore(added);  // frees the context as well
            CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
            CertCloseStore(store, 0);
        }
    }
    bool trusted() const { return trusted_; }

private:
    bool add(DWORD location, const std::string& der) {
        const HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, location, L"Root");
        PCCERT_CONTEXT added = nullptr;
        if (!store) return false;
        if (!CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                              static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                              &added)) {
            CertCloseStore(store, 0);
            return false;
        }
        added_.emplace_back(store, added);
        // Written through at once: the helper process reads the store, not this copy.
        return CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr) != 0;
    }

    bool trusted_ = false;
    std::vector<std::pair<HCERTSTORE, PCCERT_CONTEXT>> added_;
};

std::string echoUrl(const std::string& scheme, const std::string& host, int port, const std::string& name) {
    return scheme + "://" + host + ":" + std::to_string(port) + "/echo/" + name;
}

}  // namespace

TEST(HttpsWindowsTest, TheSystemStoreDecidesWhichServerIsTrusted) {
    Servers& running = servers();
    ASSERT_EQ(running.problem(), "");

    // Unknown to the system's store: refused.
    {
        HttpOptions options;
        EXPECT_EQ(HttpRequest(echoUrl("https", "127.0.0.1", running.goodPort(), "x"), options), "");
        EXPECT_EQ(options.status, 0);
        EXPECT_NE(options.failure, "");
        EXPECT_EQ(options.responseHeaders, Text());
    }

    TrustedAuthority authority(running.authorityFile());
    ASSERT_TRUE(authority.trusted());

    // Trusted, and issued for the address: the whole exchange, an upper-case scheme as well.
    HttpOptions options;
    EXPECT_EQ(HttpRequest(echoUrl("HTTPS", "127.0.0.1", running.goodPort(), "s"), options),
              "path s agent Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1) cookie ");
    EXPECT_EQ(options.failure, "");
    EXPECT_EQ(leftPart(options.responseHeaders, 17), Text("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(options.receivedCookies, Text("seen=s"));
    EXPECT_TRUE(HttpRequest("https://localhost:" + std::to_string(running.goodPort()) + "/big") == bigBody());

    // Trusted, but issued for another name: refused.
    HttpOptions wrongName;
    EXPECT_EQ(HttpRequest(echoUrl("https", "127.0.0.1", running.wrongNamePort(), "x"), wrongName), "");
    EXPECT_NE(wrongName.failure, "");
    EXPECT_EQ(wrongName.receivedCookies, Text());
}
