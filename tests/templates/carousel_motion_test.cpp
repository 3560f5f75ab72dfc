// The carousel frame by frame, as a visitor sees it while it moves: interrupted and rapid
// changes, swipes, many thumbnails, narrow windows, copies of one module, layout shift.
// Time is stepped by the test (see steppedClockScript), and every stepped frame is checked.
#include "carousel_fixture.h"

#include "generator/assembly.h"
#include "generator/template_set.h"
#include "preview/preview_page.h"
#include "text/qt_text.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <string>

namespace zova::testing {
namespace {

// Page functions used below: frame() steps the clock by one frame and records what is wrong
// with the strip then; cur() is the current navigation item; touch() sends a touch event.
QString frameScript(const QString& id, bool vertical, bool fade = false)
{
    // The three arguments fill %1 (module id), %2 and %3 in a single pass. The functions live in
    // the page, so each load needs this script again, which also empties faults. frame() steps
    // first and checks afterwards. nextChange() steps until the aria-current mark moves and gives
    // up without a word after 200 frames, 3.2 seconds of stepped time. touch() leaves touches
    // empty when a touch ends, as browsers do, and names the lifted finger in changedTouches
    // alone.
    return QString(R"JS(
window.faults = [];
window.frame = (what, ms = 16) => {
  testClock.step(ms);
  const f = %3 ? fadeFault('%1') : stripFault('%1', %2);
  if (f) faults.push(what + ', at ' + testClock.now + ' ms: ' + f);
};
window.cur = (box = 0) => Array.from(document.querySelectorAll('.%1-nav')[box].children)
  .findIndex(e => e.getAttribute('aria-current') === 'true');
window.nextChange = () => { const c = cur(); for (let i = 0; i < 200 && cur() === c; ++i) frame('waiting'); };
window.touch = (type, x, y) => {
  const el = document.querySelector('.%1-slides');
  const t = new Touch({ identifier: 1, target: el, clientX: x, clientY: y });
  const ending = type === 'touchend' || type === 'touchcancel';
  el.dispatchEvent(new TouchEvent(type, { touches: ending ? [] : [t], changedTouches: [t], bubbles: true }));
};
)JS")
        .arg(id, vertical ? "true" : "false", fade ? "true" : "false");
}

// An expression for js(), not a result. One bad state tends to repeat frame after frame, so five
// entries are enough to read; an empty list joins to the empty string the tests expect.
QString firstFaults() { return "faults.slice(0, 5).join('\\n')"; }

// One combination of slide count and effect. The two flags are meant as alternatives: no row of
// kCases sets both, and name() would report such a case as a fade.
struct Case {
    int groups;
    bool vertical;
    bool fade;
    std::string name() const
    {
        return std::to_string(groups) + " groups, " + (fade ? "fade" : vertical ? "vertical" : "horizontal");
    }
    // Starts from the fixture's settings for that many groups and overrides nothing but the two
    // effect flags.
    CarouselSettings settings() const
    {
        CarouselSettings s = settingsWithGroups(groups);
        s.verticalSliding = vertical;
        s.fadeEffect = fade;
        return s;
    }
};

// With two groups the next and the previous slide are the same one, so a single slide has to serve
// both sides of the strip. Five groups leave slides that are on neither side, which a jump by
// navigation card can reach.
const Case kCases[] = {{2, false, false}, {2, true, false}, {5, false, false},
                       {5, true, false},  {2, false, true}, {5, false, true}};

// Crosses four kinds of click with eleven moments, 44 interruptions for each case. The moments
// count from the frame in which the navigation mark moved: 0 clicks at once, 31 clicks 496 ms
// later. Forty more frames, 640 ms, are checked after each click.
TEST_F(CarouselInBrowser, AClickDuringAChangeNeverShowsThePage)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name());
        load({moduleHtml(c.settings(), 20)}, steppedClockScript());
        const QString id = moduleId(20);
        // In the script below, nextChange() returns with the mark already on the incoming slide,
        // so adding count - 1 gives the leaving one. With five slides and cur() at 1, the card
        // ahead is (1 + 2) % 5 = 3 and the leaving one (1 + 4) % 5 = 0. With two slides a step of
        // 2 would come back to the same card, hence the step of 1.
        js(frameScript(id, c.vertical, c.fade));
        // Every kind of click, at every moment of an automatic change.
        const QString faults = js(QString(R"JS((() => {
  const nav = document.querySelector('.%1-nav'), count = nav.children.length;
  const clicks = {
    next: () => document.querySelector('.%1-next').click(),
    prev: () => document.querySelector('.%1-prev').click(),
    'card ahead': () => nav.children[(cur() + (count > 2 ? 2 : 1)) % count].click(),
    'card of the leaving slide': () => nav.children[(cur() + count - 1) % count].click(),
  };
  for (const [name, click] of Object.entries(clicks)) {
    for (const at of [0, 1, 2, 4, 8, 12, 16, 20, 24, 28, 31]) {
      nextChange();
      for (let i = 0; i < at; ++i) frame('automatic change');
      click();
      for (let i = 0; i < 40; ++i) frame(name + ' clicked ' + at + ' frames into a change');
    }
  }
  return faults.slice(0, 5).join('\n');
})())JS")
                                      .arg(id))
                                   .toString();
        // A failure prints up to five faults, each with the click, the frame it came in and the
        // stepped time, which is enough to replay it.
        EXPECT_EQ(faults, "");
    }
}

