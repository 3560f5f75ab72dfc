// What a shop's visitor sees of a generated carousel in a real browser: layout, navigation,
// pausing, reduced motion, the stored shop page. Time is stepped by the test where the
// carousel moves, so the checks see the same moments on a busy machine as on a quiet one.
#include "carousel_fixture.h"
#include "support/software_compositing.h"

#include "generator/assembly.h"
#include "generator/template_set.h"
#include "preview/preview_page.h"
#include "text/qt_text.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace zova::testing {
namespace {

TEST_F(CarouselInBrowser, SitsCentredOnThePageAndReservesItsSlot)
{
    CarouselSettings settings = settingsWithGroups(3);
    settings.cutAbove = "30";
    settings.groups[1].linkAddress = "";
    load({moduleHtml(settings, 1)}, steppedClockScript());  // held still on the first slide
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
    EXPECT_EQ(js(QString("Array.from(document.querySelectorAll('#%1 .%1-slide > a:first-child'))"
                         ".map(a => a.hasAttribute('href') ? a.target + ' ' + a.href : 'no link').join(', ')")
                     .arg(id))
                  .toString(),
              "_blank https://shop.example/1, no link, _blank https://shop.example/3");
    screenshot("carousel-cards.png");
}

TEST_F(CarouselInBrowser, ShowsTheFirstSlideAtFullSizeWithoutScript)
{
    // The module as a page shows it before its script has run, or when scripts are off.
    QString module = moduleHtml(settingsWithGroups(3), 2);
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
    load({moduleHtml(settingsWithGroups(3), 3)}, steppedClockScript());
    const QString id = moduleId(3);
    js("testClock.step(990)");
    EXPECT_EQ(current(id), 0) << "moved before the interval was over";
    for (int expected : {1, 2, 0}) {
        js("testClock.step(10)");  // the interval is over: the change starts
        EXPECT_EQ(current(id), expected);
        EXPECT_EQ(js("testClock.step(250); stripFault('" + id + "', false)").toString(), "");
        js("for (let i = 0; i < 20; ++i) testClock.step(25)");  // 500 ms later it is over
        EXPECT_EQ(visibleSlides(id), QString::number(expected)) << "the leaving slide is still shown";
        js("testClock.step(240)");
    }
}

TEST_F(CarouselInBrowser, ArrowsMoveBothWaysAlongTheChosenAxis)
{
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        CarouselSettings settings = settingsWithGroups(3);
        settings.verticalSliding = vertical;
        load({moduleHtml(settings, 4)}, steppedClockScript());
        const QString id = moduleId(4);
        const QString size = vertical ? "400" : "1920";
        // Halfway through (ease-out: three quarters of the way), the leaving slide has moved
        // out along the axis and the coming one sits right behind it.
        const QString offsets =
            QString(
                "Array.from(document.querySelectorAll('#%1 .%1-slide')).map(s => { const m = "
                "document.getElementById('%1').getBoundingClientRect(), b = s.getBoundingClientRect();"
                "return getComputedStyle(s).visibility === 'hidden' ? '-' : (b.left - m.left) + ',' + (b.top - m.top); "
                "})"
                ".join(' ')")
                .arg(id);
        click(QString(".%1-next").arg(id));
        EXPECT_EQ(current(id), 1);
        js("testClock.step(250)");
        EXPECT_EQ(js(offsets).toString(), vertical ? "0,-300 0,100 -" : "-1440,0 480,0 -");
        js("testClock.step(250)");
        EXPECT_EQ(js(offsets).toString(), "- 0,0 -");
        click(QString(".%1-prev").arg(id));
        EXPECT_EQ(current(id), 0);
        js("testClock.step(250)");
        EXPECT_EQ(js(offsets).toString(), vertical ? "0,-100 0,300 -" : "-480,0 1440,0 -")
            << "the previous slide comes in from the other side, over " << size.toStdString();
        js("testClock.step(250)");
        click(QString(".%1-prev").arg(id));
        EXPECT_EQ(current(id), 2);
        js("testClock.step(500)");
        EXPECT_EQ(visibleSlides(id), "2");
        if (!vertical) screenshot("carousel-horizontal-after-arrows.png");
    }
}

