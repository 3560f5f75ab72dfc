// Certificates made at test time: a certificate authority and server certificates it
// signs, written as PEM files into a temporary folder that goes away with the object.
#pragma once

#include <string>

namespace zova::test {

class TestCertificates {
public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // Files of the authority "good" (signs the server certificates below) and of an
    // unrelated authority "other".
    std::string goodCaFile() const { return dir_ + "/good-ca.pem"; }
    std::string otherCaFile() const { return dir_ + "/other-ca.pem"; }
    // A server certificate for 127.0.0.1 and localhost, and one for another name only,
    // both signed by "good"; each with its key.
    std::string serverCertFile() const { return dir_ + "/server.pem"; }
    std::string serverKeyFile() const { return dir_ + "/server-key.pem"; }
    std::string wrongNameCertFile() const { return dir_ + "/wrong-name.pem"; }
    std::string wrongNameKeyFile() const { return dir_ + "/wrong-name-key.pem"; }

private:
    std::string dir_;
};

}  // namespace zova::test