// Thirty clicks at two 16 ms frames each take 960 ms, so every click lands soon after the one
// before. The random part leaves one to three frames between clicks, because its loop draws a new
// limit on each pass.
TEST_F(CarouselInBrowser, ThirtyClicksInASecondNeverShowThePage)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name());
        load({moduleHtml(c.settings(), 21)}, steppedClockScript());
        const QString id = moduleId(21);
        // The random numbers start from a fixed seed, so a failure comes back on the next run. The
        // first draw turns 7 into 1282168116, whose remainder by 4 is 0: the first random click is
        // on the next arrow.
        js(frameScript(id, c.vertical, c.fade));
        // 30 clicks on one arrow, then 30 on arrows and cards at random, two frames apart.
        const QString faults = js(QString(R"JS((() => {
  const nav = document.querySelector('.%1-nav'), next = document.querySelector('.%1-next'),
        prev = document.querySelector('.%1-prev');
  let seed = 7;
  const random = n => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  for (let i = 0; i < 30; ++i) { next.click(); frame('click ' + i); frame('click ' + i); }
  for (let i = 0; i < 30; ++i) {
    const r = random(4);
    if (r === 0) next.click(); else if (r === 1) prev.click(); else nav.children[random(nav.children.length)].click();
    for (let k = 0; k < 1 + random(3); ++k) frame('random click ' + i);
  }
  for (let i = 0; i < 40; ++i) frame('settling');
  return faults.slice(0, 5).join('\n');
})())JS")
                                      .arg(id))
                                   .toString();
        EXPECT_EQ(faults, "");
        // The selector matches the text of the inline style attribute, so this counts the slides
        // the script itself has marked visible. A slide left over from an interrupted change would
        // make it 2.
        EXPECT_EQ(js(QString("document.querySelectorAll('#%1 .%1-slide[style*=visible]').length").arg(id)).toInt(), 1)
            << "when all has settled, exactly one slide is shown";
    }
}