TEST_F(CarouselInBrowser, CardsAndThumbnailsSelectTheirSlide)
{
    for (auto style : {NavigationStyle::ControlCard, NavigationStyle::Thumbnail}) {
        const bool cards = style == NavigationStyle::ControlCard;
        SCOPED_TRACE(cards ? "cards" : "thumbnails");
        CarouselSettings settings = settingsWithGroups(3);
        settings.navigationStyle = style;
        load({moduleHtml(settings, 5)}, steppedClockScript());
        const QString id = moduleId(5);
        const QString item = QString("document.querySelector('.%1-nav').children[%2]").arg(id);
        js(item.arg(2) + ".click()");
        EXPECT_EQ(current(id), 2);
        js("testClock.step(500)");
        EXPECT_EQ(visibleSlides(id), "2");
        js(item.arg(1) + ".click()");
        EXPECT_EQ(current(id), 1);
        js("testClock.step(500)");
        // Keyboard: one tab stop, the current item; each item is a button with a name.
        EXPECT_EQ(js(QString("Array.from(document.querySelector('.%1-nav').children).map(e => e.getAttribute('role') + "
                             "' ' + e.tabIndex + ' ' + (e.getAttribute('aria-label') || e.alt)).join()")
                         .arg(id))
                      .toString(),
                  "button -1 查看第1张,button 0 查看第2张,button -1 查看第3张");
        // Real key presses through the browser, on the focused item.
        view_->activateWindow();
        view_->setFocus();
        js(item.arg(1) + ".focus()");
        ASSERT_TRUE(waitFor("document.activeElement === " + item.arg(1)));
        // An arrow key changes the slide, and the focus goes along to its item.
        QTest::keyClick(view_->focusProxy(), Qt::Key_Left);
        EXPECT_TRUE(waitFor("document.activeElement === " + item.arg(0))) << "the focus did not follow";
        EXPECT_EQ(current(id), 0) << "the arrow key did not change the slide";
        QTest::keyClick(view_->focusProxy(), Qt::Key_Left);  // wraps round to the last item
        EXPECT_TRUE(waitFor("document.activeElement === " + item.arg(2)));
        EXPECT_EQ(current(id), 2);
        // Enter and Space pick the focused item (focus moved there by other means).
        js(item.arg(0) + ".focus()");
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
        processEventsFor(300);  // time for the keys to reach the page; nothing moves by itself here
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

TEST_F(CarouselInBrowser, ArrowKeysChangeTheSlideWhereverTheFocusIsAndEveryStopShowsIt)
{
    CarouselSettings settings = settingsWithGroups(3);
    settings.focusColour = "#0f0";
    // A tall page: with its scroll bar the window shows less than the full 100vw.
    load({moduleHtml(settings, 7), "<div style=\"height: 2000px\"></div>"}, steppedClockScript());
    const QString id = moduleId(7);
    view_->activateWindow();
    view_->setFocus();
    const QString slideLink = QString("document.querySelectorAll('#%1 .%1-slide > a:first-child')[%2]").arg(id);
    struct Stop {
        const char* what;
        QString focus;
    } stops[] = {{"a slide's link", slideLink.arg(0)},
                 {"the next arrow", QString("document.querySelector('.%1-next')").arg(id)},
                 {"a card", QString("document.querySelector('.%1-nav').children[0]").arg(id)}};
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.what);
        js("testClock.step(600)");  // any change over
        const int before = current(id);
        js(stop.focus + ".focus()");
        ASSERT_TRUE(waitFor("document.activeElement.matches(':focus-visible')"));
        const QString marked =
            QString("document.querySelector('.%1-nav').children[%2].getAttribute('aria-current')").arg(id);
        QTest::keyClick(view_->focusProxy(), Qt::Key_Right);
        EXPECT_TRUE(waitFor(marked.arg((before + 1) % 3)));
        QTest::keyClick(view_->focusProxy(), Qt::Key_Left);
        QTest::keyClick(view_->focusProxy(), Qt::Key_Left);
        EXPECT_TRUE(waitFor(marked.arg((before + 2) % 3)));
    }
    // The focused slide link's ring is drawn inside the part of the module on screen (the
    // module is wider than the window): green just inside the window's edges, also where
    // the band reaches past the left one by half the scroll bar.
    js("testClock.step(600)");
    js(slideLink.arg(current(id)) + ".focus()");
    waitForPaint();
    const QImage shot = view_->grab().toImage();
    const int y =
        static_cast<int>(number(QString("document.getElementById('%1').getBoundingClientRect().top + 100").arg(id)));
    const int right = js("document.documentElement.clientWidth").toInt() - 1;
    const auto greenWithin = [&](int from, int to) {
        for (int x = from; x <= to; ++x) {
            if (QColor(shot.pixel(x, y)) == QColor(0, 255, 0)) return x;
        }
        return -1;
    };
    EXPECT_NE(greenWithin(0, 15), -1) << "no ring at the window's left edge";
    EXPECT_NE(greenWithin(right - 15, right), -1) << "no ring at the window's right edge";
    EXPECT_EQ(QColor(shot.pixel(20, y)), slideColour(current(id) + 1)) << "the ring covers the slide";
    screenshot("carousel-focused-slide.png");
}

