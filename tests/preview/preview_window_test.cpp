// The preview window and the shop page in a real browser.
#include "support/browser.h"

#include "generator/assembly.h"
#include "generator/template_set.h"
#include "preview/preview_page.h"
#include "preview/preview_window.h"
#include "text/qt_text.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QMutex>
#include <QRegularExpression>
#include <QScreen>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace zova {
namespace {

using testing::runJs;
using testing::waitFor;

// Settings for a carousel of three slides, 1920 by 400 pixels each, in the given navigation style.
// The tests lean on these numbers: three slides, a module of 1920 by 400, and an index that wraps
// modulo 3.
CarouselSettings threeGroups(NavigationStyle style)
{
    CarouselSettings settings;
    settings.navigationStyle = style;
    // The shortest wait the tests use between slides: the carousel test has to see two automatic
    // changes, each within its 20 second limit.
    settings.slideInterval = "1";
    settings.leftArrowImage = fromQString(testing::pictureAddress(40, 70, QColor(40, 40, 40), "<"));
    settings.rightArrowImage = fromQString(testing::pictureAddress(40, 70, QColor(40, 40, 40), ">"));
    // Whatever groups default settings may hold are dropped, so that exactly the three pushed
    // below remain.
    settings.groups.clear();
    const QColor colours[] = {QColor(200, 60, 60), QColor(60, 160, 80), QColor(60, 90, 200)};
    for (int i = 0; i < 3; ++i)
        settings.groups.push_back(
            {fromQString(testing::pictureAddress(1920, 400, colours[i], QString::number(i + 1))), ""});
    return settings;
}

// Finds the first "zova" followed by 14 digits in the module text. The digits are the date and
// time the module was assembled with: 2026-12-13 19:05:03 gives zova20261213190503. Without a
// match the result is an empty string.
QString moduleIdOf(const Text& moduleText)
{
    return QRegularExpression(QStringLiteral("zova\\d{14}")).match(toQString(moduleText)).captured(0);
}

// The bytes of a composed page.
QByteArray bytesOf(const Text& page) { return QByteArray::fromStdString(page.bytes()); }

// Shows `page` in a fresh preview window of `windows` and waits until it has loaded.
PreviewWindow* openLoaded(PreviewWindowPlace& windows, const Text& page)
{
    // Deleted outright, because close() would only schedule the deletion and the old window would
    // still exist when open() runs.
    if (PreviewWindow* open = windows.current()) delete open;
    PreviewWindow* window = windows.open(bytesOf(page));
    bool loaded = false;
    QObject::connect(window, &PreviewWindow::pageLoaded, window, [&loaded](bool ok) { loaded = ok; });
    // A load that ends with ok == false leaves the flag unset, so it is waited out for the full
    // minute and reported the same way as a load that never ends. The expectation does not stop
    // the test; the caller gets the window either way.
    EXPECT_TRUE(waitFor([&] { return loaded; }, 60000)) << "the page did not load";
    // Size checks, screenshots and mouse input need a window that is really on screen, not just
    // one that has loaded its page.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
}

// Gives an element's rectangle in page coordinates. getBoundingClientRect counts from the visible
// area, so the scroll offset is added: top 50 with scrollY 300 gives 350. The selector is pasted
// between single quotes in the script and so must not contain one.
QRectF rectOf(QWebEnginePage* page, const QString& selector)
{
    const QVariantList r =
        runJs(page, QStringLiteral(
                        "(function(){var e=document.querySelector('%1');if(!e)return [];"
                        "var r=e.getBoundingClientRect();return [r.left+scrollX,r.top+scrollY,r.width,r.height];})()")
                        .arg(selector))
            .toList();
    // The script returns an empty list when nothing matches the selector; that becomes an empty
    // rectangle, which callers can test with isEmpty().
    return r.size() == 4 ? QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble()) : QRectF();
}

// Saves what the window shows under the artifact directory, a string literal set at build time.
// The suffix in the name chooses the picture format. mkpath succeeds when the directory already
// exists, and if it cannot be made, the failure shows up in save().
void saveScreenshot(QWidget* window, const QString& name)
{
    QDir().mkpath(QStringLiteral(ZOVA_ARTIFACT_DIR));
    const QString path = QStringLiteral(ZOVA_ARTIFACT_DIR "/") + name;
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
}