// Complements the checks on element positions with the pixels themselves: each of three
// interruptions per effect is grabbed as an image and one row of it is read.
TEST_F(CarouselInBrowser, PaintedFramesShowOnlySlides)
{
    // What the browser really paints mid-change: a row of pixels across the module holds
    // slide colours only, never the page's; in a fade, mixtures of the two slides' colours.
    for (bool fade : {false, true}) {
        SCOPED_TRACE(fade ? "fade" : "slide");
        // Two groups keep the test exact: whatever the moment, no slide colours but a and b can be
        // in the row.
        CarouselSettings settings = settingsWithGroups(2);
        settings.fadeEffect = fade;
        load({moduleHtml(settings, 22)}, steppedClockScript());
        const QString id = moduleId(22);
        js(frameScript(id, false, fade));
        const QColor a = slideColour(1), b = slideColour(2);
        // Allows 2 levels either way for rounding when colours are blended: between channel values
        // of 100 and 200, anything from 98 to 202 passes.
        const auto between = [](int v, int x, int y) { return v >= std::min(x, y) - 2 && v <= std::max(x, y) + 2; };
        // Slides that move are not blended, so there a pixel must equal one of the colours
        // exactly. In a fade each channel is judged separately against the range the two colours
        // span.
        const auto fromSlides = [&](QRgb p) {
            const QColor c(p);
            if (!fade) return p == a.rgb() || p == b.rgb();
            return between(c.red(), a.red(), b.red()) && between(c.green(), a.green(), b.green()) &&
                   between(c.blue(), a.blue(), b.blue());
        };
        // The clicks come 48, 144 and 320 ms after the mark moves, and two more frames pass before
        // the picture is taken.
        for (int clickAt : {3, 9, 20}) {
            js(QString("nextChange(); for (let i = 0; i < %1; ++i) frame('change');"
                       "document.querySelector('.%2-next').click(); frame('after click'); frame('after click');")
                   .arg(clickAt)
                   .arg(id));
            // Stepping the clock changes the page, but the view shows it only once the browser has
            // painted. The stepped clock stands still meanwhile, so the carousel stays in
            // mid-change however long the paint takes.
            waitForPaint();
            const QImage shot = view_->grab().toImage();
            // The row lies 60 pixels below the module's top edge. Page coordinates are used
            // directly as image coordinates, which needs one image pixel for each CSS pixel.
            const int y = static_cast<int>(
                number(QString("document.getElementById('%1').getBoundingClientRect().top + 60").arg(id)));
            // clientWidth leaves out a vertical scroll bar, whose pixels would otherwise count as
            // foreign.
            const int width = js("document.documentElement.clientWidth").toInt();
            int foreign = 0;
            for (int x = 0; x < width; ++x) {
                if (!fromSlides(shot.pixel(x, y))) ++foreign;
            }
            EXPECT_EQ(foreign, 0) << "page colour in the module after a click " << clickAt << " frames into a change";
            // QImage::save does not create directories, so the path has to exist first. Effect and
            // moment are both in the file name, for example carousel-interrupted-fade-9.png, so
            // the six pictures do not overwrite each other.
            QDir().mkpath(ZOVA_ARTIFACT_DIR);
            shot.save(QString(ZOVA_ARTIFACT_DIR) +
                      QString("/carousel-interrupted-%1%2.png").arg(fade ? "fade-" : "").arg(clickAt));
            // Lets the interrupted change finish, 640 ms, before the next round waits for a new
            // one. These frames are checked as well.
            js("for (let i = 0; i < 40; ++i) frame('settling')");
        }
        // The list has been growing since frameScript ran for this page, so one look covers all
        // three interruptions.
        EXPECT_EQ(js(firstFaults()).toString(), "");
    }
}

