#include "preview/live_preview_server.h"

#include "platform/loopback_server.h"
#include "platform/random_source.h"
#include "preview/module_area_script.h"
#include "preview/preview_page.h"
#include "text/charset.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zova {

const char* const kLivePaintedNote = "zova-preview-module-painted:";
const char* const kLivePreviewEndedNotice =
    "轮播工坊程序已关闭，这个预览页面不再跟随设置的改动。重新打开程序后，请再点一次“预览效果”。";

namespace {

constexpr std::size_t kTokenBytes = 16;
// The server's threads: every open page holds one with its stream; the rest answer pages,
// scripts, and the streams of pages beyond the limit with 503.
constexpr int kServerThreads = 32;
constexpr int kMostStreams = 24;
// A stream with nothing to send writes a comment this often, so that the thread of a page
// closed meanwhile comes free.
constexpr auto kStreamKeepAlive = std::chrono::seconds(15);

std::string hex(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// A JSON string of UTF-8 bytes: quotes, backslashes and control characters escaped, "<"
// and ">" too, so that no "</script" can ever stand in it.
std::string jsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>') {
            static const char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The script of the preview page. It finds the page's module area as the engine's preview
// window does, follows the stream of modules and puts each in place as that window does
// (module_area_script.h), and the page keeps its scroll position. When the stream ends or cannot be reached the page
// says that the program has ended.
const char* const kLiveScript = R"JS((function () {
  'use strict';
  var self = document.currentScript;
  var shown = Number(self.getAttribute('data-module')) || 0;
  var stored = @STORED@, marker = @MARKER@, painted = @PAINTED@, endedText = @ENDED@;
  var base = self.src.replace(/[^\/]*$/, '');

  var area = (@FIND_AREA@)(stored, marker);
  var putModule = @PUT_MODULE@;

  function put(text, number) {
    if (!area || !area.isConnected) return;
    var x = window.scrollX, y = window.scrollY;
    putModule(area, text);
    if (window.scrollX !== x || window.scrollY !== y) window.scrollTo(x, y);
    shown = number;
    requestAnimationFrame(function () {
      requestAnimationFrame(function () { window.__zovaModulePainted = number; console.info(painted + number); });
    });
  }

  var notice = null;
  function showEnded() {
    if (notice) return;
    notice = document.createElement('div');
    notice.id = 'zova-preview-ended';
    notice.setAttribute('role', 'alert');
    notice.textContent = endedText;
    notice.style.cssText = 'position:fixed;left:0;right:0;top:0;z-index:2147483647;margin:0;padding:12px 16px;' +
      'background:#fff3cd;color:#5c4400;border-bottom:2px solid #e0b000;font:16px/1.5 sans-serif;text-align:center';
    (document.body || document.documentElement).appendChild(notice);
  }
  function hideEnded() {
    if (notice) { notice.remove(); notice = null; }
  }

  var source = new EventSource(base + 'events?after=' + shown);
  source.addEventListener('module', function (e) {
    var number = Number(e.lastEventId);
    if (number > shown) put(JSON.parse(e.data), number);
  });
  source.addEventListener('end', function () { source.close(); showEnded(); });
  source.addEventListener('open', hideEnded);
  source.addEventListener('error', showEnded);
})();
)JS";

std::string replaced(std::string text, const std::string& name, const std::string& value)
{
    const std::size_t at = text.find(name);
    return at == std::string::npos ? text : text.replace(at, name.size(), value);
}

std::string liveScript()
{
    std::string script = kLiveScript;
    script = replaced(script, "@FIND_AREA@", kFindModuleAreaFunction);
    script = replaced(script, "@PUT_MODULE@", kPutModuleFunction);
    script = replaced(script, "@STORED@", jsonString(localToUtf8(previewPageTemplate())));
    script = replaced(script, "@MARKER@", jsonString(kPreviewMarker));
    script = replaced(script, "@PAINTED@", jsonString(kLivePaintedNote));
    script = replaced(script, "@ENDED@", jsonString(kLivePreviewEndedNotice));
    return script;
}

bool sameBytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

std::uint64_t numberIn(std::string_view text)
{
    std::uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || number > (UINT64_MAX - 9) / 10) return 0;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return number;
}

platform::LoopbackResponse plain(int status, const char* text)
{
    platform::LoopbackResponse response;
    response.status = status;
    response.contentType = "text/plain; charset=utf-8";
    response.body = text;
    return response;
}

}  // namespace

std::string livePreviewPage(const Text& composedPage, const std::string& token, std::uint64_t moduleNumber)
{
    return std::string(composedPage.view()) + "\n<script src=\"/" + token + "/live.js\" data-module=\"" +
           std::to_string(moduleNumber) + "\"></script>\n";
}

std::string liveModuleEvent(const Text& moduleText, std::uint64_t moduleNumber)
{
    return "id: " + std::to_string(moduleNumber) + "\nevent: module\ndata: " + jsonString(localToUtf8(moduleText)) +
           "\n\n";
}

