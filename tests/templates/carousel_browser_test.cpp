// The generated carousel in a real browser: module text assembled from the bundled
// templates, placed in a 990-pixel centred column like the shop page's module area.
#include "editor/carousel_settings.h"
#include "generator/assembly.h"
#include "generator/template_set.h"
#include "http/charset.h"
#include "http/qt_text.h"
#include "preview/preview_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#ifndef ZOVA_ARTIFACT_DIR
#define ZOVA_ARTIFACT_DIR "."
#endif

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zova {
namespace {

void processEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Slides in three clearly different colours, and two small arrow pictures.
void drawPictures(const QString& dir)
{
    const QColor colours[] = {QColor(200, 30, 30), QColor(30, 160, 40), QColor(30, 60, 200)};
    for (int i = 0; i < 3; ++i) {
        QImage slide(1920, 400, QImage::Format_RGB32);
        slide.fill(colours[i]);
        ASSERT_TRUE(slide.save(dir + QString("/p%1.png").arg(i + 1)));
    }
    QImage arrow(45, 80, QImage::Format_RGB32);
    arrow.fill(QColor(40, 40, 40));
    ASSERT_TRUE(arrow.save(dir + "/left.png"));
    arrow.fill(QColor(120, 120, 120));
    ASSERT_TRUE(arrow.save(dir + "/right.png"));
}

CarouselSettings threeGroups()
{
    CarouselSettings settings;
    settings.leftArrowImage = "left.png";
    settings.rightArrowImage = "right.png";
    settings.slideInterval = "100";  // effectively still, unless a test says otherwise
    settings.groups = {{"p1.png", "https://shop.example/one"}, {"p2.png", "https://shop.example/two"},
                       {"p3.png", "https://shop.example/three"}};
    return settings;
}

QString moduleHtml(const CarouselSettings& settings, int second)
{
    const Text module = assembleModuleText(settings, bundledTemplateSet(), DateTime{2026, 12, 13, 19, 5, second});
    return toQString(module);
}

QString moduleId(int second) { return QString("zova202612131905%1").arg(second, 2, 10, QChar('0')); }

// A page that keeps the script errors it reports.
class RecordingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList errors;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString&) override
    {
        if (level == ErrorMessageLevel) errors << QString("%1 (line %2)").arg(message).arg(line);
    }
};

class CarouselInBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pictures_.isValid());
        drawPictures(pictures_.path());
        view_ = std::make_unique<QWebEngineView>();
        page_ = new RecordingPage(view_.get());
        view_->setPage(page_);
        view_->resize(1600, 900);
        view_->show();
    }

    void TearDown() override
    {
        if (page_) {
            EXPECT_TRUE(page_->errors.isEmpty()) << "script errors: " << page_->errors.join("; ").toStdString();
        }
    }

    // Loads a host page: a 990-pixel column centred on the page, a block above and
    // below every module. `headScript` runs before any module.
    void load(const std::vector<QString>& modules, const QString& headScript = {})
    {
        QString body;
        for (const auto& module : modules) {
            body += "<div class=\"above\" style=\"height: 60px; background: #ccc\"></div>\n" + module +
                    "\n<div class=\"below\" style=\"height: 60px; background: #9c9\"></div>\n";
        }
        const QString page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>" + headScript +
                             "</script></head><body style=\"margin: 0\"><div style=\"width: 990px; margin: 0 auto\">" +
                             body + "</div></body></html>";
        bool finished = false;
        bool ok = false;
        QObject::connect(view_.get(), &QWebEngineView::loadFinished, view_.get(), [&](bool result) {
            finished = true;
            ok = result;
        });
        view_->setHtml(page, QUrl::fromLocalFile(pictures_.path() + "/"));
        for (int i = 0; i < 300 && !finished; ++i) processEventsFor(50);
        ASSERT_TRUE(ok) << "page did not load";
        // Every picture decoded, so sizes and screenshots are final.
        ASSERT_TRUE(waitFor("Array.from(document.images).every(i => i.complete && i.naturalWidth > 0)"));
    }

    QVariant js(const QString& script)
    {
        QVariant result;
        bool done = false;
        view_->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        for (int i = 0; i < 500 && !done; ++i) processEventsFor(10);
        EXPECT_TRUE(done) << "no answer to " << script.toStdString();
        return result;
    }

    // Polls a JavaScript condition until it holds; false after `timeoutMs`.
    bool waitFor(const QString& condition, int timeoutMs = 8000)
    {
        for (int waited = 0; waited <= timeoutMs; waited += 50) {
            if (js("!!(" + condition + ")").toBool()) return true;
            processEventsFor(50);
        }
        return false;
    }

    // Index of the current navigation item, -1 when none is marked.
    int current(const QString& id)
    {
        return js(QString("Array.from(document.querySelector('.%1-nav').children)"
                          ".findIndex(e => e.getAttribute('aria-current') === 'true')")
                      .arg(id))
            .toInt();
    }

    // Indices of the slides that are visible.
    QString visibleSlides(const QString& id)
    {
        return js(QString("Array.from(document.querySelectorAll('#%1 .%1-slide')).map((s, i) => "
                          "getComputedStyle(s).visibility === 'visible' ? i : -1).filter(i => i >= 0).join(',')")
                      .arg(id))
            .toString();
    }

    void click(const QString& selector) { js(QString("document.querySelector('%1').click()").arg(selector)); }

    double number(const QString& expression) { return js(expression).toDouble(); }

    void screenshot(const QString& name)
    {
        processEventsFor(300);
        QDir().mkpath(ZOVA_ARTIFACT_DIR);
        EXPECT_TRUE(view_->grab().save(QString(ZOVA_ARTIFACT_DIR) + "/" + name));
    }

    QTemporaryDir pictures_;
    std::unique_ptr<QWebEngineView> view_;
    RecordingPage* page_ = nullptr;
};

TEST_F(CarouselInBrowser, SitsCentredOnThePageAndReservesItsSlot)
{
    CarouselSettings settings = threeGroups();
    settings.cutAbove = "30";
    settings.groups[1].linkAddress = "";
    load({moduleHtml(settings, 1)});
    const QString id = moduleId(1);
    const QString module = QString("document.getElementById('%1').getBoundingClientRect()").arg(id);
    EXPECT_EQ(number(module + ".width"), 1920);
    EXPECT_EQ(number(module + ".height"), 400);
    // Centred on the page (the column's centre), not on the column's left edge.
    EXPECT_EQ(number(module + ".left + 960"), number("document.documentElement.clientWidth / 2"));
    // Pulled up by the cut above; the next block starts after the slot (400 - 10).
    const double aboveBottom = number("document.querySelector('.above').getBoundingClientRect().bottom");
    const double moduleTop = number(module + ".top");
    EXPECT_EQ(moduleTop, aboveBottom - 30);
    EXPECT_EQ(number("document.querySelector('.below').getBoundingClientRect().top"), moduleTop + 390);

    // Arrows 415 pixels from the module's edges: (1920 - 1000 - 90) / 2.
    const QString prev = QString("document.querySelector('.%1-prev').getBoundingClientRect()").arg(id);
    const QString next = QString("document.querySelector('.%1-next').getBoundingClientRect()").arg(id);
    EXPECT_EQ(number(prev + ".left") - number(module + ".left"), 415);
    EXPECT_EQ(number(module + ".right") - number(next + ".right"), 415);
    EXPECT_EQ(js(QString("['.%1-prev', '.%1-next'].map(s => document.querySelector(s))"
                         ".map(b => b.tagName + ' ' + b.getAttribute('aria-label')).join()")
                     .arg(id))
                  .toString(),
              "BUTTON 上一张,BUTTON 下一张");

    // Cards 20 x 5, the current one in the focus colour, the others in the default colour.
    const QString cards = QString("Array.from(document.querySelectorAll('.%1-nav > span'))").arg(id);
    EXPECT_EQ(js(cards + ".length").toInt(), 3);
    EXPECT_EQ(js(cards + ".map(c => c.offsetWidth + 'x' + c.offsetHeight).join(' ')").toString(), "20x5 20x5 20x5");
    EXPECT_EQ(js(cards + ".map(c => getComputedStyle(c).backgroundColor).join(' ')").toString(),
              "rgb(255, 255, 255) rgb(0, 0, 0) rgb(0, 0, 0)");
    EXPECT_EQ(visibleSlides(id), "0");

    // Links open in a new window; a slide without a link address is no link at all
    // (an empty href would open the page itself).
    EXPECT_EQ(js(QString("Array.from(document.querySelectorAll('#%1 .%1-slide'))"
                         ".map(a => a.hasAttribute('href') ? a.target + ' ' + a.href : 'no link').join(', ')")
                     .arg(id))
                  .toString(),
              "_blank https://shop.example/one, no link, _blank https://shop.example/three");
    screenshot("carousel-cards.png");
}