TEST(PreviewWindow, HasItsDesignBeforeItOpens)
{
    // Made with new and without an owner, because the window deletes itself when it is closed; on
    // the stack it would be destroyed twice.
    auto* window = new PreviewWindow;
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("【效果预览窗口】 轮播工坊官方店铺：") + QString::fromLatin1(kShopAddress));
    EXPECT_EQ(window->geometry(), QRect(50, 50, 816, 545));
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    ASSERT_NE(window->view(), nullptr);
    EXPECT_EQ(window->view()->objectName(), QStringLiteral("彗星网页框1"));
    EXPECT_EQ(window->findChild<QWebEngineView*>(QStringLiteral("彗星网页框1")), window->view());
    EXPECT_EQ(window->view()->geometry(), QRect(0, 0, 808, 512));
    // A QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching the dead window.
    QPointer<PreviewWindow> guard(window);
    window->close();  // never shown: closing still deletes it
    // Delete-on-close goes through a deferred delete event, which is not delivered outside a
    // running event loop unless it is asked for by type, as here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(PreviewWindow, OpensSizedToTheScreenAndTheViewFollowsEveryResize)
{
    PreviewWindowPlace windows;
    PreviewWindow* window = openLoaded(windows, composePreviewPage("<p>module</p>"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->size(), screen.size());
    // The view keeps 20 pixels of the window's width free on the right and takes the full height:
    // a window of 1920 by 1040 has a view of 1900 by 1040.
    EXPECT_EQ(window->view()->geometry(), QRect(0, 0, window->width() - 20, window->height()));
    EXPECT_FALSE(window->isModal());

    // Wide and flat, narrow and tall, growing and shrinking, so a view that followed only one
    // direction or one dimension would be caught. For 640 by 480 the view must be 620 by 480.
    for (const QSize size : {QSize(1000, 700), QSize(640, 480), QSize(1500, 300), QSize(816, 545), QSize(300, 900)}) {
        // A maximised or full-screen window does not keep a size given by resize(), so the window
        // is put into its normal state first.
        window->showNormal();
        window->resize(size);
        // The window system may apply a new size later than the call, hence the wait. The
        // assertion stops the test here, since the view's size means nothing if the window's is
        // wrong.
        ASSERT_TRUE(waitFor([&] { return window->size() == size; }, 20000)) << size.width() << "x" << size.height();
        // Lets events still queued after the resize reach the window and its view before the
        // view's geometry is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(window->view()->geometry(), QRect(0, 0, size.width() - 20, size.height()))
            << size.width() << "x" << size.height();
    }
    window->close();
}

// Records every address the browser asks for; optionally stops those that would leave
// the machine.
class RequestRecorder : public QWebEngineUrlRequestInterceptor {
public:
    // With blockNetwork set, http and https requests are recorded and then stopped; other schemes,
    // such as data: or the preview's own, pass in both modes.
    explicit RequestRecorder(bool blockNetwork = false) : blockNetwork_(blockNetwork) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        QMutexLocker lock(&mutex);
        // Recorded before the decision to block, so asked() also finds addresses whose request was
        // stopped.
        urls.push_back(info.requestUrl());
        const QString scheme = info.requestUrl().scheme();
        if (blockNetwork_ && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) info.block(true);
    }
    bool asked(const QUrl& url)
    {
        QMutexLocker lock(&mutex);
        return std::find(urls.begin(), urls.end(), url) != urls.end();
    }
    // Guards urls. Both are public so that a test can walk the whole list; it must hold the mutex
    // while it does.
    QMutex mutex;
    std::vector<QUrl> urls;

private:
    bool blockNetwork_;
};