TEST_F(CarouselInBrowser, RealFramesDuringRapidClicksShowOnlySlides)
{
    // The browser's own clock this time: every real frame is checked while a script clicks
    // 30 times within a second between automatic changes, however many frames the machine makes.
    for (const char* effect : {"left", "top", "fade"}) {
        SCOPED_TRACE(effect);
        // The std::string makes this a comparison of text; two plain char pointers would be
        // compared by address.
        const bool vertical = effect == std::string("top");
        CarouselSettings settings = settingsWithGroups(5);
        settings.verticalSliding = vertical;
        settings.fadeEffect = effect == std::string("fade");
        load({moduleHtml(settings, 23)});
        const QString id = moduleId(23);
        // Clicks 0, 3, 6 and so on go back and the others go forward, 10 against 20, so the
        // direction keeps reversing. With 33 ms between them the 30 clicks span about 957 ms at
        // best. The check asks for a new frame as long as clicks remain, and so ends with the
        // first frame after the last click.
        js(QString(R"JS(
window.faults = []; window.frames = 0; window.clicked = 0;
const check = () => { const f = %3 ? fadeFault('%1') : stripFault('%1', %2); ++frames; if (f) faults.push(f); if (clicked < 30) requestAnimationFrame(check); };
requestAnimationFrame(check);
const next = document.querySelector('.%1-next'), prev = document.querySelector('.%1-prev');
const click = () => { (clicked % 3 ? next : prev).click(); if (++clicked < 30) setTimeout(click, 33); };
setTimeout(click, 1100);
)JS")
               .arg(id, vertical ? "true" : "false", settings.fadeEffect ? "true" : "false"));
        // The limit is far above the roughly two seconds needed, as timers run late on a busy
        // machine.
        ASSERT_TRUE(waitFor("clicked >= 30", 120000));
        EXPECT_EQ(js(firstFaults()).toString(), "") << js("frames").toInt() << " frames";
        // Without this, a page that never drew a frame would pass with an empty fault list.
        EXPECT_GT(js("frames").toInt(), 0);
    }
}