TEST_F(CarouselInBrowser, ShowsTheFirstSlideAtFullSizeWithoutScript)
{
    // The module as a page shows it before its script has run, or when scripts are off.
    QString module = moduleHtml(threeGroups(), 2);
    const qsizetype scriptStart = module.indexOf("<script>");
    const qsizetype scriptEnd = module.indexOf("</script>");
    ASSERT_GE(scriptStart, 0);
    ASSERT_GT(scriptEnd, scriptStart);
    module.remove(scriptStart, scriptEnd + 9 - scriptStart);
    load({module});
    const QString id = moduleId(2);
    EXPECT_EQ(current(id), -1) << "the navigation was marked by a script";
    EXPECT_EQ(visibleSlides(id), "0");
    const QString image = QString("document.querySelector('#%1 .%1-slide img').getBoundingClientRect()").arg(id);
    EXPECT_EQ(number(image + ".width"), 1920);
    EXPECT_EQ(number(image + ".height"), 400);
    EXPECT_EQ(number("document.querySelector('.below').getBoundingClientRect().top - "
                     "document.querySelector('.above').getBoundingClientRect().bottom"),
              390);
    screenshot("carousel-without-script.png");
}

TEST_F(CarouselInBrowser, AdvancesByItselfAndWrapsAround)
{
    CarouselSettings settings = threeGroups();
    settings.slideInterval = "1";
    load({moduleHtml(settings, 3)});
    const QString id = moduleId(3);
    for (int expected : {1, 2, 0}) {
        ASSERT_TRUE(waitFor(QString("document.querySelector('.%1-nav').children[%2].getAttribute('aria-current')")
                                .arg(id)
                                .arg(expected)))
            << "never reached slide " << expected;
        // When the leaving slide is out, only the current one is visible.
        EXPECT_TRUE(waitFor(QString("Array.from(document.querySelectorAll('#%1 .%1-slide')).filter(s => "
                                    "getComputedStyle(s).visibility === 'visible').length === 1")
                                .arg(id)));
    }
}