TEST(PreviewWindow, ShowsExactlyThePageWithTheModuleOnceAndFetchesNothing)
{
    PreviewWindowPlace windows;
    RequestRecorder recorder;
    // Set before the window opens, so that the request for the page itself is recorded too. The
    // profile does not take ownership: the recorder has to be detached before it goes out of
    // scope.
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&recorder);

    // A fixed date and time instead of the current one makes the module's id predictable for the
    // check below.
    const Text module = assembleModuleText(threeGroups(NavigationStyle::ControlCard), bundledTemplateSet(),
                                           DateTime{2026, 12, 13, 19, 5, 3});
    const QString id = moduleIdOf(module);
    ASSERT_EQ(id, QStringLiteral("zova20261213190503"));
    const Text composed = composePreviewPage(module);
    PreviewWindow* window = openLoaded(windows, composed);
    QWebEnginePage* page = window->view()->page();

    // The bytes the browser received are the page, byte for byte, decoded as GBK.
    runJs(page,
          QStringLiteral(
              "(function(){var x=new XMLHttpRequest();x.open('GET',location.href);"
              "x.responseType='arraybuffer';x.onerror=function(){window.zovaRaw='failed';};"
              "x.onload=function(){var u=new Uint8Array(x.response),s='';"
              "for(var i=0;i<u.length;i++)s+=String.fromCharCode(u[i]);window.zovaRaw=btoa(s);};x.send();})();0"));
    // The request made in the page is asynchronous, so its result is left in window.zovaRaw and
    // polled for here. On an error the value is 'failed', which is not empty either: the wait ends
    // at once and the comparison of the bytes fails.
    QString raw;
    ASSERT_TRUE(waitFor([&] { return !(raw = runJs(page, QStringLiteral("window.zovaRaw||''")).toString()).isEmpty(); },
                        60000));
    // The bytes travel as base64, which is plain ASCII, so neither the script's strings nor
    // toLatin1() can change a byte above 127 on the way.
    EXPECT_EQ(QByteArray::fromBase64(raw.toLatin1()), bytesOf(composed));
    EXPECT_EQ(window->page(), bytesOf(composed));
    EXPECT_EQ(runJs(page, QStringLiteral("document.characterSet")).toString(), QStringLiteral("GBK"));
    EXPECT_EQ(runJs(page, QStringLiteral("document.title")).toString(), QStringLiteral("轮播工坊官方店铺 - 京东"));

    // The shop's own scripts ran to their ends.
    EXPECT_TRUE(runJs(page, QStringLiteral("typeof pageConfig.timing.domReady==='number'&&"
                                           "typeof pageConfig.timing.modules==='number'"))
                    .toBool());

    // The module stands once, in the full-width auto-width area; the marker is gone.
    EXPECT_EQ(runJs(page, QStringLiteral("document.documentElement.outerHTML.toLowerCase()"
                                         ".indexOf('fgdgfffffffffffffffddsfd')"))
                  .toInt(),
              -1);
    // The id stands on one element and the slide class on three, one for each group: the module
    // was neither inserted twice nor were its slides duplicated.
    EXPECT_EQ(runJs(page, QStringLiteral("document.querySelectorAll('#%1').length").arg(id)).toInt(), 1);
    EXPECT_EQ(runJs(page, QStringLiteral("document.querySelectorAll('.%1-slide').length").arg(id)).toInt(), 3);
    // Climbs from the module to the area around it and joins three attributes into one string, so
    // a single comparison shows that the module landed in the full-width layout and not in the
    // shop sign's area of the same class.
    EXPECT_EQ(
        runJs(page, QStringLiteral("(function(){var a=document.getElementById('%1').closest('.userDefinedArea');"
                                   "return a.getAttribute('style')+'|'+a.parentNode.getAttribute('module-function')+'|'"
                                   "+a.closest('.J_LayoutWrap').getAttribute('layout-name');})()")
                        .arg(id))
            .toString(),
        QStringLiteral("width:auto;|autoCenter|通栏布局（100%）"));

    // Nothing left the machine: only the page itself and data: pictures were asked for.
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
    // Held for the whole loop, because the list is read directly here and not through asked().
    QMutexLocker lock(&recorder.mutex);
    // With an empty list the loop below would check nothing and pass; this shows that the recorder
    // did see the window's requests.
    EXPECT_FALSE(recorder.urls.empty());
    for (const QUrl& url : recorder.urls)
        EXPECT_TRUE(url.scheme() == QLatin1String(kPreviewScheme) || url.scheme() == QLatin1String("data"))
            << url.toString().left(120).toStdString();
    window->close();
}

