// Hotspots as a shop's visitor meets them: real clicks on a 1920-pixel module in windows
// that show all of it or cut it, in every effect and navigation style, with the keyboard,
// with a finger, and with scripts off.
#include "carousel_fixture.h"

#include "text/charset.h"

#include <QPointF>
#include <QPointingDevice>
#include <QTest>
#include <QWebEngineSettings>

#include <memory>
#include <string>
#include <vector>

namespace zova::testing {
namespace {

struct Spot {
    int x, y, width, height;
    const char* link;
    const char* title;
};
// All inside the middle 1009 pixels of the picture, the part a 1024-pixel window with a
// scroll bar shows.
const Spot kFirstSlide[] = {{520, 40, 300, 240, "https://shop.example/a", "新品"},
                            {900, 100, 200, 200, "https://shop.example/b", ""},
                            {1200, 300, 240, 90, "https://shop.example/c", "领券"}};
const Spot kSecondSlide[] = {{800, 150, 320, 200, "https://shop.example/d", ""}};
// A tall page: the window has a vertical scroll bar, as shop pages do.
const char* const kTallPage = "<div style=\"height: 2000px\"></div>";

std::vector<Hotspot> hotspots(const Spot* begin, const Spot* end)
{
    std::vector<Hotspot> list;
    for (const Spot* s = begin; s != end; ++s)
        list.push_back({s->x, s->y, s->width, s->height, Text(s->link), utf8ToLocal(s->title)});
    return list;
}

CarouselSettings settingsWithHotspots()
{
    CarouselSettings settings = settingsWithGroups(3);
    settings.groups[0].hotspots = hotspots(std::begin(kFirstSlide), std::end(kFirstSlide));
    settings.groups[1].hotspots = hotspots(std::begin(kSecondSlide), std::end(kSecondSlide));
    return settings;
}

QString newWindow(const char* link) { return QString("new window: ") + link; }

class Hotspots : public CarouselInBrowser {
protected:
    // A point of the picture, in the window.
    QPointF at(const QString& id, double x, double y)
    {
        const QString box = QString("document.getElementById('%1').getBoundingClientRect()").arg(id);
        return {number(box + ".left") + x, number(box + ".top") + y};
    }
    QPointF centre(const QString& id, const Spot& s) { return at(id, s.x + s.width / 2.0, s.y + s.height / 2.0); }
    bool onScreen(QPointF p) { return p.x() >= 0 && p.x() < number("document.documentElement.clientWidth"); }
};

TEST_F(Hotspots, OpenTheirLinksWhereverTheBandCutsThePicture)
{
    const struct {
        const char* name;
        bool vertical;
        bool fade;
        NavigationStyle style;
    } cases[] = {{"slide, cards", false, false, NavigationStyle::ControlCard},
                 {"vertical, thumbnails", true, false, NavigationStyle::Thumbnail},
                 {"fade, cards", false, true, NavigationStyle::ControlCard},
                 {"slide, thumbnails", false, false, NavigationStyle::Thumbnail},
                 {"vertical, cards", true, false, NavigationStyle::ControlCard},
                 {"fade, thumbnails", false, true, NavigationStyle::Thumbnail}};
    for (const auto& c : cases) {
        CarouselSettings settings = settingsWithHotspots();
        settings.verticalSliding = c.vertical;
        settings.fadeEffect = c.fade;
        settings.navigationStyle = c.style;
        const QString id = moduleId(40);
        const QString module = moduleHtml(settings, 40);
        for (int width : {1920, 1440, 1024}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(width) + " pixels");
            view_->resize(width, 700);
            load({module, kTallPage}, steppedClockScript());
            ASSERT_LT(number("document.documentElement.clientWidth"), width) << "no scroll bar";
            for (const Spot& s : kFirstSlide) {
                const QPointF p = centre(id, s);
                ASSERT_TRUE(onScreen(p)) << s.link;
                EXPECT_EQ(followedByClickAt(p), newWindow(s.link));
            }
            // Between the hotspots, and below them: the slide's own link.
            EXPECT_EQ(followedByClickAt(at(id, 860, 200)), newWindow("https://shop.example/1"));
            EXPECT_EQ(followedByClickAt(at(id, 600, 350)), newWindow("https://shop.example/1"));
            // The second slide brings its own hotspots; the first one's are gone with it.
            click(QString(".%1-next").arg(id));
            js("testClock.step(250); testClock.step(250); testClock.step(100)");
            ASSERT_EQ(visibleSlides(id), "1");
            EXPECT_EQ(followedByClickAt(centre(id, kSecondSlide[0])), newWindow("https://shop.example/d"));
            EXPECT_EQ(followedByClickAt(centre(id, kFirstSlide[0])), newWindow("https://shop.example/2"));
            if (width == 1024 && c.style == NavigationStyle::Thumbnail && c.fade)
                screenshot("carousel-hotspots-1024.png");
        }
    }
}

TEST_F(Hotspots, TabReachesThemInOrderEachWithAName)
{
    load({moduleHtml(settingsWithHotspots(), 41), kTallPage}, steppedClockScript());
    view_->activateWindow();
    view_->setFocus();
    js("document.activeElement.blur()");
    const QString name =
        "(e => e.getAttribute('aria-label') || (e.querySelector('img') || {}).alt || e.tagName)"
        "(document.activeElement)";
    QStringList names;
    for (int i = 0; i < 8; ++i) {
        js("window.before = document.activeElement");
        QTest::keyClick(view_->focusProxy(), Qt::Key_Tab);
        EXPECT_TRUE(waitFor("document.activeElement !== before")) << "Tab " << i + 1 << " did not move on";
        names << js(name).toString();
    }
    // The second slide's hotspot is not reachable while its slide is hidden; after the
    // navigation the page has nothing more to focus and Tab starts over.
    EXPECT_EQ(names.join(" | "), "第1张，共3张 | 新品 | 热区2 | 领券 | 上一张 | 下一张 | 查看第1张 | 第1张，共3张");
    // Each hotspot shows the keyboard focus on itself, not the slide's ring.
    js(QString("document.querySelectorAll('#%1 .%1-slide > a')[1].focus()").arg(moduleId(41)));
    screenshot("carousel-hotspot-focused.png");
}

TEST_F(Hotspots, WithScriptsOffTheFirstSlideShowsWithItsHotspotsAndNoControls)
{
    CarouselSettings settings = settingsWithHotspots();
    settings.navigationStyle = NavigationStyle::Thumbnail;
    const QString id = moduleId(42);
    const QString module = moduleHtml(settings, 42);
    // Scripts off in the browser, and the module pasted into a page that strips them.
    QString stripped = module;
    stripped.remove(stripped.indexOf("<script>"), stripped.indexOf("</script>") + 9 - stripped.indexOf("<script>"));
    ASSERT_EQ(stripped.indexOf("<script"), -1);
    for (bool scriptsOff : {true, false}) {
        SCOPED_TRACE(scriptsOff ? "scripts off" : "script stripped");
        view_->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, !scriptsOff);
        scriptWorld_ = scriptsOff ? QWebEngineScript::ApplicationWorld : QWebEngineScript::MainWorld;
        waitForPictures_ = false;
        load({scriptsOff ? module : stripped, kTallPage});
        ASSERT_TRUE(waitFor(QString("document.querySelector('#%1 img').complete").arg(id)));
        EXPECT_EQ(js("document.querySelector('[data-bound]')").isNull(), true) << "the script ran";
        // Slide 1 at full width, centred on the page; no arrows, no navigation.
        const QString image = QString("document.querySelector('#%1 .%1-slide img').getBoundingClientRect()").arg(id);
        EXPECT_EQ(number(image + ".width"), 1920);
        EXPECT_EQ(number(image + ".left + 960"), number("document.documentElement.clientWidth / 2"));
        EXPECT_EQ(visibleSlides(id), "0");
        EXPECT_EQ(js(QString("Array.from(document.querySelectorAll('#%1 button, .%1-nav'))"
                             ".map(e => e.getClientRects().length).join()")
                         .arg(id))
                      .toString(),
                  "0,0,0")
            << "a control shows that does nothing";
        for (const Spot& s : kFirstSlide)
            EXPECT_EQ(followedByClickAt(centre(id, s)), newWindow(s.link));
        EXPECT_EQ(followedByClickAt(at(id, 860, 200)), newWindow("https://shop.example/1"));
        if (scriptsOff) screenshot("carousel-hotspots-without-script.png");
    }
    view_->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    scriptWorld_ = QWebEngineScript::MainWorld;
}