TEST_F(CarouselInBrowser, ArrowsStayOnScreenInNarrowWindows)
{
    // The default distance puts the arrows 415 pixels in from the 1920-pixel module's edges:
    // where the window shows less of it, they move in to stay on screen.
    const QString id = moduleId(8);
    const QString module = moduleHtml(settingsWithGroups(3), 8);
    const struct {
        int window;
        const char* expected;
    } cases[] = {{1024, "468,468,on screen,on screen"},
                 {1100, "430,430,on screen,on screen"},
                 {1280, "415,415,on screen,on screen"},
                 {1600, "415,415,on screen,on screen"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        view_->resize(c.window, 700);
        load({module});
        EXPECT_EQ(js(QString(R"JS((() => {
  const m = document.getElementById('%1').getBoundingClientRect(), d = document.documentElement.clientWidth;
  const p = document.querySelector('.%1-prev').getBoundingClientRect(), n = document.querySelector('.%1-next').getBoundingClientRect();
  return [p.left - m.left, m.right - n.right].concat([p, n].map(b => b.left >= 10 && b.right <= d - 10 ?
    'on screen' : 'off screen ' + b.left + '..' + b.right)).join();
})())JS")
                         .arg(id))
                      .toString(),
                  c.expected);
    }
}

TEST_F(CarouselInBrowser, FetchesTheFirstPictureFirstAndWaitsForDecodedPictures)
{
    // Slide 2's picture decodes only when the test lets it; every picture the script asks for
    // is noted with whether slide 1's had loaded then.
    const QString holdSecond = R"JS(
window.held = [];
window.asked = [];
const src = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src');
Object.defineProperty(HTMLImageElement.prototype, 'src', { get: src.get, set(v) {
  const first = document.querySelector('img[src="p1.png"]');
  asked.push(v.split('/').pop() + (first.complete && first.naturalWidth ? '' : ' early'));
  src.set.call(this, v);
} });
const decode = HTMLImageElement.prototype.decode;
HTMLImageElement.prototype.decode = function () {
  return this.src.endsWith('/p2.png') ? new Promise(done => held.push(done)) : decode.call(this);
};
)JS";
    waitForPictures_ = false;
    const QString id = moduleId(11);
    CarouselSettings settings = settingsWithGroups(3);
    settings.navigationStyle = NavigationStyle::Thumbnail;
    load({moduleHtml(settings, 11)}, steppedClockScript() + holdSecond);
    EXPECT_EQ(js(QString("document.querySelector('#%1 img').getAttribute('fetchpriority')").arg(id)).toString(),
              "high");
    ASSERT_TRUE(waitFor("Array.from(document.images).every(i => i.complete && i.naturalWidth > 0) && held.length > 0"));
    // The others, each slide with its thumbnail, once slide 1's picture is there.
    EXPECT_EQ(js("asked.join()").toString(), "p2.png,p2.png,p3.png,p3.png");
    // The interval is long over, but slide 2 is not decoded: the carousel waits on slide 1.
    js("for (let i = 0; i < 100; ++i) testClock.step(50)");
    EXPECT_EQ(current(id), 0);
    js("held.forEach(done => done())");
    EXPECT_TRUE(waitFor(QString("document.querySelector('.%1-nav').children[1].getAttribute('aria-current')").arg(id)));
}

