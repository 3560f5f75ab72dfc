// An event stream (text/event-stream) read with cpp-httplib's client on a thread of its
// own, for the tests of the live preview's server.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zova::testing {

// One event stream read on a thread of its own: the events' texts as they come.
class Stream {
public:
    Stream(int port, std::string path, httplib::Headers headers = {}) : client_(std::string("127.0.0.1"), port)
    {
        client_.set_read_timeout(std::chrono::seconds(60));
        thread_ = std::thread([this, path, headers] {
            auto result = client_.Get(
                path.c_str(), headers,
                [this](const httplib::Response& response) {
                    std::lock_guard lock(mutex_);
                    status_ = response.status;
                    type_ = response.get_header_value("Content-Type");
                    changed_.notify_all();
                    return true;
                },
                [this](const char* data, size_t size) {
                    std::lock_guard lock(mutex_);
                    text_.append(data, size);
                    changed_.notify_all();
                    return !cancelled_;
                });
            std::lock_guard lock(mutex_);
            closed_ = true;
            changed_.notify_all();
        });
    }
    ~Stream()
    {
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        client_.stop();
        thread_.join();
    }
    // Waits until the text read so far holds `part` (false after a minute).
    bool waitFor(const std::string& part)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
            return text_.find(part) != std::string::npos || closed_;
        }) && text_.find(part) != std::string::npos;
    }
    bool waitClosed()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return closed_; });
    }
    // Without waiting: whether the text read so far holds `part`.
    bool holds(const std::string& part)
    {
        std::lock_guard lock(mutex_);
        return text_.find(part) != std::string::npos;
    }
    std::string text()
    {
        std::lock_guard lock(mutex_);
        return text_;
    }
    int status()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return status_ != 0 || closed_; });
        return status_;
    }
    std::string type()
    {
        std::lock_guard lock(mutex_);
        return type_;
    }

private:
    httplib::Client client_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_, type_;
    int status_ = 0;
    bool closed_ = false, cancelled_ = false;
};

}  // namespace zova::testing