TEST_F(CarouselInBrowser, ArrowsMoveBothWaysAlongTheChosenAxis)
{
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        CarouselSettings settings = threeGroups();
        settings.verticalSliding = vertical;
        load({moduleHtml(settings, 4)});
        const QString id = moduleId(4);
        const QString axis = vertical ? "top" : "left";
        const QString other = vertical ? "left" : "top";
        // The leaving slide moves out along the axis by a whole slide, the other offset stays.
        const QString afterNext = js(QString("document.querySelector('.%1-next').click();"
                                             "const s = document.querySelectorAll('#%1 .%1-slide');"
                                             "[s[0].style.%2, getComputedStyle(s[0]).%3, s[1].style.%2].join(' ')")
                                         .arg(id, axis, other))
                                      .toString();
        EXPECT_EQ(afterNext, vertical ? "-400px 0px 0px" : "-1920px 0px 0px");
        EXPECT_EQ(current(id), 1);
        ASSERT_TRUE(waitFor(QString("getComputedStyle(document.querySelectorAll('#%1 .%1-slide')[0]).visibility"
                                    " === 'hidden'")
                                .arg(id)));
        EXPECT_EQ(visibleSlides(id), "1");
        click(QString(".%1-prev").arg(id));
        EXPECT_EQ(current(id), 0);
        click(QString(".%1-prev").arg(id));
        EXPECT_EQ(current(id), 2);
        EXPECT_TRUE(waitFor(QString("Array.from(document.querySelectorAll('#%1 .%1-slide')).map(s => "
                                    "getComputedStyle(s).visibility).join() === 'hidden,hidden,visible'")
                                .arg(id)));
        if (!vertical) screenshot("carousel-horizontal-after-arrows.png");
    }
}

TEST_F(CarouselInBrowser, CardsAndThumbnailsSelectTheirSlide)
{
    for (auto style : {NavigationStyle::ControlCard, NavigationStyle::Thumbnail}) {
        const bool cards = style == NavigationStyle::ControlCard;
        SCOPED_TRACE(cards ? "cards" : "thumbnails");
        CarouselSettings settings = threeGroups();
        settings.navigationStyle = style;
        load({moduleHtml(settings, 5)});
        const QString id = moduleId(5);
        const QString item = QString("document.querySelector('.%1-nav').children[%2]").arg(id);
        js(item.arg(2) + ".click()");
        EXPECT_EQ(current(id), 2);
        ASSERT_TRUE(waitFor(QString("Array.from(document.querySelectorAll('#%1 .%1-slide')).map(s => "
                                    "getComputedStyle(s).visibility).join() === 'hidden,hidden,visible'")
                                .arg(id)));
        js(item.arg(1) + ".click()");
        EXPECT_EQ(current(id), 1);
        // Keyboard: the items are focusable buttons with a label, Enter and Space work on them.
        EXPECT_EQ(js(item.arg(0) + ".getAttribute('role') + ' ' + " + item.arg(0) + ".tabIndex + ' ' + " +
                     item.arg(0) + ".getAttribute('aria-label')")
                      .toString(),
                  "button 0 第1张");
        // Real key presses through the browser, on the focused item.
        view_->activateWindow();
        view_->setFocus();
        js(item.arg(0) + ".focus()");
        ASSERT_TRUE(waitFor("document.activeElement === " + item.arg(0)));
        QTest::keyClick(view_->focusProxy(), Qt::Key_Return);
        EXPECT_TRUE(waitFor(item.arg(0) + ".getAttribute('aria-current')")) << "Enter did not select";
        js(item.arg(2) + ".focus()");
        QTest::keyClick(view_->focusProxy(), Qt::Key_Space);
        EXPECT_TRUE(waitFor(item.arg(2) + ".getAttribute('aria-current')")) << "Space did not select";
        // Keys elsewhere on the page are not the module's business.
        js("document.activeElement.blur()");
        QTest::keyClick(view_->focusProxy(), Qt::Key_Return);
        QTest::keyClick(view_->focusProxy(), Qt::Key_Left);
        QTest::keyClick(view_->focusProxy(), Qt::Key_Right);
        processEventsFor(300);
        EXPECT_EQ(current(id), 2);
        if (!cards) {
            // The strip: 3 x (150 + 2 + 3) = 465 wide at (1920 - 465) / 2 = 727.5 from the left.
            const QString strip = QString("document.querySelector('.%1-nav').getBoundingClientRect()").arg(id);
            const QString module = QString("document.getElementById('%1').getBoundingClientRect()").arg(id);
            EXPECT_EQ(number(strip + ".width"), 465);
            EXPECT_EQ(number(strip + ".left") - number(module + ".left"), 727.5);
            EXPECT_EQ(js(item.arg(1) + ".offsetWidth").toInt(), 152);
            EXPECT_EQ(js("getComputedStyle(" + item.arg(1) + ").borderTopColor").toString(), "rgb(255, 255, 255)");
            screenshot("carousel-thumbnails.png");
        }
    }
}