// Relative addresses lead to the shop's address; scheme-relative ones, as the marketplace
// writes its picture addresses, keep their own host (and port) and go over https, as on
// the live shop page.
TEST(PreviewWindow, RelativeAddressesResolveAgainstTheShopAddress)
{
    PreviewWindowPlace windows;
    // Only the addresses asked for matter here, not the answers, so everything bound for the
    // network is stopped after it has been recorded.
    RequestRecorder recorder(true);
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&recorder);
    const struct {
        const char* given;
        const char* asked;
    } pictures[] = {
        {"pictures/banner.png?v=2", "https://mall.jd.com/pictures/banner.png?v=2"},
        {"/cms/top.png", "https://mall.jd.com/cms/top.png"},
        {"//img10.360buyimg.com/cms/jfs/t553/a.jpg", "https://img10.360buyimg.com/cms/jfs/t553/a.jpg"},
        {"//img.example.com:8443/b.png?x=1&y=2", "https://img.example.com:8443/b.png?x=1&y=2"},
    };
    QString images;
    for (const auto& picture : pictures)
        images += QStringLiteral("<img src=\"%1\">").arg(QLatin1String(picture.given));
    PreviewWindow* window =
        openLoaded(windows, composePreviewPage(fromQString(images) + "<a id=\"link\" href=\"view_page-1.html\">x</a>"));
    // Ties the table to kShopAddress: if the shop address changes and the expected addresses do
    // not, the test stops here instead of waiting for requests that cannot come.
    ASSERT_EQ(QUrl(QString::fromLatin1(kShopAddress)).resolved(QUrl("pictures/banner.png?v=2")),
              QUrl(pictures[0].asked));
    for (const auto& picture : pictures)
        EXPECT_TRUE(waitFor([&] { return recorder.asked(QUrl(QString::fromLatin1(picture.asked))); }, 20000))
            << picture.given;
    const QUrl shop(QString::fromLatin1(kShopAddress));
    // A relative link leads to the shop's page of that name.
    runJs(window->view()->page(), QStringLiteral("document.getElementById('link').click();0"));
    // The link's request is blocked like the pictures', so the page never arrives; what counts is
    // the address it was asked under.
    EXPECT_TRUE(waitFor([&] { return recorder.asked(shop.resolved(QUrl("view_page-1.html"))); }, 20000));
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
    window->close();
}

