// The window's picture fetcher against a local picture server: requests for one address
// share its download, background downloads take turns while urgent ones start at once,
// and withdrawn requests are never answered (and end their download when nobody else
// wants it).
#include "editor/picture_fetcher.h"
#include "editor/picture_server.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace zova {
namespace {

using testing::encodedPicture;
using testing::PictureServer;
using Download = PictureFetcher::Download;

class PictureFetcherTest : public ::testing::Test {
protected:
    // Asks for `path` of the server; its answer goes to answers[name].
    PictureFetcher::Ticket ask(const char* name, const QString& address, bool urgent = false,
                               qint64 maximumBytes = PictureFetcher::kDefaultMaximumBytes)
    {
        PictureFetcher::Request request;
        request.urgent = urgent;
        request.maximumBytes = maximumBytes;
        request.timeoutMilliseconds = 20000;
        // Runs on the worker: what it returns must reach `done` unchanged.
        request.prepare = [](const Download& download) -> std::any { return download.bytes.size(); };
        request.context = &context;
        request.done = [this, name](const Download& download, std::any& prepared) {
            EXPECT_EQ(std::any_cast<qsizetype>(prepared), download.bytes.size()) << name;
            answers.emplace(name, download);
        };
        return fetcher->fetch(address, std::move(request));
    }
    bool answered(std::initializer_list<const char*> names) const
    {
        for (const char* name : names) {
            if (answers.count(name) == 0) return false;
        }
        return true;
    }

    PictureServer server;
    QObject context;
    std::unique_ptr<PictureFetcher> fetcher = std::make_unique<PictureFetcher>();
    std::map<std::string, Download> answers;
};

// One download answers every request for its address, each within its own size limit,
// and is announced once.
TEST_F(PictureFetcherTest, RequestsForOneAddressShareItsDownload)
{
    QSignalSpy downloaded(fetcher.get(), &PictureFetcher::downloaded);
    const QString slow = server.url("/slow.png");
    ask("marks", slow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits.load() == 1; }, 10000));
    EXPECT_TRUE(fetcher->isLoading(slow));
    ask("dialog", slow, true);
    ask("small limit", slow, true, 10);
    EXPECT_FALSE(fetcher->isIdle());
    server.releaseSlow();
    // Idle means every answer is queued already: without this thread taking a single event
    // in between, the events waiting for it deliver them all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fetcher->isIdle() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(fetcher->isIdle());
    EXPECT_TRUE(answers.empty());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(answered({"marks", "dialog", "small limit"}));

    const std::string small = encodedPicture(100, 100, "PNG");
    for (const char* name : {"marks", "dialog"}) {
        const Download& answer = answers.at(name);
        EXPECT_TRUE(answer.complete()) << name;
        EXPECT_EQ(answer.address, slow) << name;
        EXPECT_EQ(answer.bytes.toStdString(), small) << name;
    }
    EXPECT_FALSE(answers.at("small limit").complete());
    EXPECT_EQ(answers.at("small limit").failure, platform::HttpFailure::TooLarge);
    EXPECT_TRUE(answers.at("small limit").bytes.isEmpty());

    EXPECT_EQ(server.hitsOf("/slow.png"), 1);
    EXPECT_EQ(fetcher->downloadsStarted(), 1);
    ASSERT_EQ(downloaded.size(), 1);
    EXPECT_EQ(downloaded[0].at(0).value<Download>().bytes.toStdString(), small);
    EXPECT_FALSE(fetcher->isLoading(slow));

    // What the server answers other than the picture reaches the request as it is.
    ask("missing", server.url("/missing.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered({"missing"}); }, 20000));
    EXPECT_EQ(answers.at("missing").status, 404);
    EXPECT_FALSE(answers.at("missing").complete());
}

// Three background downloads at a time; the others wait, and one withdrawn while it waits
// never starts. An urgent request starts at once, ahead of them.
TEST_F(PictureFetcherTest, BackgroundDownloadsTakeTurnsAndUrgentOnesStartAtOnce)
{
    ask("slow 1", server.url("/slow.png?1"));
    ask("slow 2", server.url("/slow.png?2"));
    ask("slow 3", server.url("/slow.png?3"));
    const PictureFetcher::Ticket fourth = ask("slow 4", server.url("/slow.png?4"));
    const PictureFetcher::Ticket sized = ask("sized", server.url("/size/30x20.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hitsOf("/slow.png") == 3; }, 10000));
    EXPECT_TRUE(fetcher->isWaiting(fourth));
    EXPECT_TRUE(fetcher->isWaiting(sized));

    ask("urgent", server.url("/banner.png"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered({"urgent"}); }, 20000));
    EXPECT_TRUE(answers.at("urgent").complete());
    EXPECT_EQ(server.slowAnswered.load(), 0);  // it did not wait for a place

    fetcher->withdraw(fourth);
    EXPECT_FALSE(fetcher->isWaiting(fourth));
    server.releaseSlow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered({"slow 1", "slow 2", "slow 3", "sized"}); }, 20000));
    EXPECT_TRUE(answers.at("sized").complete());
    EXPECT_EQ(answers.count("slow 4"), 0u);
    EXPECT_EQ(server.hitsOf("/slow.png"), 3);
    EXPECT_EQ(fetcher->downloadsStarted(), 5);
}