TEST_F(CarouselInBrowser, AnInstanceWhoseModuleLeftThePageStops)
{
    // A live preview replaces the module's markup and runs its script again.
    const QString module = moduleHtml(settingsWithGroups(3), 15);
    const QString id = moduleId(15);
    load({module}, steppedClockScript());
    ASSERT_EQ(js("testClock.timers.length").toInt(), 1);
    const qsizetype scriptAt = module.indexOf("<script>");
    const QString markup = module.left(scriptAt);
    const QString script = module.mid(scriptAt + 8, module.indexOf("</script>") - scriptAt - 8);
    js(QString("window.old = document.querySelector('.%1-box'); old.insertAdjacentHTML('afterend', %2); old.remove();"
               "const s = document.createElement('script'); s.textContent = %3; document.body.appendChild(s);")
           .arg(id,
                QString::fromUtf8(QJsonDocument(QJsonArray{markup}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                QString::fromUtf8(QJsonDocument(QJsonArray{script}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
    ASSERT_EQ(js(QString("document.querySelectorAll('.%1-box[data-bound]').length").arg(id)).toInt(), 1);
    // Both timers run out; the old instance does nothing and arms nothing, the new one moves on.
    js("testClock.step(1000); for (let i = 0; i < 40; ++i) testClock.step(16)");
    EXPECT_EQ(js("old.querySelector('[aria-current]') === old.querySelector('[class$=nav]').children[0]").toBool(),
              true);
    EXPECT_EQ(js("old.querySelectorAll('[style*=visible]').length").toInt(), 1);
    EXPECT_TRUE(waitFor(QString("document.querySelector('.%1-nav').children[1].getAttribute('aria-current')").arg(id)));
    EXPECT_EQ(js("testClock.timers.length").toInt(), 1) << "only the new instance's timer is armed";
}

TEST_F(CarouselInBrowser, HideFlagsHideArrowsAndNavigation)
{
    for (auto style : {NavigationStyle::ControlCard, NavigationStyle::Thumbnail}) {
        for (int flags = 0; flags < 4; ++flags) {
            CarouselSettings settings = settingsWithGroups(3);
            settings.navigationStyle = style;
            settings.hideArrows = (flags & 1) != 0;
            settings.noStyle = (flags & 2) != 0;
            load({moduleHtml(settings, 6)});
            const QString id = moduleId(6);
            const QString shown = js(QString("['.%1-prev', '.%1-next', '.%1-nav'].map(s => "
                                             "getComputedStyle(document.querySelector(s)).display !== 'none').join()")
                                         .arg(id))
                                      .toString();
            const QString arrows = settings.hideArrows ? "false,false" : "true,true";
            EXPECT_EQ(shown, arrows + (settings.noStyle ? ",false" : ",true")) << "flags " << flags;
        }
    }
}

TEST_F(CarouselInBrowser, PausesWhileHoveredAndResumesAfter)
{
    load({moduleHtml(settingsWithGroups(3), 9)}, steppedClockScript());
    const QString id = moduleId(9);
    const QString pointer = QString(
                                "document.getElementById('%1').dispatchEvent(new PointerEvent('%2', "
                                "{pointerType: '%3'}))")
                                .arg(id);
    js(pointer.arg("pointerenter", "mouse"));
    js("for (let i = 0; i < 300; ++i) testClock.step(20)");
    EXPECT_EQ(current(id), 0) << "moved while hovered";
    js(pointer.arg("pointerleave", "mouse"));
    js("testClock.step(990)");
    EXPECT_EQ(current(id), 0) << "moved before a whole interval after the mouse left";
    js("testClock.step(20)");
    EXPECT_EQ(current(id), 1);
    // A finger's pointer does not hold the carousel still.
    js(pointer.arg("pointerenter", "touch"));
    js("for (let i = 0; i < 51; ++i) testClock.step(30)");
    EXPECT_EQ(current(id), 2);
}

TEST_F(CarouselInBrowser, StopsWhileThePageIsHiddenWithoutABurstOnReturn)
{
    load({moduleHtml(settingsWithGroups(3), 10)}, steppedClockScript());
    const QString id = moduleId(10);
    view_->hide();
    ASSERT_TRUE(waitFor("document.hidden"));
    js("for (let i = 0; i < 200; ++i) testClock.step(50)");
    EXPECT_EQ(current(id), 0) << "moved while the page was hidden";
    view_->show();
    ASSERT_TRUE(waitFor("!document.hidden"));
    // Coming back starts a fresh interval: nothing piled up while away.
    js("testClock.step(990)");
    EXPECT_EQ(current(id), 0);
    js("testClock.step(20)");
    EXPECT_EQ(current(id), 1);
}

TEST_F(CarouselInBrowser, ReducedMotionMeansNoAnimationAndNoAutoAdvance)
{
    // The visitor's preference, as the page sees it.
    const QString prefersReducedMotion =
        "const realMatchMedia = window.matchMedia.bind(window);"
        "window.matchMedia = q => q.includes('prefers-reduced-motion') ? "
        "{matches: true, media: q, addEventListener() {}, removeEventListener() {}} : realMatchMedia(q);";
    load({moduleHtml(settingsWithGroups(3), 12)}, steppedClockScript() + prefersReducedMotion);
    const QString id = moduleId(12);
    js("for (let i = 0; i < 100; ++i) testClock.step(50)");
    EXPECT_EQ(current(id), 0) << "moved by itself";
    // An arrow switches at once: no frame in between, the old slide is hidden in the same step.
    click(QString(".%1-next").arg(id));
    EXPECT_EQ(visibleSlides(id), "1");
    EXPECT_EQ(js("testClock.pending()").toInt(), 0) << "an animation is running";
    EXPECT_EQ(js("stripFault('" + id + "', false)").toString(), "");
    EXPECT_EQ(current(id), 1);
}

TEST_F(CarouselInBrowser, RestartsTheIntervalAfterAClick)
{
    load({moduleHtml(settingsWithGroups(3), 13)}, steppedClockScript());
    const QString id = moduleId(13);
    js("testClock.step(1000); for (let i = 0; i < 20; ++i) testClock.step(20)");
    ASSERT_EQ(current(id), 1);
    // Between two automatic steps, a click: the next step comes a whole interval after it.
    click(QString(".%1-next").arg(id));
    ASSERT_EQ(current(id), 2);
    js("for (let i = 0; i < 49; ++i) testClock.step(20)");
    EXPECT_EQ(current(id), 2) << "the old interval ran on after the click";
    js("testClock.step(20)");
    EXPECT_EQ(current(id), 0);
}

TEST_F(CarouselInBrowser, WorksInsideTheStoredShopPage)
{
    const Text page = composePreviewPage(
        assembleModuleText(settingsWithGroups(3), bundledTemplateSet(), DateTime{2026, 12, 13, 19, 5, 14}));
    loadPage(toQString(page));
    const QString id = moduleId(14);
    ASSERT_TRUE(js(QString("!!document.getElementById('%1')").arg(id)).toBool());
    const QString module = QString("document.getElementById('%1').getBoundingClientRect()").arg(id);
    EXPECT_EQ(number(module + ".width"), 1920);
    EXPECT_EQ(number(module + ".left + 960"), number("document.documentElement.clientWidth / 2"));
    EXPECT_TRUE(waitFor(QString("document.querySelector('.%1-nav').children[1].getAttribute('aria-current')").arg(id)));
    // Held still under the mouse, then one slide back.
    js(QString("document.getElementById('%1').dispatchEvent(new PointerEvent('pointerenter', {pointerType: 'mouse'}))")
           .arg(id));
    const int before = current(id);
    click(QString(".%1-prev").arg(id));
    EXPECT_EQ(current(id), (before + 2) % 3);
    js(QString("document.getElementById('%1').scrollIntoView()").arg(id));
    screenshot("carousel-in-shop-page.png");
}

}  // namespace
}  // namespace zova::testing

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();  // listing needs no display
    }
    zova::testing::useSoftwareCompositing();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