TEST_F(CarouselInBrowser, HideFlagsHideArrowsAndNavigation)
{
    for (auto style : {NavigationStyle::ControlCard, NavigationStyle::Thumbnail}) {
        for (int flags = 0; flags < 4; ++flags) {
            CarouselSettings settings = threeGroups();
            settings.navigationStyle = style;
            settings.hideArrows = (flags & 1) != 0;
            settings.noStyle = (flags & 2) != 0;
            load({moduleHtml(settings, 6)});
            const QString id = moduleId(6);
            const QString shown =
                js(QString("['.%1-prev', '.%1-next', '.%1-nav'].map(s => "
                           "getComputedStyle(document.querySelector(s)).display !== 'none').join()")
                       .arg(id))
                    .toString();
            const QString arrows = settings.hideArrows ? "false,false" : "true,true";
            EXPECT_EQ(shown, arrows + (settings.noStyle ? ",false" : ",true")) << "flags " << flags;
        }
    }
}

TEST_F(CarouselInBrowser, TwoModulesOnOnePageRunIndependently)
{
    CarouselSettings fast = threeGroups();
    fast.slideInterval = "1";
    CarouselSettings thumbs = threeGroups();
    thumbs.navigationStyle = NavigationStyle::Thumbnail;
    load({moduleHtml(fast, 7), moduleHtml(thumbs, 8)});
    const QString a = moduleId(7);
    const QString b = moduleId(8);
    ASSERT_TRUE(waitFor(QString("document.querySelector('.%1-nav').children[2].getAttribute('aria-current')").arg(a)));
    EXPECT_EQ(current(b), 0);
    click(QString(".%1-next").arg(b));
    EXPECT_EQ(current(b), 1);
    js(QString("document.querySelector('.%1-nav').children[2].click()").arg(b));
    EXPECT_EQ(current(b), 2);
    // The second module's slides are untouched by the first one's timer and vice versa.
    ASSERT_TRUE(waitFor(QString("document.querySelector('.%1-nav').children[1].getAttribute('aria-current')").arg(a)));
    EXPECT_EQ(current(b), 2);
    screenshot("carousel-two-modules.png");
}

TEST_F(CarouselInBrowser, PausesWhileHoveredAndResumesAfter)
{
    CarouselSettings settings = threeGroups();
    settings.slideInterval = "1";
    load({moduleHtml(settings, 9)});
    const QString id = moduleId(9);
    js(QString("document.getElementById('%1').dispatchEvent(new PointerEvent('pointerenter', {pointerType: 'mouse'}))")
           .arg(id));
    const int atEnter = current(id);
    processEventsFor(2500);
    EXPECT_EQ(current(id), atEnter) << "moved while hovered";
    js(QString("document.getElementById('%1').dispatchEvent(new PointerEvent('pointerleave', {pointerType: 'mouse'}))")
           .arg(id));
    EXPECT_TRUE(waitFor(QString("document.querySelector('.%1-nav').children[%2].getAttribute('aria-current')")
                            .arg(id)
                            .arg((atEnter + 1) % 3)));
}

TEST_F(CarouselInBrowser, StopsWhileThePageIsHiddenWithoutABurstOnReturn)
{
    CarouselSettings settings = threeGroups();
    settings.slideInterval = "1";
    load({moduleHtml(settings, 10)});
    const QString id = moduleId(10);
    view_->hide();
    ASSERT_TRUE(waitFor("document.hidden"));
    const int atHide = current(id);
    processEventsFor(3500);
    EXPECT_EQ(current(id), atHide) << "moved while the page was hidden";
    view_->show();
    ASSERT_TRUE(waitFor("!document.hidden"));
    // Right after coming back the slide has not moved: a fresh interval starts.
    EXPECT_EQ(current(id), atHide);
    EXPECT_TRUE(waitFor(QString("document.querySelector('.%1-nav').children[%2].getAttribute('aria-current')")
                            .arg(id)
                            .arg((atHide + 1) % 3)));
}