TEST_F(CarouselInBrowser, SwipesFollowTheFingerAndSnap)
{
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        CarouselSettings settings = settingsWithGroups(3);
        settings.verticalSliding = vertical;
        load({moduleHtml(settings, 24)}, steppedClockScript());
        const QString id = moduleId(24);
        js(frameScript(id, vertical));
        // Takes the position along the sliding axis alone, so one sequence of numbers serves both
        // directions. The other coordinate stays fixed, at x = 400 or y = 200.
        const auto touch = [&](const char* type, int along) {
            js(QString(vertical ? "touch('%1', 400, %2)" : "touch('%1', %2, 200)").arg(type).arg(along));
        };
        // Measured against the module's own box, so where the module lies on the page does not
        // matter: 0 at rest, negative once the strip has moved left or up. Each number() call
        // evaluates it afresh.
        const QString firstSlide = QString(
                                       "(() => { const m = document.getElementById('%1').getBoundingClientRect(),"
                                       "b = document.querySelector('#%1 .%1-slide').getBoundingClientRect();"
                                       "return %2; })()")
                                       .arg(id, vertical ? "b.top - m.top" : "b.left - m.left");
        // Once the first 10 pixels tell a swipe from a tap, the strip follows the finger 1:1
        // from where it touched down.
        touch("touchstart", 300);
        touch("touchmove", 290);
        touch("touchmove", 190);
        // 190 - 300 = -110. The 10 pixels that decided it was a swipe are included; a strip that
        // started from the deciding point would be at -100.
        EXPECT_EQ(number(firstSlide), -110);
        EXPECT_EQ(js("stripFault('" + id + "', " + (vertical ? "true" : "false") + ")").toString(), "");
        touch("touchmove", 340);  // back past the start: the previous slide shows on the other side
        EXPECT_EQ(number(firstSlide), 40);
        // Slide 2, the last of three, has wrapped round to stand before slide 0 and fills the 40
        // pixels that opened up.
        EXPECT_EQ(visibleSlides(id), "0,2");
        // Let go slowly near the start: back to the first slide.
        js("for (let i = 0; i < 25; ++i) frame('held', 16)");
        // The 25 frames held still, 400 ms, take the speed out of the gesture, so the release is
        // judged by distance and not as a flick.
        touch("touchend", 340);
        js("for (let i = 0; i < 40; ++i) frame('snapping back')");
        EXPECT_EQ(current(id), 0);
        EXPECT_EQ(visibleSlides(id), "0");
        // Dragged most of the way and let go slowly: on to the next slide.
        const int far = vertical ? 300 - 230 : 300 - 1000;
        // The drag covers 230 pixels vertically and 1000 horizontally, since the module is much
        // wider than it is high. The horizontal one ends at x = -700, outside the window, which is
        // possible because these events are made by script.
        touch("touchstart", 300);
        touch("touchmove", 290);
        touch("touchmove", far);
        js("for (let i = 0; i < 25; ++i) frame('held', 16)");
        touch("touchend", far);
        // Read before any further frame: the navigation names the new slide at the moment of
        // release, while the strip is still on its way.
        EXPECT_EQ(current(id), 1);
        js("for (let i = 0; i < 40; ++i) frame('snapping on')");
        EXPECT_EQ(visibleSlides(id), "1");
        // A short quick flick goes on too.
        touch("touchstart", 300);
        // The flick covers 50 pixels in all, far less than the drag above. The 40 ms step before
        // its last move gives it a duration; without it no stepped time would pass between touch
        // and release.
        touch("touchmove", 290);
        js("frame('flick', 40)");
        touch("touchmove", 250);
        touch("touchend", 250);
        EXPECT_EQ(current(id), 2);
        js("for (let i = 0; i < 40; ++i) frame('after the flick')");
        // Across the axis, the page has the gesture: nothing moves.
        const QString across = vertical ? "'%1', %2, 200" : "'%1', 800, %2";
        // The finger moves 80 and then 200 pixels at right angles to the sliding axis, well past
        // the 10 that start a swipe along it.
        js("touch(" + across.arg("touchstart").arg(300) + ")");
        js("touch(" + across.arg("touchmove").arg(380) + ")");
        js("touch(" + across.arg("touchmove").arg(500) + ")");
        EXPECT_EQ(visibleSlides(id), "2");
        js("touch(" + across.arg("touchend").arg(500) + ")");
        EXPECT_EQ(current(id), 2);
        // A finger on the strip during an automatic change takes it from where it is.
        js("nextChange(); frame('change'); frame('change')");
        // The touch comes two frames, 32 ms, after the mark moved, with the strip between two
        // slides. No exact position is expected here; the faults recorded while holding and
        // settling are what counts.
        touch("touchstart", 300);
        touch("touchmove", 290);
        touch("touchmove", 280);
        js("for (let i = 0; i < 10; ++i) frame('held during a change')");
        touch("touchend", 280);
        js("for (let i = 0; i < 40; ++i) frame('settling')");
        EXPECT_EQ(js(firstFaults()).toString(), "");
        EXPECT_EQ(js("document.querySelectorAll('#" + id + " ." + id + "-slide[style*=visible]').length").toInt(), 1);
    }
}

