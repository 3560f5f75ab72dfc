// A picture server on 127.0.0.1 for the window tests: pictures of known sizes, a page
// that is no picture, an address it does not know (404) and a picture that waits until
// released.
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace zova::testing {

// The tests run on their own thread while httplib calls the route handlers on others, so what both
// sides touch is atomic or guarded by a mutex. The constructor registers the routes, encodes the
// fixed pictures, binds a free port and returns once the listener runs, so url() works at once.
// Registered routes raise hits and the count per path, which tests compare with the downloads they
// expect. A request for the slow picture stays open until releaseSlow() or the destructor ends its
// wait.
inline std::string encodedPicture(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

class PictureServer {
public:
    PictureServer()
    {
        // Other sizes under /size/<width>x<height>.png.
        server_.Get(R"(/size/(\d+)x(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            count(req.path);
            res.set_content(encodedPicture(std::stoi(req.matches[1]), std::stoi(req.matches[2]), "PNG"), "image/png");
        });
        // Encoded before the listener thread starts and not written again, so the handlers read
        // these strings without a lock.
        png_ = encodedPicture(1920, 500, "PNG");
        jpeg_ = encodedPicture(1920, 500, "JPG");
        small_ = encodedPicture(100, 100, "PNG");
        server_.Get("/banner.png", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            count(req.path);
            res.set_content(png_, "image/png");
        });
        server_.Get("/banner.jpg", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            count(req.path);
            res.set_content(jpeg_, "image/jpeg");
        });
        server_.Get("/page.html", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            count(req.path);
            res.set_content("<html><body>not a picture</body></html>", "text/html");
        });
        // Waits until released (or a while), then sends a 100 x 100 picture.
        server_.Get("/slow.png", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            count(req.path);
            std::unique_lock lock(mutex_);
            // The wait gives up mutex_, which lets releaseSlow() take it. release_ is never reset,
            // so after the first release later requests are answered at once.
            released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
            res.set_content(small_, "image/png");
            ++slowAnswered;
        });
        // Anything else: not found (counted in hitsOf only).
        server_.set_error_handler([this](const httplib::Request& req, httplib::Response&) { count(req.path); });
        // Binding comes before the thread starts, so port_ is already set when the listener runs
        // and is not written again.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~PictureServer()
    {
        // Has to come before join(): a handler still waiting would otherwise hold up the end of
        // the listener for up to ten seconds.
        releaseSlow();
        server_.stop();
        thread_.join();
    }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
    const std::string& png() const { return png_; }
    void releaseSlow()
    {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }

    // Requests for one path so far.
    int hitsOf(const std::string& path) const
    {
        std::lock_guard lock(countMutex_);
        const auto found = perPath_.find(path);
        return found == perPath_.end() ? 0 : found->second;
    }

    // Rises before the slow route starts to wait, so hits at 1 with slowAnswered at 0 means a
    // download is open.
    std::atomic<int> hits{0};
    std::atomic<int> slowAnswered{0};

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string png_, jpeg_, small_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    // Separate from mutex_, which only guards release_; mutable so that the const hitsOf() can
    // lock it.
    mutable std::mutex countMutex_;
    std::map<std::string, int> perPath_;
    void count(const std::string& path)
    {
        std::lock_guard lock(countMutex_);
        ++perPath_[path];
    }
};

}  // namespace zova::testing