// Withdrawing the only request of a download under way ends the download: its place is
// free long before the server answers, and nothing is delivered or announced.
TEST_F(PictureFetcherTest, WithdrawnDownloadEndsAndIsNeverDelivered)
{
    QSignalSpy downloaded(fetcher.get(), &PictureFetcher::downloaded);
    const PictureFetcher::Ticket slow = ask("slow", server.url("/slow.png"));
    ask("slow 2", server.url("/slow.png?2"));
    ask("slow 3", server.url("/slow.png?3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hitsOf("/slow.png") == 3; }, 10000));
    fetcher->withdraw(slow);
    EXPECT_FALSE(fetcher->isLoading(server.url("/slow.png")));
    // Takes the withdrawn download's place.
    ask("next", server.url("/banner.jpg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered({"next"}); }, 20000));
    EXPECT_EQ(server.slowAnswered.load(), 0);

    server.releaseSlow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered({"slow 2", "slow 3"}); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloaded.size() == 3; }, 5000));
    EXPECT_EQ(answers.count("slow"), 0u);
    for (const QList<QVariant>& announced : downloaded)
        EXPECT_NE(announced.at(0).value<Download>().address, server.url("/slow.png"));

    // A request whose context has gone is not answered either.
    auto* gone = new QObject;
    PictureFetcher::Request request;
    bool called = false;
    request.context = gone;
    request.done = [&called](const Download&, std::any&) { called = true; };
    fetcher->fetch(server.url("/banner.png"), std::move(request));
    delete gone;
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloaded.size() == 4; }, 20000));
    EXPECT_FALSE(called);
}

// Going away while downloads run and wait ends them instead of waiting for the server,
// which holds its answer until released (or ten seconds).
TEST_F(PictureFetcherTest, DestroyingTheFetcherEndsItsDownloads)
{
    ask("slow", server.url("/slow.png"));
    ask("urgent slow", server.url("/slow.png?urgent"), true);
    ask("slow 2", server.url("/slow.png?2"));
    ask("slow 3", server.url("/slow.png?3"));
    ask("waiting", server.url("/banner.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hitsOf("/slow.png") == 4; }, 10000));
    fetcher.reset();
    EXPECT_EQ(server.slowAnswered.load(), 0);
    EXPECT_EQ(server.hitsOf("/banner.png"), 0);
    EXPECT_TRUE(answers.empty());
    server.releaseSlow();
}

}  // namespace
}  // namespace zova
