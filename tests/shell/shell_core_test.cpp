// The shell's logic without a display: the version notice page, which links may be
// opened, the single-instance decision and the process scan, the update-notice worker and
// the template download against local servers, and the forum page renderer, including a
// round trip through the real renderer and server programs.
#include "forum_pages.h"
#include "generator/forum_page.h"
#include "generator/template_download.h"
#include "generator/template_set.h"
#include "http/http_request.h"
#include "shell/single_instance.h"
#include "shell/update_notice.h"
#include "shell/workers.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <regex>

namespace zova {
namespace {

using shelltest::gbk;

std::string versionPage(const std::string& title, const std::string& post)
{
    return "<html><head><title>" + title + "</title></head><body><a href=\"http://forum.example/home\">首页</a>" +
           "<table><tr><td class=\"t_f\" id=\"postmessage_1\">" + post + "</td></tr></table>" +
           "<table><tr><td class=\"t_f\" id=\"postmessage_2\"><a "
           "href=\"http://reply.example/\">回复</a></td></tr></table>" +
           "</body></html>";
}

TEST(VersionPage, VersionLinkAndQuestion)
{
    const std::string post =
        "下载：<a href=\"https://dl.example/zova?v=2&x=1\">点此</a> 另见 <a href=\"http://b.example/\">b</a>";
    struct Case {
        const char* name;
        std::string page;
        std::string version;
        std::string link;
        bool ask;
    };
    const Case cases[] = {
        {"same version", versionPage("zovazedador1.0发布", post), "1.0", "https://dl.example/zova?v=2&x=1", false},
        {"newer version", versionPage("zovazedador1.1发布", post), "1.1", "https://dl.example/zova?v=2&x=1", true},
        {"blanks around", versionPage("zovazedador 2.3 正式版发布 - 论坛", post), " 2.3 正式版",
         "https://dl.example/zova?v=2&x=1", true},
        {"11.0 holds 1.0", versionPage("zovazedador11.0发布", post), "11.0", "https://dl.example/zova?v=2&x=1", false},
        {"1.01 holds 1.0", versionPage("zovazedador1.01发布", post), "1.01", "https://dl.example/zova?v=2&x=1", false},
        {"no 发布 after the name", versionPage("zovazedador1.1 released", post), "", "https://dl.example/zova?v=2&x=1",
         false},
        {"name in other case", versionPage("ZOVAZEDADOR1.1发布", post), "", "https://dl.example/zova?v=2&x=1", false},
        {"first name counts", versionPage("zovazedador 论坛", "zovazedador1.0发布 " + post),
         " 论坛</title></head><body><a href=\"http://forum.example/home\">首页</a><table><tr><td class=\"t_f\" "
         "id=\"postmessage_1\">zovazedador1.0",
         "https://dl.example/zova?v=2&x=1", false},
        {"post without a link", versionPage("zovazedador1.2发布", "新版本已发布，请到官网下载"), "1.2", "", true},
        {"no first post", "<title>zovazedador1.2发布</title><a href=\"http://x.example/\">x</a>", "1.2", "", true},
        {"empty page", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VersionNotice notice = parseVersionPage(gbk(c.page));
        EXPECT_EQ(notice.version, gbk(c.version));
        EXPECT_EQ(notice.link, gbk(c.link));
        EXPECT_EQ(notice.shouldAsk, c.ask);
    }
}

TEST(VersionPage, OnlyWebAddressesMayBeOpened)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://dl.example/zova", true},
        {"https://dl.example/zova?a=1&b=2", true},
        {"HTTPS://DL.EXAMPLE/", true},
        {"Http://dl.example/", true},
        {"http://", false},
        {"https://", false},
        {"", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"javascript:alert(1)", false},
        {"ftp://dl.example/zova", false},
        {" http://dl.example/", false},
        {"httpx://dl.example/", false},
        {"mailto:a@b.example", false},
    };
    for (const auto& [link, openable] : cases) {
        EXPECT_EQ(isOpenableLink(link), openable) << link;
    }
}

// What is handed to the system: blanks around the link gone, tabs and line breaks inside
// dropped, spaces inside written %20; then only web addresses pass.
TEST(VersionPage, LinksAreCleanedBeforeTheWebOnlyRule)
{
    const std::pair<std::string, std::string> cases[] = {
        {"http://host/download/zova 1.1.zip", "http://host/download/zova%201.1.zip"},
        {" http://dl.example/zova-1.1.zip ", "http://dl.example/zova-1.1.zip"},
        {"\t https://dl.example/a b  c?x=1 2#p q\r\n", "https://dl.example/a%20b%20%20c?x=1%202#p%20q"},
        {"http://dl.example/zo\nva\t.zip", "http://dl.example/zova.zip"},
        {"\xE3\x80\x80http://dl.example/新版本.zip\xE3\x80\x80", "http://dl.example/新版本.zip"},  // full-width blanks
        {"http://dl.example/already%20encoded", "http://dl.example/already%20encoded"},
        {" HTTPS://DL.EXAMPLE/ ", "HTTPS://DL.EXAMPLE/"},
        // The rule still holds after the cleaning.
        {" file:///etc/passwd", ""},
        {"  javascript:alert(1) ", ""},
        {" /usr/bin/xterm", ""},
        {"ftp://dl.example/a b", ""},
        {"http:// ", ""},
        {"h ttp://dl.example/", ""},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& [link, cleaned] : cases) {
        SCOPED_TRACE(link);
        EXPECT_EQ(linkToOpen(gbk(link)), gbk(cleaned));
    }
}

TEST(SingleInstance, EarlierCopyDecides)
{
    // The fixed point of the table: pid 100, started at tick 500. An entry wins over it with a
    // lower start tick or, at the same tick, with a lower pid.
    const ProcessEntry self{100, "zovazedador", 500};
    struct Case {
        const char* name;
        std::vector<ProcessEntry> others;
        long expectedPid;  // 0: none
    };
    // The order is strict, so of two copies exactly one gives way. At tick 500, pid 99 beats 100,
    // while 101 does not; seen from 101, 100 would be the earlier one. Without the pid as
    // tie-break, two copies started within one tick could both stay or both leave. The "alone" row
    // lists the process itself, which must not count as its own predecessor.
    const Case cases[] = {
        {"alone", {{100, "zovazedador", 500}, {7, "bash", 10}}, 0},
        {"earlier copy", {{100, "zovazedador", 500}, {42, "zovazedador", 400}}, 42},
        {"earlier copy, name in other case", {{42, "ZovaZedador", 400}}, 42},
        {"later copy only: this one stays", {{142, "zovazedador", 600}}, 0},
        {"same start, lower pid", {{99, "zovazedador", 500}}, 99},
        {"same start, higher pid", {{101, "zovazedador", 500}}, 0},
        {"longer names do not count", {{1, "zovazedador-old", 1}, {2, "xzovazedador", 1}, {3, "zovazedador.sh", 1}}, 0},
        {"shorter name does not count", {{1, "zovazedado", 1}}, 0},
        {"the earliest of several", {{50, "zovazedador", 300}, {40, "ZOVAZEDADOR", 200}, {60, "zovazedador", 450}}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto earlier = earlierInstance(self, c.others);
        // Zero can stand for "none" because no row uses it as a pid.
        EXPECT_EQ(earlier ? earlier->pid : 0, c.expectedPid);
    }
    // An empty name matches nothing, not even another empty one. Pid 1 with start tick 1 would
    // otherwise win over tick 500.
    EXPECT_FALSE(earlierInstance(ProcessEntry{100, "", 500}, {{1, "", 1}}));
    EXPECT_FALSE(sameExecutableName("", ""));
    EXPECT_TRUE(sameExecutableName("ZOVA.bin", "zova.BIN"));
}

// The scan begun on a thread of its own gives the answer of the scan made in place, from
// the platform it was given; the platform is asked once.
TEST(SingleInstance, ScanBesideGivesTheSameAnswer)
{
    struct Listed : ProcessPlatform {
        std::vector<ProcessEntry> processes;
        mutable std::atomic<int> asked{0};
        std::vector<ProcessEntry> userProcesses(const std::string&) const override
        {
            ++asked;
            return processes;
        }
        ProcessEntry ownProcess() const override { return {100, "zovazedador", 500}; }
    };
    Listed alone;
    alone.processes = {{100, "zovazedador", 500}, {7, "bash", 10}};
    Listed second;
    second.processes = {{100, "zovazedador", 500}, {42, "ZOVAZEDADOR", 400}, {43, "zovazedador", 450}};
    EXPECT_FALSE(earlierInstanceBeside(alone).get());
    const auto earlier = earlierInstanceBeside(second).get();
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->pid, 42);
    EXPECT_EQ(alone.asked, 1);
    EXPECT_EQ(second.asked, 1);
}

// The scan of /proc sees a real process under the name of its executable file, also after
// that file was deleted, with a start time after this process's own.
TEST(SingleInstance, ProcessScanReadsExecutableNames)
{
    shelltest::TempDir dir;
    const auto probe = dir.path() / "ZovaProbe-Copy";
    std::filesystem::copy_file("/bin/sleep", probe);
    std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
    shelltest::Child child(probe.string(), {"30"});
    std::filesystem::remove(probe);

    const ProcessPlatform& platform = processPlatform();
    const ProcessEntry self = platform.ownProcess();
    EXPECT_EQ(self.pid, ::getpid());
    EXPECT_EQ(self.executableName, std::filesystem::path(program_invocation_name).filename().string());

    std::optional<ProcessEntry> found;
    ASSERT_TRUE(shelltest::waitUntil(
        [&] {
            for (const ProcessEntry& p : platform.userProcesses()) {
                if (p.pid == child.pid() && p.executableName == "ZovaProbe-Copy") found = p;
            }
            return found.has_value();
        },
        std::chrono::seconds(10)));
    EXPECT_GE(found->startTicks, self.startTicks);
    EXPECT_GT(found->startTicks, 0u);

    // Asked for the processes under the probe's name, in other letter case: the probe, and
    // nothing under another name.
    const std::vector<ProcessEntry> named = platform.userProcesses("zovaprobe-COPY");
    EXPECT_TRUE(std::any_of(named.begin(), named.end(), [&](const ProcessEntry& p) { return p.pid == child.pid(); }));
    for (const ProcessEntry& p : named)
        EXPECT_EQ(p.executableName, "ZovaProbe-Copy") << p.pid;

    // Seen from the probe, this process is no copy of it; seen as a copy named like the
    // probe, the probe started later and gives way to nobody.
    EXPECT_FALSE(earlierInstance(*found, platform.userProcesses()));
    EXPECT_EQ(instanceKey("ZovaProbe-Copy"), instanceKey("zovaprobe-copy"));
    EXPECT_NE(instanceKey("ZovaProbe-Copy"), instanceKey("ZovaProbe"));
}

TEST(UpdateNotice, WorkerAsksOnlyForANewerVersion)
{
    shelltest::PageServer server;
    const std::string target = "/forum.php?mod=viewthread&tid=5";
    const std::string link = "https://dl.example/zova-1.1";
    const struct {
        std::string version;
        int asks;
    } cases[] = {{"1.1", 1}, {"1.0", 0}, {"21.05", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        server.setPage(target, versionPage("zovazedador" + c.version + "发布", "<a href=\"" + link + "\">下载</a>"));
        UpdateLink kept;
        kept.set("stale");
        std::vector<Text> asked;
        runUpdateNotice(Text(server.base()), kept, [&](const Text& l) { asked.push_back(l); });
        ASSERT_EQ(static_cast<int>(asked.size()), c.asks);
        if (c.asks) {
            EXPECT_EQ(asked[0], Text(link));
        }
        EXPECT_EQ(kept.get(), Text(link));
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET " + target + " HTTP/1.1");
}

TEST(UpdateNotice, UnreachableServerAsksNothing)
{
    std::string base;
    {
        shelltest::PageServer closed;
        base = closed.base();
    }
    UpdateLink kept;
    kept.set("stale");
    int asks = 0;
    const std::string failure = runUpdateNotice(Text(base), kept, [&](const Text&) { ++asks; });
    EXPECT_EQ(asks, 0);
    EXPECT_EQ(kept.get(), Text());
    EXPECT_EQ(failure.rfind(base + "forum.php?mod=viewthread&tid=5: failed (", 0), 0u) << failure;
}

// What the worker hands to the diagnostics: nothing when the check was made, else the
// address and why.
TEST(UpdateNotice, WorkerSaysWhyNoCheckWasMade)
{
    shelltest::PageServer server;
    const std::string target = "/forum.php?mod=viewthread&tid=5";
    const std::string address = server.base() + target.substr(1);
    const std::pair<std::string, std::string> pages[] = {
        {versionPage("zovazedador1.0发布", ""), ""},
        {versionPage("zovazedador1.1发布", ""), ""},
        {"<html>no version here</html>", address + ": status 200, 28 bytes: the page names no version"},
    };
    for (const auto& [page, failure] : pages) {
        server.setPage(target, page);
        UpdateLink kept;
        EXPECT_EQ(runUpdateNotice(Text(server.base()), kept, nullptr), failure);
    }
}

// Stopping the workers while both wait for a server that never answers: the jobs end
// because their transfers were cancelled (the transfers' own time-out is a minute).
TEST(Workers, StopCancelsTransfersThatWaitForAnAnswer)
{
    shelltest::PageServer silent(0, /*silent=*/true);
    const Text base(silent.base());
    std::string versionFailure, templateFailure;
    UpdateLink kept;
    Workers workers;
    workers.start(
        [&](const std::atomic<bool>& cancel) { versionFailure = runUpdateNotice(base, kept, nullptr, &cancel); });
    workers.start([&](const std::atomic<bool>& cancel) { templateFailure = fetchTemplateSet(base, &cancel).failure; });
    ASSERT_TRUE(silent.waitForRequests(2, std::chrono::seconds(20)));
    workers.stop();
    EXPECT_EQ(versionFailure, silent.base() + "forum.php?mod=viewthread&tid=5: failed (cancelled)");
    EXPECT_EQ(templateFailure, silent.base() + "forum.php?mod=viewthread&tid=4: failed (cancelled)");
    workers.stop();  // a second stop does nothing
}

forum::TemplateSources sampleSources()
{
    return {
        "<div class=\"card\" style=\"width:海报宽度px\">\n<a href=\"链接地址1\"><img "
        "src=\"图片地址1\"></a>\r\n轮播图区域 控制柄区域\n",
        "<p><a href=\"链接地址\" target=\"_blank\"><img src=\"图片地址\" /></a></p>",
        "<div class=\"thumbs\">\n\n缩略图 边框色 &amp; 1 &lt 2 &#58;</div>\n", "<span>图片地址</span>"};
}

TemplateSet gbkSet(const forum::TemplateSources& s) { return TemplateSet{gbk(s[0]), gbk(s[1]), gbk(s[2]), gbk(s[3])}; }

TEST(ForumPages, EscapingIsTheInverseOfTheDownload)
{
    // The colon travels as "冒" and is turned back by the download, which is why a source holding
    // that character itself is refused.
    EXPECT_EQ(forum::escapeTemplate("<a href=\"x:y\">"), "&lt;a href=&quot;x冒y&quot;&gt;");
    // The tag goes before the whole line end, so "\r\n" stays together, and a lone "\r" is no line
    // end. The line break remains beside the tag, and the download removes only the tag.
    EXPECT_EQ(forum::escapeTemplate("a\nb\r\nc\rd"), "a<br />\nb<br />\r\nc\rd");
    EXPECT_EQ(forum::escapeTemplate("&amp; 宽度"), "&amp; 宽度");

    std::string page, error;
    const auto sources = sampleSources();
    ASSERT_TRUE(forum::renderTemplatePage(sources, page, error)) << error;
    // The parser is fed the local charset, so the UTF-8 page is converted first, without any
    // server in between.
    EXPECT_EQ(templateSetFromForumPage(utf8ToLocal(page)), gbkSet(sources));
}

TEST(ForumPages, TemplatesTheDownloadWouldChangeAreRefused)
{
    // Each text would come back different or break the page. "a|b" would be split into two parts,
    // "&lt;" would return as "<", and an empty source would leave fewer than four non-empty parts.
    // Entities and tags are caught in any case, as "&GT;" and "<BR />" show. The zero byte needs
    // the explicit length 3, or the string would end after "a".
    const std::pair<const char*, std::string> cases[] = {
        {"bar", "a|b"},
        {"colon stand-in", "冒号"},
        {"entity lt", "1 &lt; 2"},
        {"entity gt in capitals", "&GT;"},
        {"entity quot", "&quot;"},
        {"entity nbsp", "a&Nbsp;b"},
        {"line break tag", "a<BR />b"},
        {"list item tag", "<ul><li>x</ul>"},
        {"outside GBK", "emoji 😀"},
        {"empty", ""},
        {"zero byte", std::string("a\0b", 3)},
    };
    for (const auto& [name, bad] : cases) {
        SCOPED_TRACE(name);
        // Steps from slot 0 to slot 3, so the first and the last template are tried with each bad
        // text.
        for (int slot = 0; slot < 4; slot += 3) {
            auto sources = sampleSources();
            sources[slot] = bad;
            std::string page = "untouched", error;
            EXPECT_FALSE(forum::renderTemplatePage(sources, page, error));
            // A refusal has to come with a reason, because the caller has nothing else to report.
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(ForumPages, VersionPageReadsBack)
{
    std::string page, error;
    ASSERT_TRUE(forum::renderVersionPage("1.2", "https://dl.example/get?a=1&b=2", page, error)) << error;
    const VersionNotice notice = parseVersionPage(utf8ToLocal(page));
    EXPECT_EQ(notice.version, Text("1.2"));
    EXPECT_EQ(notice.link, Text("https://dl.example/get?a=1&b=2"));
    EXPECT_TRUE(notice.shouldAsk);

    for (const auto& [version, link] : std::vector<std::pair<std::string, std::string>>{{"", "http://a/"},
                                                                                        {"1.2发布", "http://a/"},
                                                                                        {"zovazedador2", "http://a/"},
                                                                                        {"1.2", "http://a/\"x"},
                                                                                        {"1.2", "http://a/<b>"}}) {
        EXPECT_FALSE(forum::renderVersionPage(version, link, page, error)) << version << " " << link;
    }
}

// The current template set is shared by the whole process, so each test starts by publishing a
// known one. Tests of failed downloads then compare pointers with sentinel_, which shows that the
// very same object is still current and not merely one with equal content.
class TemplateDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        sentinel_ = std::make_shared<const TemplateSet>(TemplateSet{"card", "slide", "thumbs", "thumb"});
        publishTemplateSet(sentinel_);
    }
    std::shared_ptr<const TemplateSet> sentinel_;
};

TEST_F(TemplateDownload, PublishesAPageWithFourParts)
{
    std::string page, error;
    const auto sources = sampleSources();
    ASSERT_TRUE(forum::renderTemplatePage(sources, page, error)) << error;
    shelltest::PageServer server;
    server.setPage("/forum.php?mod=viewthread&tid=4", page);

    const TemplateFetch fetch = fetchTemplateSet(Text(server.base()));
    EXPECT_TRUE(fetch);
    EXPECT_EQ(fetch.failure, "");
    // Compared by content, as a successful download publishes a new object.
    EXPECT_EQ(*currentTemplateSet(), gbkSet(sources));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(shelltest::PageServer::targetOf(server.requests()[0]), "/forum.php?mod=viewthread&tid=4");
}

TEST_F(TemplateDownload, KeepsTheCurrentSetWithoutFourNonEmptyParts)
{
    const std::string start = kTemplateBodyStart;
    const std::string end = kTemplateBodyEnd;
    const std::pair<const char*, std::string> pages[] = {
        {"no markers", "<html>A|B|C|D</html>"},
        {"no end marker", start + "A|B|C|D"},
        {"three parts", start + "A|B|C" + end},
        {"an empty part", start + "A||C|D" + end},
        {"an empty last part", start + "A|B|C|" + end},
        {"zero byte before the end marker", start + "A|B|C|D" + std::string(1, '\0') + end},
        {"empty page", ""},
    };
    shelltest::PageServer server;
    for (const auto& [name, page] : pages) {
        SCOPED_TRACE(name);
        server.setPage("/forum.php?mod=viewthread&tid=4", page);
        const TemplateFetch fetch = fetchTemplateSet(Text(server.base()));
        EXPECT_FALSE(fetch);
        EXPECT_EQ(fetch.failure, server.base() + "forum.php?mod=viewthread&tid=4: status 200, " +
                                     std::to_string(page.size()) +
                                     " bytes: the page does not yield four non-empty template parts");
        EXPECT_EQ(currentTemplateSet(), sentinel_);
    }

    std::string base;
    {
        shelltest::PageServer closed;
        base = closed.base();
    }
    const TemplateFetch unreachable = fetchTemplateSet(Text(base));
    EXPECT_FALSE(unreachable);
    EXPECT_EQ(unreachable.failure.rfind(base + "forum.php?mod=viewthread&tid=4: failed (", 0), 0u)
        << unreachable.failure;
    EXPECT_EQ(currentTemplateSet(), sentinel_);

    // A page with five parts is still a page with four: the fifth is dropped.
    server.setPage("/forum.php?mod=viewthread&tid=4", start + "A|B|C|D|E" + end);
    EXPECT_TRUE(fetchTemplateSet(Text(server.base())));
    EXPECT_EQ(*currentTemplateSet(), (TemplateSet{"A", "B", "C", "D"}));
}

// The bundled templates rendered by the real renderer, served by the real server and
// downloaded by the program's own code come back as they are in the source files.
TEST_F(TemplateDownload, RoundTripThroughRendererAndServer)
{
    shelltest::TempDir dir;
    const auto pages = dir.path() / "pages";
    const std::filesystem::path templates = ZOVA_TEMPLATES_DIR;
    {
        shelltest::Child render(ZOVA_RENDER_TOOL,
                                {templates.string(), pages.string(), "1.1", "https://dl.example/zova"}, {},
                                (dir.path() / "render.log").string());
        const auto status = render.waitFor(std::chrono::seconds(30));
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << shelltest::readFile(dir.path() / "render.log");
    }

    const auto log = dir.path() / "server.log";
    shelltest::Child server(ZOVA_TEMPLATE_SERVER, {pages.string(), "0"}, {}, log.string());
    int port = 0;
    ASSERT_TRUE(shelltest::waitUntil(
        [&] {
            std::smatch m;
            const std::string text = shelltest::readFile(log);
            if (std::regex_search(text, m, std::regex("listening on ([0-9]+)"))) port = std::stoi(m[1]);
            return port > 0;
        },
        std::chrono::seconds(10)));
    const Text base = Text("http://127.0.0.1:" + std::to_string(port) + "/");

    ASSERT_TRUE(fetchTemplateSet(base));
    const forum::TemplateSources sources{
        shelltest::readFile(templates / "card-page.html"), shelltest::readFile(templates / "slide.html"),
        shelltest::readFile(templates / "thumb-page.html"), shelltest::readFile(templates / "thumb.html")};
    EXPECT_EQ(*currentTemplateSet(), gbkSet(sources));

    std::vector<Text> asked;
    UpdateLink kept;
    runUpdateNotice(base, kept, [&](const Text& link) { asked.push_back(link); });
    EXPECT_EQ(asked, std::vector<Text>{Text("https://dl.example/zova")});

    EXPECT_TRUE(HttpRequest(base + "forum.php?mod=viewthread&tid=6").find("not found") != std::string::npos);
}

}  // namespace
}  // namespace zova