// Goes through the strip in three ways, by automatic changes, by arrow keys and by a scripted
// focus(), and asks the same onScreen question after each. It answers plain "on screen" only if
// the thumbnail is within the visible band to half a pixel, the module and its two nearest
// ancestors are not scrolled sideways, and the slides still cover the module. Browsers scroll even
// clipped boxes to reveal a focused element, hence the look at scrollLeft.
TEST_F(CarouselInBrowser, TwentyThumbnailsKeepTheCurrentOneOnScreen)
{
    CarouselSettings settings = settingsWithGroups(20);
    settings.navigationStyle = NavigationStyle::Thumbnail;
    load({moduleHtml(settings, 25)}, steppedClockScript());
    const QString id = moduleId(25);
    js(frameScript(id, false));
    // The part of the module on screen: the band that clips it, within the window.
    const QString onScreen = QString(R"JS((i => {
  const band = document.querySelector('.%1-band').getBoundingClientRect(), box = document.getElementById('%1');
  const t = document.querySelector('.%1-nav').children[i].getBoundingClientRect();
  const left = Math.max(band.left, 0), right = Math.min(band.right, document.documentElement.clientWidth);
  const scrolled = box.scrollLeft + box.parentNode.scrollLeft + box.parentNode.parentNode.scrollLeft;
  return (t.left >= left - 0.5 && t.right <= right + 0.5 ? 'on screen' : 'off screen ' + t.left + '..' + t.right) +
         (scrolled ? ', scrolled' : '') + (stripFault('%1', false) ? ', ' + stripFault('%1', false) : '');
}))JS")
                                 .arg(id);
    // Automatic changes all the way round.
    for (int i = 1; i <= 20; ++i) {
        // The 35 frames, 560 ms, give the change and the thumbnail strip time to come to rest
        // before measuring.
        js("nextChange(); for (let i = 0; i < 35; ++i) frame('change')");
        const int shown = current(id);
        // The twentieth change wraps round to 0. An ASSERT, because after a missed change all
        // later indexes would be off as well.
        ASSERT_EQ(shown, i % 20);
        EXPECT_EQ(js(onScreen + "(" + QString::number(shown) + ")").toString(), "on screen") << "thumbnail " << shown;
    }
    // Keyboard: one tab stop into the strip, then the arrow keys through all of it.
    view_->activateWindow();
    // Key events go to the view's focus proxy, the widget that takes input for the page, and the
    // window has to be active for focus to behave as it does for a visitor.
    view_->setFocus();
    js(QString("document.querySelector('.%1-next').focus()").arg(id));
    ASSERT_TRUE(waitFor(QString("document.activeElement === document.querySelector('.%1-next')").arg(id)));
    QTest::keyClick(view_->focusProxy(), Qt::Key_Tab);
    ASSERT_TRUE(waitFor(QString("document.activeElement === document.querySelector('.%1-nav').children[0]").arg(id)));
    // The page handles keys asynchronously, so each press waits for its focus to arrive before the
    // next is sent. Nineteen presses lead from thumbnail 0 to 19.
    for (int i = 1; i < 20; ++i) {
        QTest::keyClick(view_->focusProxy(), Qt::Key_Right);
        ASSERT_TRUE(waitFor(
            QString("document.activeElement === document.querySelector('.%1-nav').children[%2]").arg(id).arg(i)));
        EXPECT_EQ(js(onScreen + "(" + QString::number(i) + ")").toString(), "on screen") << "thumbnail " << i;
    }
    QTest::keyClick(view_->focusProxy(), Qt::Key_Return);
    EXPECT_TRUE(waitFor(QString("cur() === 19")));
    js("for (let i = 0; i < 40; ++i) frame('after Enter')");
    // Focus moved there by other means (a screen reader, a script) scrolls nothing either.
    js(QString("document.querySelector('.%1-nav').children[2].focus()").arg(id));
    // Thumbnail 19 is current at this point, so focusing number 2 asks for one near the other end
    // of the strip.
    EXPECT_EQ(js(onScreen + "(2)").toString(), "on screen");
    EXPECT_EQ(js(firstFaults()).toString(), "");
    screenshot("carousel-twenty-thumbnails.png");
}