TEST_F(CarouselInBrowser, FollowsATouchSwipe)
{
    load({moduleHtml(threeGroups(), 11)});
    const QString id = moduleId(11);
    const QString swipe = QString(
        "(() => { const el = document.querySelector('.%1-slides');"
        "const t = (x, y) => new Touch({identifier: 1, target: el, clientX: x, clientY: y});"
        "el.dispatchEvent(new TouchEvent('touchstart', {touches: [t(%2, 200)], changedTouches: [t(%2, 200)], bubbles: true}));"
        "el.dispatchEvent(new TouchEvent('touchend', {touches: [], changedTouches: [t(%3, %4)], bubbles: true})); })()");
    js(swipe.arg(id).arg(800).arg(600).arg(210));  // to the left: next
    EXPECT_EQ(current(id), 1);
    js(swipe.arg(id).arg(600).arg(800).arg(190));  // to the right: previous
    EXPECT_EQ(current(id), 0);
    js(swipe.arg(id).arg(600).arg(800).arg(190));
    EXPECT_EQ(current(id), 2);
    js(swipe.arg(id).arg(800).arg(790).arg(200));  // too short
    js(swipe.arg(id).arg(800).arg(740).arg(400));  // mostly vertical: the page scrolls
    EXPECT_EQ(current(id), 2);
}

TEST_F(CarouselInBrowser, ReducedMotionMeansNoAnimationAndNoAutoAdvance)
{
    CarouselSettings settings = threeGroups();
    settings.slideInterval = "1";
    // The visitor's preference, as the page sees it.
    const QString prefersReducedMotion =
        "const realMatchMedia = window.matchMedia.bind(window);"
        "window.matchMedia = q => q.includes('prefers-reduced-motion') ? "
        "{matches: true, media: q, addEventListener() {}, removeEventListener() {}} : realMatchMedia(q);";
    load({moduleHtml(settings, 12)}, prefersReducedMotion);
    const QString id = moduleId(12);
    processEventsFor(2500);
    EXPECT_EQ(current(id), 0) << "moved by itself";
    // An arrow switches at once: no transition, the old slide is hidden in the same step.
    EXPECT_EQ(js(QString("document.querySelector('.%1-next').click();"
                         "const s = document.querySelectorAll('#%1 .%1-slide');"
                         "[s[0].style.visibility, s[1].style.visibility, s[1].style.transitionProperty].join(' ')")
                     .arg(id))
                  .toString(),
              "hidden visible none");
    EXPECT_EQ(current(id), 1);
}


TEST_F(CarouselInBrowser, RestartsTheIntervalAfterAClick)
{
    CarouselSettings settings = threeGroups();
    settings.slideInterval = "1";
    load({moduleHtml(settings, 13)});
    const QString id = moduleId(13);
    // Record when the current item changes, then click the next arrow between two
    // automatic steps: the following step must come a whole interval after the click.
    js(QString("window.changes = [];"
               "new MutationObserver(() => window.changes.push(performance.now()))"
               ".observe(document.querySelector('.%1-nav'), {subtree: true, attributeFilter: ['aria-current']});")
           .arg(id));
    ASSERT_TRUE(waitFor("window.changes.length > 0"));
    processEventsFor(400);
    const double clickedAt = js(QString("document.querySelector('.%1-next').click(); performance.now()").arg(id)).toDouble();
    const int afterClick = current(id);
    ASSERT_TRUE(waitFor(QString("window.changes.some(t => t > %1 + 50)").arg(clickedAt, 0, 'f', 3)));
    const double nextStep = js(QString("window.changes.find(t => t > %1 + 50)").arg(clickedAt, 0, 'f', 3)).toDouble();
    EXPECT_GE(nextStep - clickedAt, 990.0) << "the old interval ran on after the click";
    EXPECT_EQ(current(id), (afterClick + 1) % 3);
}