// Serves one picture on this machine and writes down what was asked for.
class PictureServer {
public:
    // Builds the picture and the route first, then binds the port, and starts the thread last. The
    // thread thus finds everything it reads in place, and port() is valid as soon as the
    // constructor returns.
    explicit PictureServer(const QSize& size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        png_ = buffer.data().toStdString();
        // The pattern is matched against the path without its query, while request.target keeps
        // the query: second.png?v=1 is served by this route and written down with its ?v=1.
        server_.Get(R"(/pictures/.*\.png)", [this](const httplib::Request& request, httplib::Response& response) {
            {
                // Requests are handled on the server's threads while the test calls asked(), so
                // the list needs the lock. The inner block releases it before the answer is filled
                // in.
                std::lock_guard lock(mutex_);
                asked_.push_back(request.target);
            }
            response.set_content(png_, "image/png");
        });
        // Port 0 style binding: the system picks a free port, so parallel runs do not collide. A
        // failure gives a value that is not positive, which the test checks for.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind() does not return until the server is stopped, so it needs a thread of
        // its own.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~PictureServer()
    {
        // The order matters: stop() makes the listening call return, and join() would wait for
        // ever without it. The thread must be joined before it is destroyed, or the program is
        // terminated.
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    // The target is compared as the browser sent it, path and query together.
    bool asked(const std::string& target)
    {
        std::lock_guard lock(mutex_);
        return std::find(asked_.begin(), asked_.end(), target) != asked_.end();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string png_;
    std::mutex mutex_;
    std::vector<std::string> asked_;
};

// A carousel whose first picture is given scheme-relative, on a server of this machine:
// the picture loads from that server (over http there: a picture server of the
// designer's own has no certificate).
TEST(PreviewWindow, SchemeRelativePictureLoadsFromItsOwnHost)
{
    PreviewWindowPlace windows;
    // An unusual size, so that a picture measured as 37 by 23 in the page can be recognised as the
    // one from this server.
    PictureServer server(QSize(37, 23));
    ASSERT_GT(server.port(), 0);
    const QString first = QStringLiteral("//127.0.0.1:%1/pictures/first.png").arg(server.port());
    const QString second = QStringLiteral("//127.0.0.1:%1/pictures/second.png?v=1").arg(server.port());
    CarouselSettings settings;
    settings.leftArrowImage = fromQString(testing::pictureAddress(40, 70, QColor(40, 40, 40), "<"));
    settings.rightArrowImage = fromQString(testing::pictureAddress(40, 70, QColor(40, 40, 40), ">"));
    settings.groups = {{fromQString(first), ""}};
    const Text module = assembleModuleText(settings, bundledTemplateSet(), currentLocalDateTime());
    // The address must stand in the module just as it was given, because the picture is looked up
    // below by that exact src text.
    ASSERT_NE(toQString(module).indexOf(first), -1);
    PreviewWindow* window = openLoaded(
        windows,
        composePreviewPage(module + fromQString(QStringLiteral("<img id=\"second\" src=\"%1\">").arg(second))));
    QWebEnginePage* page = window->view()->page();
    EXPECT_TRUE(waitFor([&] { return server.asked("/pictures/first.png"); }));
    EXPECT_TRUE(waitFor([&] {
        return runJs(page, QStringLiteral("(function(){var i=document.getElementById('second');"
                                          "return i.complete&&i.naturalWidth===37&&i.naturalHeight===23;})()"))
            .toBool();
    }));
    // No wait is needed: the server writes a request down before it answers, and the picture has
    // already been loaded.
    EXPECT_TRUE(server.asked("/pictures/second.png?v=1"));
    // getAttribute('src') gives the address as written, whereas the src property would give the
    // resolved one with a scheme and never match. -1 means no such picture is in the page, 0 that
    // it has not loaded.
    EXPECT_EQ(runJs(page, QStringLiteral("(function(){var i=Array.prototype.find.call(document.images,function(i)"
                                         "{return i.getAttribute('src')==='%1';});return i?i.naturalWidth:-1;})()")
                              .arg(first))
                  .toInt(),
              37);
    window->close();
}

TEST(PreviewWindow, CarouselSitsBetweenShopHeaderAndFooterAndWorksInBothStyles)
{
    PreviewWindowPlace windows;
    for (const NavigationStyle style : {NavigationStyle::ControlCard, NavigationStyle::Thumbnail}) {
        const char* name = style == NavigationStyle::ControlCard ? "card" : "thumb";
        SCOPED_TRACE(name);
        const Text moduleText = assembleModuleText(threeGroups(style), bundledTemplateSet(), currentLocalDateTime());
        const QString id = moduleIdOf(moduleText);
        PreviewWindow* window = openLoaded(windows, composePreviewPage(moduleText));
        QWebEnginePage* page = window->view()->page();
        // The index, from 0, of the navigation item that carries the module's "-cur" class, or -1
        // if none does. The navigation thus stands for the current slide in all the checks below.
        const QString current =
            QStringLiteral(
                "(function(){var n=document.querySelector('#%1 .%1-nav').children;"
                "for(var i=0;i<n.length;i++)if(n[i].classList.contains('%1-cur'))return i;return -1;})()")
                .arg(id);
        auto currentSlide = [&] { return runJs(page, current).toInt(); };

        // Shop header and sign above the module, the footer below, the module centred.
        const QRectF module = rectOf(page, QStringLiteral("#") + id);
        const QRectF header = rectOf(page, QStringLiteral("#header"));
        const QRectF sign = rectOf(page, QStringLiteral(".shop-sign-area"));
        const QRectF service = rectOf(page, QStringLiteral("#service-2014"));
        const QRectF footer = rectOf(page, QStringLiteral("#footer-2014"));
        const QRectF main = rectOf(page, QStringLiteral("#J_LayoutMain"));
        // A selector that matches nothing gives an empty rectangle; the comparisons of position
        // below would say nothing about the module then.
        ASSERT_FALSE(module.isEmpty());
        EXPECT_EQ(module.size(), QSizeF(1920, 400));
        EXPECT_LE(header.bottom(), sign.top());
        EXPECT_LE(sign.bottom(), module.top());
        EXPECT_LE(module.bottom(), service.top());
        EXPECT_LE(service.bottom(), footer.top());
        // Compared with the layout's centre and not the window's, with one pixel allowed for
        // rounding.
        EXPECT_NEAR(module.center().x(), main.center().x(), 1.0);

        // With an interval of one second the slides move by themselves, one at a time.
        const int first = currentSlide();
        ASSERT_GE(first, 0);
        // The carousel may already have moved since the page loaded, so the steps are counted from
        // whichever slide is up, with wrapping: from 2 it must go to 0 and then to 1.
        EXPECT_TRUE(waitFor([&] { return currentSlide() == (first + 1) % 3; }, 20000));
        EXPECT_TRUE(waitFor([&] { return currentSlide() == (first + 2) % 3; }, 20000));
        // The slide has come in: the carousel's motion is over, and the current slide stands
        // where its frame is.
        EXPECT_TRUE(waitFor(
            [&] {
                // Two conditions: no animation or transition is running anywhere in the module,
                // and the slide's top left corner is within half a pixel of that of the element
                // two levels above it. The navigation item can change before the slide has
                // arrived, so the class alone is not enough.
                return runJs(page, QStringLiteral("(function(){var m=document.getElementById('%1'),"
                                                  "s=m.querySelectorAll('.%1-slide')[%2];"
                                                  "if(!s||m.getAnimations({subtree:true}).length)return false;"
                                                  "var a=s.parentNode.parentNode.getBoundingClientRect(),"
                                                  "b=s.getBoundingClientRect();"
                                                  "return Math.abs(a.left-b.left)<0.5&&Math.abs(a.top-b.top)<0.5;})()")
                                       .arg(id)
                                       .arg(currentSlide()))
                    .toBool();
            },
            20000));
        saveScreenshot(window, QStringLiteral("preview-%1.png").arg(QLatin1String(name)));

        // Real clicks: hovering stops the timer, an arrow moves one slide, a navigation
        // item selects its own slide.
        QWidget* input = window->view()->focusProxy();
        ASSERT_NE(input, nullptr);
        // rectOf() answers in page coordinates, but the mouse needs a point in the visible area,
        // so the scroll offset is taken off again: a centre at 500 with scrollY 120 is clicked at
        // 380.
        auto centreOf = [&](const QString& selector) {
            const QRectF r = rectOf(page, selector);
            const QPointF scroll(runJs(page, QStringLiteral("scrollX")).toDouble(),
                                 runJs(page, QStringLiteral("scrollY")).toDouble());
            return (r.center() - scroll).toPoint();
        };
        const QPoint next = centreOf(QStringLiteral("#%1 .%1-next").arg(id));
        QTest::mouseMove(input, next);
        // Once the page sees the mouse over the module, the carousel holds still.
        EXPECT_TRUE(waitFor(
            [&] {
                return runJs(page, QStringLiteral("document.getElementById('%1').matches(':hover')").arg(id)).toBool();
            },
            20000));
        // Read only after the page reports the hover. Before that the timer could change the slide
        // between this reading and the click, and the expected index would be wrong.
        const int before = currentSlide();
        QTest::mouseClick(input, Qt::LeftButton, {}, next);
        EXPECT_TRUE(waitFor([&] { return currentSlide() == (before + 1) % 3; }, 20000)) << "arrow from " << before;
        // Two slides ahead, not one, so that a mere step forward cannot pass for a selection: from
        // slide 1 the target is 0, while a step would give 2.
        const int target = (currentSlide() + 2) % 3;
        // nth-child counts from 1 and target from 0, hence the added one.
        const QPoint item = centreOf(QStringLiteral("#%1 .%1-nav > :nth-child(%2)").arg(id).arg(target + 1));
        QTest::mouseMove(input, item);
        QTest::mouseClick(input, Qt::LeftButton, {}, item);
        EXPECT_TRUE(waitFor([&] { return currentSlide() == target; }, 20000)) << "item " << target;
        // The navigation item is only half of the proof; the slide it stands for must be visible
        // as well.
        EXPECT_TRUE(waitFor(
            [&] {
                return runJs(page, QStringLiteral(
                                       "getComputedStyle(document.querySelectorAll('#%1 .%1-slide')[%2]).visibility")
                                       .arg(id)
                                       .arg(target))
                           .toString() == QLatin1String("visible");
            },
            20000));
        window->close();
    }
}

TEST(PreviewWindow, ContextMenuDraggingAndSelectionAreCancelled)
{
    PreviewWindowPlace windows;
    const Text module =
        assembleModuleText(threeGroups(NavigationStyle::ControlCard), bundledTemplateSet(), currentLocalDateTime());
    const QString id = moduleIdOf(module);
    PreviewWindow* window = openLoaded(windows, composePreviewPage(module));
    QWebEnginePage* page = window->view()->page();

    // Events raised inside the module and on the shop's own text are cancelled by the
    // page's body handlers.
    for (const QString& target : {QStringLiteral("#%1 .%1-slide").arg(id), QStringLiteral("#footer-2014 .copyright")}) {
        // Each string is a script expression that makes the event. It must bubble to reach the
        // handlers on the body, and be cancelable, or defaultPrevented would stay false whatever
        // they return.
        for (const char* make : {"new MouseEvent('contextmenu',{bubbles:true,cancelable:true})",
                                 "new DragEvent('dragstart',{bubbles:true,cancelable:true})",
                                 "new Event('selectstart',{bubbles:true,cancelable:true})"}) {
            const QString script = QStringLiteral(
                                       "(function(){var e=%1;document.querySelector('%2').dispatchEvent(e);"
                                       "return e.defaultPrevented;})()")
                                       .arg(QLatin1String(make), target);
            EXPECT_TRUE(runJs(page, script).toBool()) << make << " on " << target.toStdString();
        }
    }

    // A real mouse drag across the footer text selects nothing; the same drag does
    // select once the page's handler is taken away.
    QWidget* input = window->view()->focusProxy();
    // Scrolling comes before the rectangle and the scroll offset are read, since both the offset
    // and the mouse points worked out from it depend on where the page stands.
    runJs(page, QStringLiteral("document.getElementById('footer-2014').scrollIntoView();0"));
    const QRectF text = rectOf(page, QStringLiteral("#footer-2014 .copyright"));
    const QPointF scroll(runJs(page, QStringLiteral("scrollX")).toDouble(),
                         runJs(page, QStringLiteral("scrollY")).toDouble());
    // A little inside the corner of the text, 5 pixels right and 8 down, so the press falls on the
    // element and not on its edge.
    const QPoint from = (text.topLeft() - scroll + QPointF(5, 8)).toPoint();
    const QPoint to = (text.center() - scroll).toPoint();
    // The page counts the mouse releases it has handled; the selection a drag makes is
    // settled by the time the page has handled its release, the last of its events.
    runJs(page, QStringLiteral("window.zovaReleases=0;"
                               "addEventListener('mouseup',function(){window.zovaReleases++;},true);0"));
    // The footer is on screen where the page says, for the input as for the page.
    ASSERT_TRUE(waitFor([&] {
        return runJs(page, QStringLiteral("(function(){var e=document.elementFromPoint(%1,%2);"
                                          "return !!e&&!!e.closest('#footer-2014 .copyright');})()")
                               .arg(from.x())
                               .arg(from.y()))
            .toBool();
    }));
    // Counts the drags sent, as window.zovaReleases counts those the page has handled. Neither is
    // reset between drags, so the second drag waits for a count of 2.
    int releases = 0;
    auto drag = [&] {
        // Clears what an earlier drag selected, so the text returned comes from this drag alone.
        runJs(page, QStringLiteral("getSelection().removeAllRanges();0"));
        QTest::mousePress(input, Qt::LeftButton, {}, from);
        // Ten small moves with a short pause before each, as a hand would make them; the last one
        // ends exactly on the target point. From x 100 to 200 they go 110, 120 and so on to 200.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(input, from + (to - from) * step / 10, 10);
        QTest::mouseRelease(input, Qt::LeftButton, {}, to);
        ++releases;
        EXPECT_TRUE(waitFor([&] { return runJs(page, QStringLiteral("window.zovaReleases")).toInt() >= releases; }))
            << "the page did not see the mouse released";
        return runJs(page, QStringLiteral("getSelection().toString()")).toString();
    };
    EXPECT_EQ(drag(), QString());
    // The counter-check: with the body's handler gone, the same gesture has to select something,
    // otherwise the empty selection above could just mean that the drag never worked.
    runJs(page, QStringLiteral("document.body.onselectstart=null;0"));
    // Each round of the wait makes a complete new drag, until one of them leaves a selection.
    EXPECT_TRUE(waitFor([&] { return !drag().isEmpty(); }, 20000))
        << "the drag gesture itself selects nothing: the test proves nothing";
    window->close();
}

}  // namespace
}  // namespace zova