// The first two modules are the same text and share one id, so getElementById would find just the
// first. The script therefore picks copies by class and index.
TEST_F(CarouselInBrowser, CopiesOfOneModuleWorkIndependently)
{
    const QString module = moduleHtml(settingsWithGroups(3), 26);
    CarouselSettings thumbs = settingsWithGroups(4);
    thumbs.navigationStyle = NavigationStyle::Thumbnail;
    load({module, module, moduleHtml(thumbs, 27)}, steppedClockScript());
    const QString id = moduleId(26);
    const QString other = moduleId(27);
    js(frameScript(id, false));
    // Reads as "first copy,second copy other module", so "2,1 3" means slides 2 and 1 in the
    // copies and 3 in the thumbnail module. Each click below may change one of the three numbers.
    const QString state = QString(
                              "[0, 1].map(b => cur(b)).join() + ' ' + Array.from(document.querySelector('.%1-nav')"
                              ".children).findIndex(e => e.getAttribute('aria-current'))")
                              .arg(other);
    EXPECT_EQ(js(state).toString(), "0,0 0");
    js(QString("document.querySelectorAll('.%1-next')[1].click()").arg(id));
    EXPECT_EQ(js(state).toString(), "0,1 0");
    js(QString("document.querySelectorAll('.%1-nav')[0].children[2].click()").arg(id));
    EXPECT_EQ(js(state).toString(), "2,1 0");
    // Going back from the first of four wraps round to index 3.
    js(QString("document.querySelector('.%1-prev').click()").arg(other));
    EXPECT_EQ(js(state).toString(), "2,1 3");
    // Each moves its own slides: the second copy shows its second slide.
    js("for (let i = 0; i < 40; ++i) testClock.step(16)");
    // Uses the computed visibility within each copy, so it sees what is displayed and not merely
    // what the navigation claims.
    EXPECT_EQ(
        js(QString("Array.from(document.querySelectorAll('.%1')).map(m => Array.from(m.querySelectorAll('.%1-slide'))"
                   ".findIndex(s => getComputedStyle(s).visibility === 'visible')).join()")
               .arg(id))
            .toString(),
        "2,1");
}

// The controls are still in the page but not displayed: the query needs all three elements to
// exist. The swipe is then held for 100 frames of 50 ms, five seconds, to give an automatic change
// every chance to show itself.
TEST_F(CarouselInBrowser, OneGroupHasNothingToChange)
{
    for (auto style : {NavigationStyle::ControlCard, NavigationStyle::Thumbnail}) {
        CarouselSettings settings = settingsWithGroups(1);
        settings.navigationStyle = style;
        load({moduleHtml(settings, 28)}, steppedClockScript());
        const QString id = moduleId(28);
        js(frameScript(id, false));
        EXPECT_EQ(js(QString("['.%1-prev', '.%1-next', '.%1-nav'].map(s => "
                             "getComputedStyle(document.querySelector(s)).display).join()")
                         .arg(id))
                      .toString(),
                  "none,none,none");
        click(QString(".%1-next").arg(id));
        js("touch('touchstart', 800, 200); touch('touchmove', 700, 200); touch('touchmove', 400, 200);"
           "for (let i = 0; i < 100; ++i) frame('one group', 50); touch('touchend', 400, 200); frame('let go')");
        EXPECT_EQ(js(firstFaults()).toString(), "");
        EXPECT_EQ(visibleSlides(id), "0");
    }
}

TEST_F(CarouselInBrowser, SlidesAndNavigationHaveChineseNames)
{
    load({moduleHtml(settingsWithGroups(5), 29)});
    const QString id = moduleId(29);
    // A link's name is its picture's text; a slide without a link keeps the text too.
    EXPECT_EQ(js(QString("Array.from(document.querySelectorAll('#%1 .%1-slide img')).map(i => i.alt).join()").arg(id))
                  .toString(),
              "第1张，共5张,第2张，共5张,第3张，共5张,第4张，共5张,第5张，共5张");
    EXPECT_EQ(js(QString("Array.from(document.querySelector('.%1-nav').children).map(c => "
                         "c.getAttribute('aria-label')).join()")
                     .arg(id))
                  .toString(),
              "查看第1张,查看第2张,查看第3张,查看第4张,查看第5张");
    // One tab stop for the whole navigation; the arrow keys do the rest, as the thumbnail test
    // shows.
    EXPECT_EQ(js(QString("Array.from(document.querySelector('.%1-nav').children).filter(c => c.tabIndex === 0).length")
                     .arg(id))
                  .toInt(),
              1);
}

