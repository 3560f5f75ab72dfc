// zova-template-server: serves the rendered forum pages the way the program asks for
// them, for local use, template authors and tests.
//
//   zova-template-server <pages folder> [port] [address]
//
// GET /forum.php?mod=viewthread&tid=4 answers forum-tid-4.html of the pages folder, tid=5
// forum-tid-5.html (both UTF-8, read at each request, so re-rendered pages are served at
// once). Everything else is 404. The port defaults to 8750, the address to 127.0.0.1;
// port 0 picks a free port. The port in use is printed as "listening on <port>".
#include "forum_pages.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

httplib::Server* runningServer = nullptr;

void stopServer(int)
{
    if (runningServer) runningServer->stop();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: " << argv[0] << " <pages folder> [port] [address]\n";
        return 2;
    }
    const std::filesystem::path pages = argv[1];
    int port = 8750;
    if (argc >= 3) {
        try {
            port = std::stoi(argv[2]);
        } catch (...) {
            port = -1;
        }
        if (port < 0 || port > 65535) {
            std::cerr << "bad port: " << argv[2] << "\n";
            return 2;
        }
    }
    const std::string address = argc >= 4 ? argv[3] : "127.0.0.1";

    httplib::Server server;
    server.Get("/forum.php", [&pages](const httplib::Request& request, httplib::Response& response) {
        const std::string tid = request.get_param_value("tid");
        const char* file = nullptr;
        if (request.get_param_value("mod") == "viewthread") {
            if (tid == "4") file = zova::forum::kTemplatePageFile;
            if (tid == "5") file = zova::forum::kVersionPageFile;
        }
        std::ifstream in;
        if (file) in.open(pages / file, std::ios::binary);
        if (!in.is_open()) {
            response.status = 404;
            response.set_content("not found\n", "text/plain; charset=utf-8");
            return;
        }
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        response.set_content(body, "text/html; charset=utf-8");
    });

    if (port == 0) {
        port = server.bind_to_any_port(address);
    } else if (!server.bind_to_port(address, port)) {
        port = -1;
    }
    if (port < 0) {
        std::cerr << "cannot listen on " << address << "\n";
        return 1;
    }
    std::cout << "listening on " << port << std::endl;

    runningServer = &server;
    std::signal(SIGINT, stopServer);
    std::signal(SIGTERM, stopServer);
    return server.listen_after_bind() ? 0 : 1;
}