struct LivePreviewServer::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::string token;
    std::string host;    // "127.0.0.1:PORT"
    std::string origin;  // "http://127.0.0.1:PORT"
    std::string script;
    std::string page;
    std::string event;  // the newest module's
    std::uint64_t number = 0;
    int streams = 0;
    bool ended = false;
    platform::LoopbackServer server;

    platform::LoopbackResponse answer(const platform::LoopbackRequest& request);
    void stream(std::uint64_t after, const platform::StreamWrite& write);
};

platform::LoopbackResponse LivePreviewServer::State::answer(const platform::LoopbackRequest& request)
{
    std::unique_lock lock(mutex);
    if (!sameBytes(request.host, host)) return plain(403, "forbidden: this server answers only at its own address\n");
    if (request.hasOrigin && !sameBytes(request.origin, origin))
        return plain(403, "forbidden: requests from other sites are refused\n");
    if (request.method != "GET") {
        platform::LoopbackResponse refused = plain(405, "only GET\n");
        refused.headers.emplace_back("Allow", "GET");
        return refused;
    }
    const std::string prefix = "/" + token + "/";
    if (request.path.size() < prefix.size() ||
        !sameBytes(std::string_view(request.path).substr(0, prefix.size()), prefix))
        return plain(404, "not found\n");
    const std::string_view rest = std::string_view(request.path).substr(prefix.size());

    platform::LoopbackResponse response;
    response.status = 200;
    // The address carries the token: the page's pictures and links must not get it.
    response.headers = {
        {"Cache-Control", "no-store"}, {"Referrer-Policy", "no-referrer"}, {"X-Content-Type-Options", "nosniff"}};
    if (rest.empty()) {
        response.contentType = "text/html; charset=GBK";
        response.body = page;
    } else if (rest == "live.js") {
        response.contentType = "text/javascript; charset=utf-8";
        response.body = script;
    } else if (rest == "events") {
        if (streams >= kMostStreams || ended) return plain(503, "too many open pages\n");
        // The place is held while the answer lives: until the stream ends, or until the
        // connection goes before its stream began.
        ++streams;
        auto place = std::shared_ptr<void>(nullptr, [this](void*) {
            std::lock_guard released(mutex);
            --streams;
        });
        std::uint64_t after = 0;
        const std::string_view query = request.query;
        if (query.substr(0, 6) == "after=") after = numberIn(query.substr(6));
        after = std::max(after, numberIn(request.lastEventId));
        // Exactly so, without parameters (the stream is UTF-8 by definition): a cpp-httplib
        // built with compression compresses every other text type, and a compressor would
        // hold the events back.
        response.contentType = "text/event-stream";
        response.stream = [this, after, place](const platform::StreamWrite& write) { stream(after, write); };
    } else {
        return plain(404, "not found\n");
    }
    return response;
}

void LivePreviewServer::State::stream(std::uint64_t after, const platform::StreamWrite& write)
{
    std::unique_lock lock(mutex);
    std::uint64_t sent = after;
    std::string next = "retry: 1000\n\n";
    for (;;) {
        if (!next.empty()) {
            lock.unlock();
            const bool written = write(next);
            lock.lock();
            next.clear();
            if (!written) break;
        }
        if (ended) {
            lock.unlock();
            write("event: end\ndata: \n\n");
            lock.lock();
            break;
        }
        if (number > sent) {
            next = event;
            sent = number;
            continue;
        }
        if (!changed.wait_for(lock, kStreamKeepAlive, [&] { return ended || number > sent; })) next = ": \n\n";
    }
}

LivePreviewServer::LivePreviewServer() = default;

LivePreviewServer::~LivePreviewServer() { stop(); }

bool LivePreviewServer::running() const { return state_ != nullptr; }

std::string LivePreviewServer::address() const
{
    return state_ ? state_->origin + "/" + state_->token + "/" : std::string();
}

bool LivePreviewServer::start(std::string* problem)
{
    if (state_) return true;
    auto state = std::make_shared<State>();
    unsigned char secret[kTokenBytes];
    if (!platform::systemRandomBytes(secret, sizeof secret)) {
        if (problem != nullptr) *problem = "the system's random source cannot be read";
        return false;
    }
    state->token = hex(secret, sizeof secret);
    state->script = liveScript();
    State* raw = state.get();
    // host and origin are set before the first request can arrive: the port is known only
    // once bound, so the handler refuses everything until then (an empty host matches none).
    if (!state->server.start([raw](const platform::LoopbackRequest& request) { return raw->answer(request); },
                             kServerThreads, problem))
        return false;
    {
        std::lock_guard lock(state->mutex);
        state->host = "127.0.0.1:" + std::to_string(state->server.port());
        state->origin = "http://" + state->host;
    }
    state_ = std::move(state);
    return true;
}

void LivePreviewServer::publish(const Text& moduleText)
{
    if (!state_) return;
    const Text composed = composePreviewPage(moduleText);
    std::lock_guard lock(state_->mutex);
    ++state_->number;
    state_->page = livePreviewPage(composed, state_->token, state_->number);
    state_->event = liveModuleEvent(moduleText, state_->number);
    state_->changed.notify_all();
}

void LivePreviewServer::stop()
{
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->ended = true;
        state_->changed.notify_all();
    }
    state_->server.stop();
    state_.reset();
}

}  // namespace zova