TEST_F(CarouselInBrowser, WorksInsideTheStoredShopPage)
{
    CarouselSettings settings = threeGroups();
    settings.slideInterval = "1";
    const Text page = composePreviewPage(assembleModuleText(settings, bundledTemplateSet(), DateTime{2026, 12, 13, 19, 5, 14}));
    bool finished = false;
    QObject::connect(view_.get(), &QWebEngineView::loadFinished, view_.get(), [&](bool) { finished = true; });
    view_->setHtml(toQString(page), QUrl::fromLocalFile(pictures_.path() + "/"));
    for (int i = 0; i < 300 && !finished; ++i) processEventsFor(50);
    ASSERT_TRUE(finished);
    const QString id = moduleId(14);
    ASSERT_TRUE(js(QString("!!document.getElementById('%1')").arg(id)).toBool());
    ASSERT_TRUE(waitFor(QString("document.querySelector('#%1 .%1-slide img').complete").arg(id)));
    const QString module = QString("document.getElementById('%1').getBoundingClientRect()").arg(id);
    EXPECT_EQ(number(module + ".width"), 1920);
    EXPECT_EQ(number(module + ".left + 960"), number("document.documentElement.clientWidth / 2"));
    EXPECT_TRUE(waitFor(QString("document.querySelector('.%1-nav').children[1].getAttribute('aria-current')").arg(id)));
    click(QString(".%1-prev").arg(id));
    EXPECT_EQ(current(id), 0);
    js(QString("document.getElementById('%1').scrollIntoView()").arg(id));
    screenshot("carousel-in-shop-page.png");
}

TEST_F(CarouselInBrowser, AnInterruptedChangeKeepsTheSlidesSideBySide)
{
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        CarouselSettings settings = threeGroups();
        settings.verticalSliding = vertical;
        load({moduleHtml(settings, 15)});
        const QString id = moduleId(15);
        click(QString(".%1-next").arg(id));
        processEventsFor(200);
        click(QString(".%1-next").arg(id));  // while the first change is under way
        processEventsFor(100);
        // The slides on screen form one strip: each begins where the one before ends, and
        // together they cover the module, so the page never shows through.
        const QString start = vertical ? "top" : "left";
        const QString end = vertical ? "bottom" : "right";
        const QString strip = js(QString("(() => { const m = document.getElementById('%1').getBoundingClientRect();"
                                         "const r = Array.from(document.querySelectorAll('#%1 .%1-slide'))"
                                         ".filter(s => getComputedStyle(s).visibility === 'visible')"
                                         ".map(s => s.getBoundingClientRect())"
                                         ".filter(b => b.%3 > m.%2 && b.%2 < m.%3)"
                                         ".sort((a, b) => a.%2 - b.%2);"
                                         "const joined = r.every((b, i) => i === 0 ? true : Math.abs(b.%2 - r[i - 1].%3) < 1);"
                                         "return [r.length, joined, r[0].%2 <= m.%2, r[r.length - 1].%3 >= m.%3].join(); })()")
                                     .arg(id, start, end))
                                  .toString();
        EXPECT_EQ(strip, "2,true,true,true");
        EXPECT_EQ(current(id), 2);
        EXPECT_TRUE(waitFor(QString("Array.from(document.querySelectorAll('#%1 .%1-slide')).map(s => "
                                    "getComputedStyle(s).visibility).join() === 'hidden,hidden,visible'")
                                .arg(id)));
    }
}

}  // namespace
}  // namespace zova

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();  // listing needs no display
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