TEST_F(CarouselInBrowser, NarrowWindowsDoNotScrollSideways)
{
    CarouselSettings settings = settingsWithGroups(3);
    settings.navigationStyle = NavigationStyle::Thumbnail;
    const QString id = moduleId(30);
    const QString module = moduleHtml(settings, 30);
    const QString tall = "<div style=\"height: 2000px\"></div>";  // the page scrolls down, with a scroll bar
    // Gives four answers in one string, and each failed one carries its measurement where it has
    // one. A centre may be off by less than a pixel, because an odd window width puts the middle
    // on a half pixel.
    const QString fits = QString(R"JS((() => {
  const d = document.documentElement, m = document.getElementById('%1').getBoundingClientRect();
  const band = document.querySelector('.%1-band').getBoundingClientRect();
  return [d.scrollWidth <= d.clientWidth ? 'no sideways scrolling' : 'scrolls sideways by ' + (d.scrollWidth - d.clientWidth),
          Math.abs(m.left + m.width / 2 - d.clientWidth / 2) < 1 ? 'centred' : 'off centre',
          band.left <= 0 && band.right >= d.clientWidth ? 'fills the width' : 'band ' + band.left + '..' + band.right,
          stripFault('%1', false) || 'slides cover the module'].join();
})())JS")
                             .arg(id);
    const QString expected = "no sideways scrolling,centred,fills the width,slides cover the module";
    for (int width : {1280, 1024}) {
        SCOPED_TRACE(width);
        view_->resize(width, 700);
        load({module, tall});
        EXPECT_EQ(js(fits).toString(), expected) << "bare page";
        // The same settings again, now assembled as for export and set in the preview page. The
        // expression finds the module by moduleId(30), so this one must carry the same id; its
        // time ends in the same 30.
        loadPage(toQString(
            composePreviewPage(assembleModuleText(settings, bundledTemplateSet(), DateTime{2026, 12, 13, 19, 5, 30}))));
        EXPECT_EQ(js(fits).toString(), expected) << "shop page";
    }
    // Made narrower while shown.
    view_->resize(1100, 700);
    // The page is not loaded again here. Its layout follows the resized window with a delay, so
    // the answer is awaited, and the last one is printed if it never comes right.
    EXPECT_TRUE(waitFor(QString("(%1) === '%2'").arg(fits, expected))) << js(fits).toString().toStdString();
    screenshot("carousel-narrow-window.png");
}

TEST_F(CarouselInBrowser, AutomaticChangesShiftNoLayout)
{
    // From the load on, in both navigation styles: not the least shift.
    for (auto style : {NavigationStyle::ControlCard, NavigationStyle::Thumbnail}) {
        SCOPED_TRACE(style == NavigationStyle::ControlCard ? "cards" : "thumbnails");
        CarouselSettings settings = settingsWithGroups(3);
        settings.navigationStyle = style;
        // The observer starts with the load, and buffered also delivers shifts from before it was
        // set up. Shifts soon after user input are left out, as the browser's own measure does.
        // Movement by transform does not count as a shift, while changed left or top offsets do.
        load({moduleHtml(settings, 31)},
             "window.shifts = 0; new PerformanceObserver(l => l.getEntries()"
             ".forEach(e => { if (!e.hadRecentInput) shifts += e.value; }))"
             ".observe({type: 'layout-shift', buffered: true});");
        const QString id = moduleId(31);
        js(QString(
               "window.changes = 0; new MutationObserver(() => ++changes).observe(document.querySelector('.%1-nav'),"
               "{subtree: true, attributeFilter: ['aria-current']});")
               .arg(id));
        // Five changes (each marks one item and unmarks another), and the fifth one over.
        ASSERT_TRUE(waitFor("changes >= 10", 120000));
        ASSERT_TRUE(
            waitFor(QString("document.querySelectorAll('#%1 .%1-slide[style*=visible]').length === 1").arg(id)));
        // Gives the browser a paint after the last change, since shifts are found when a frame is
        // laid out and drawn.
        waitForPaint();
        // An exact comparison is fine here: the sum starts at 0 and stays exactly there unless a
        // shift was reported.
        EXPECT_EQ(js("shifts").toDouble(), 0.0);
    }
}

}  // namespace
}  // namespace zova::testing