TEST_F(Hotspots, ASwipeThatStartsOnAHotspotSwipesAndATapOpensIt)
{
    load({moduleHtml(settingsWithHotspots(), 43)}, steppedClockScript());
    const QString id = moduleId(43);
    const QString spot = QString("document.querySelectorAll('#%1 .%1-slide > a')[1]").arg(id);
    js(QString(R"JS(
window.touch = (type, x) => {
  const el = %1;
  const t = new Touch({ identifier: 1, target: el, clientX: x, clientY: 200 });
  const ending = type === 'touchend' || type === 'touchcancel';
  el.dispatchEvent(new TouchEvent(type, { touches: ending ? [] : [t], changedTouches: [t], bubbles: true }));
};)JS")
           .arg(spot));
    const QString spotLeft = QString(
                                 "(%1.getBoundingClientRect().left - document.getElementById('%2')"
                                 ".getBoundingClientRect().left)")
                                 .arg(spot, id);
    // (In percent of the picture: within a layout unit of the pixel.)
    ASSERT_NEAR(number(spotLeft), 520, 0.05);
    js("touch('touchstart', 700); touch('touchmove', 690); touch('touchmove', 590)");
    EXPECT_NEAR(number(spotLeft), 410, 0.05) << "the strip, hotspot and all, follows the finger";
    js("touch('touchmove', 100); touch('touchend', 100)");
    js("for (let i = 0; i < 40; ++i) testClock.step(16)");
    EXPECT_EQ(visibleSlides(id), "1");
    EXPECT_TRUE(page_->followed.isEmpty()) << page_->followed.join("; ").toStdString();

    // A tap of a real finger on the second slide's hotspot opens it.
    const std::unique_ptr<QPointingDevice> finger(QTest::createTouchDevice());
    const QPoint p = centre(id, kSecondSlide[0]).toPoint();
    QTest::touchEvent(view_->focusProxy(), finger.get()).press(0, p);
    QTest::touchEvent(view_->focusProxy(), finger.get()).release(0, p);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page_->followed.isEmpty(); }, 20000));
    EXPECT_EQ(page_->followed.join("; "), newWindow("https://shop.example/d"));
}

}  // namespace
}  // namespace zova::testing
