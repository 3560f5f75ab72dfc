/*
 * Drives generated carousels in a real Qt web view and reports what the browser shows. Settings
 * become module HTML, SetUp draws the pictures that HTML names, and load wraps the modules in a
 * host page and waits until it is ready. After that, checks go through js, which turns the
 * browser's asynchronous answers into plain return values by running the event loop. Script errors
 * and followed links collect in the page object, and TearDown fails the test on recorded errors.
 * The stepped clock has to be passed as head script, because it must replace the timing functions
 * before a module's script uses them.
 */
#include "carousel_fixture.h"

#include "generator/assembly.h"
#include "generator/template_set.h"
#include "text/charset.h"
#include "text/qt_text.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <string>

#ifndef ZOVA_ARTIFACT_DIR
#define ZOVA_ARTIFACT_DIR "."
#endif

namespace zova::testing {

// A nested event loop that its own timer ends, so web engine callbacks and signals arrive while
// the caller waits.
void processEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The five base colours repeat, with blue raised by 5 for each full round: slide 1 is (200, 30,
// 30) and slide 6 is (200, 30, 35). i must be at least 1, since 0 would index before the array.
QColor slideColour(int i)
{
    // Clearly different from each other and from the page's white, grey and green.
    static const QColor colours[] = {QColor(200, 30, 30), QColor(30, 60, 200), QColor(230, 150, 20),
                                     QColor(120, 30, 160), QColor(20, 20, 20)};
    const QColor base = colours[(i - 1) % 5];
    return QColor(base.red(), base.green(), (base.blue() + 5 * ((i - 1) / 5)) % 256);
}

// SetUp draws p1.png to p20.png only, so a page with more than 20 groups would name pictures that
// do not exist and loadPage would time out on them.
CarouselSettings settingsWithGroups(int groups)
{
    CarouselSettings settings;
    settings.leftArrowImage = "left.png";
    settings.rightArrowImage = "right.png";
    settings.slideInterval = "1";
    settings.groups.clear();
    for (int i = 1; i <= groups; ++i) {
        settings.groups.push_back(
            {Text("p" + std::to_string(i) + ".png"), Text("https://shop.example/" + std::to_string(i))});
    }
    return settings;
}

// The assembly time is fixed except for its second, which is what moduleId puts at the end of the
// id. Pass the same second to both; second 7 belongs to zova20261213190507.
QString moduleHtml(const CarouselSettings& settings, int second)
{
    const Text module = assembleModuleText(settings, bundledTemplateSet(), DateTime{2026, 12, 13, 19, 5, second});
    return toQString(module);
}

QString moduleId(int second) { return QString("zova202612131905%1").arg(second, 2, 10, QChar('0')); }

// Each step advances the time first, then runs due timers one by one in order of time, looking at
// the list again after each, so a timer set by a callback can still run in the same step. The
// frame list is emptied before its callbacks run, so a frame requested by one waits for the next
// step. An animation of 300 ms under 16 ms steps is held at 288 after step 18 and finishes in step
// 19, at 304.
QString steppedClockScript()
{
    // pending counts frames and animations but not timers, so it can reach 0 while a timer still
    // waits. The real requestAnimationFrame is kept under another name because waitForPaint needs
    // it.
    return R"JS(
(() => {
  const clock = { now: 1000, frames: [], timers: [], next: 1 };
  window.testClock = clock;
  window.realRequestAnimationFrame = window.requestAnimationFrame.bind(window);
  Object.defineProperty(performance, 'now', { value: () => clock.now, configurable: true });
  window.requestAnimationFrame = cb => { clock.frames.push({ id: clock.next, cb }); return clock.next++; };
  window.cancelAnimationFrame = id => { clock.frames = clock.frames.filter(f => f.id !== id); };
  window.setTimeout = (cb, ms) => { clock.timers.push({ id: clock.next, cb, at: clock.now + (ms || 0) }); return clock.next++; };
  window.clearTimeout = id => { clock.timers = clock.timers.filter(t => t.id !== id); };
  // Animations are held still and set to the clock's time; when their time is over they finish.
  clock.animations = [];
  const animate = Element.prototype.animate;
  Element.prototype.animate = function (keyframes, options) {
    const a = animate.call(this, keyframes, options);
    a.pause();
    a.currentTime = 0;
    clock.animations.push({ a, start: clock.now, duration: typeof options === 'number' ? options : options.duration });
    return a;
  };
  // One frame later: due timers run, animations move on, then the frames that were asked for.
  clock.step = (ms = 16) => {
    clock.now += ms;
    for (;;) {
      const due = clock.timers.filter(t => t.at <= clock.now).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      clock.timers = clock.timers.filter(t => t !== due);
      due.cb();
    }
    clock.animations = clock.animations.filter(x => x.a.playState !== 'idle');
    clock.animations.forEach(x => {
      if (clock.now - x.start >= x.duration) x.a.finish();
      else x.a.currentTime = clock.now - x.start;
    });
    clock.animations = clock.animations.filter(x => x.a.playState === 'paused');
    const frames = clock.frames;
    clock.frames = [];
    frames.forEach(f => f.cb(clock.now));
  };
  clock.pending = () => clock.frames.length + clock.animations.filter(x => x.a.playState !== 'idle').length;
})();
)JS";
}

// In a box 990 wide, slides of that width at -300 and 690 pass: they cover it and meet at 690. At
// -300.5 the answer is "between pixels". Slides that merely touch the box's edge are not counted,
// thanks to the 0.01 tolerance. In fadeFault a z-index of auto counts as 0, and equal values keep
// document order, the order in which they are painted.
const char* const kStripCheckScript = R"JS(
window.stripFault = (id, vertical) => {
  const [start, end] = vertical ? ['top', 'bottom'] : ['left', 'right'];
  const m = document.getElementById(id).getBoundingClientRect();
  const shown = Array.from(document.querySelectorAll('#' + id + ' .' + id + '-slide'))
    .filter(s => getComputedStyle(s).visibility === 'visible')
    .map(s => s.getBoundingClientRect())
    .filter(b => b[end] > m[start] + 0.01 && b[start] < m[end] - 0.01)
    .sort((a, b) => a[start] - b[start]);
  const at = shown.map(b => (b[start] - m[start]).toFixed(2)).join(' ');
  if (shown.length === 0) return 'no slide on screen';
  if (shown.length > 2) return 'more than two slides on screen: ' + at;
  if (shown.some(b => Math.abs(b[start] - m[start] - Math.round(b[start] - m[start])) > 0.01)) return 'between pixels: ' + at;
  if (shown[0][start] > m[start] + 0.01) return 'page shows before the first slide: ' + at;
  if (shown[shown.length - 1][end] < m[end] - 0.01) return 'page shows after the last slide: ' + at;
  for (let i = 1; i < shown.length; ++i) {
    if (Math.abs(shown[i][start] - shown[i - 1][end]) > 0.01) return 'slides not side by side: ' + at;
  }
  return '';
};
// The same for a fade: the lowest slide on screen covers the module's box and is opaque,
// whatever fades above it.
window.fadeFault = id => {
  const m = document.getElementById(id).getBoundingClientRect();
  const shown = Array.from(document.querySelectorAll('#' + id + ' .' + id + '-slide'))
    .filter(s => getComputedStyle(s).visibility === 'visible')
    .sort((a, b) => (parseInt(getComputedStyle(a).zIndex) || 0) - (parseInt(getComputedStyle(b).zIndex) || 0));
  if (shown.length === 0) return 'no slide on screen';
  const b = shown[0].getBoundingClientRect(), opacity = getComputedStyle(shown[0]).opacity;
  if (opacity !== '1') return 'the lowest slide is see-through: ' + opacity;
  if (b.left > m.left + 0.01 || b.right < m.right - 0.01 || b.top > m.top + 0.01 || b.bottom < m.bottom - 0.01) {
    return 'the lowest slide leaves the page showing';
  }
  return '';
};
)JS";

void RecordingPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                             const QString&)
{
    // Warnings and plain log output are dropped; only errors make TearDown fail.
    if (level == ErrorMessageLevel) errors << QString("%1 (line %2)").arg(message).arg(line);
}

bool RecordingPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Other navigations must still reach the base class, or the page could not load its own
    // content.
    if (type != NavigationTypeLinkClicked || !isMainFrame)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    followed << "same window: " + url.toString();
    // Refusing the navigation keeps the carousel page in place, so a test can go on clicking.
    return false;
}

namespace {
// The page of a new window: tells its opener the address and loads nothing.
class NewWindowCatcher : public QWebEnginePage {
public:
    // The opener is the parent, so it also deletes a catcher that never receives a navigation. The
    // list belongs to the opener and is only borrowed.
    explicit NewWindowCatcher(RecordingPage* opener, QStringList* followed)
        : QWebEnginePage(opener->profile(), opener), followed_(followed)
    {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        *followed_ << "new window: " + url.toString();
        // Deletion is deferred because this object's own method is still running.
        deleteLater();
        return false;
    }

private:
    QStringList* followed_;
};
}  // namespace

QWebEnginePage* RecordingPage::createWindow(WebWindowType) { return new NewWindowCatcher(this, &followed); }

void CarouselInBrowser::SetUp()
{
    // Fatal checks here stop the set-up and skip the test body, but TearDown still runs.
    ASSERT_TRUE(pictures_.isValid());
    for (int i = 1; i <= 20; ++i) {
        QImage slide(1920, 400, QImage::Format_RGB32);
        slide.fill(slideColour(i));
        ASSERT_TRUE(slide.save(pictures_.path() + QString("/p%1.png").arg(i)));
    }
    QImage arrow(45, 80, QImage::Format_RGB32);
    arrow.fill(QColor(40, 40, 40));
    ASSERT_TRUE(arrow.save(pictures_.path() + "/left.png"));
    arrow.fill(QColor(120, 120, 120));
    ASSERT_TRUE(arrow.save(pictures_.path() + "/right.png"));
    view_ = std::make_unique<QWebEngineView>();
    // The view owns the page as its parent; page_ is a plain pointer that is valid only as long as
    // view_.
    page_ = new RecordingPage(view_.get());
    view_->setPage(page_);
    view_->resize(1600, 900);
    view_->show();
}

void CarouselInBrowser::TearDown()
{
    // page_ is still null when SetUp stopped before creating it.
    if (page_) {
        EXPECT_TRUE(page_->errors.isEmpty()) << "script errors: " << page_->errors.join("; ").toStdString();
    }
}

void CarouselInBrowser::loadPage(const QString& html)
{
    bool finished = false;
    bool ok = false;
    // Connected before setHtml so the signal cannot be missed, and disconnected below because the
    // lambda refers to local variables.
    const auto connection = QObject::connect(view_.get(), &QWebEngineView::loadFinished, view_.get(), [&](bool result) {
        finished = true;
        ok = result;
    });
    // The base address lets relative names such as p1.png resolve to the temporary folder.
    view_->setHtml(html, QUrl::fromLocalFile(pictures_.path() + "/"));
    // Gives up after about 120 seconds (2400 waits of 50 ms); ok is then still false and the check
    // below fails.
    for (int i = 0; i < 2400 && !finished; ++i)
        processEventsFor(50);
    QObject::disconnect(connection);
    ASSERT_TRUE(ok) << "page did not load";
    // Defined anew after every load, since a new document loses them, and only in the world that
    // scriptWorld_ names.
    js(kStripCheckScript);
    if (!waitForPictures_) return;
    // Every picture loaded and decoded, so sizes and screenshots are final. A carousel's
    // script fetches its pictures one after another; without the script only the first is.
    ASSERT_TRUE(
        waitFor("Array.from(document.images).every(i => i.hasAttribute('src') ? "
                "i.complete && i.naturalWidth > 0 : !document.querySelector('[data-bound]'))"));
    // A failed decode is swallowed so that one picture cannot keep the flag from being set.
    js("window.decoded = false; Promise.all(Array.from(document.images).filter(i => i.hasAttribute('src'))"
       ".map(i => i.decode().catch(() => 0))).then(() => { decoded = true; })");
    ASSERT_TRUE(waitFor("window.decoded"));
}

// In the 1600-pixel view the column starts at x = 305, as long as no scroll bar takes width.
// headScript is pasted into a script element, so it must not contain a closing script tag.
void CarouselInBrowser::load(const std::vector<QString>& modules, const QString& headScript)
{
    QString body;
    for (const auto& module : modules) {
        body += "<div class=\"above\" style=\"height: 60px; background: #ccc\"></div>\n" + module +
                "\n<div class=\"below\" style=\"height: 60px; background: #9c9\"></div>\n";
    }
    loadPage("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>" + headScript +
             "</script></head><body style=\"margin: 0\"><div style=\"width: 990px; margin: 0 auto\">" + body +
             "</div></body></html>");
}

// The answer arrives through the event loop, so this waits in slices of 10 ms, about 60 seconds at
// most. Without an answer the result stays an invalid QVariant, which converts to 0, false or
// empty text; the failed expectation is what reveals it.
QVariant CarouselInBrowser::js(const QString& script)
{
    QVariant result;
    bool done = false;
    view_->page()->runJavaScript(script, scriptWorld_, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    for (int i = 0; i < 6000 && !done; ++i)
        processEventsFor(10);
    EXPECT_TRUE(done) << "no answer to " << script.toStdString();
    return result;
}

bool CarouselInBrowser::waitFor(const QString& condition, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    // The condition must be an expression, not statements. It is tested before the time is looked
    // at, so it gets at least one try even with a time-out of 0.
    while (!js("!!(" + condition + ")").toBool()) {
        if (waited.elapsed() > timeoutMs) return false;
        processEventsFor(20);
    }
    return true;
}

void CarouselInBrowser::waitForPaint()
{
    // Two real frames after the change: the first paints it, the second comes after that paint.
    js("window.painted = false; (window.realRequestAnimationFrame || requestAnimationFrame)(() => "
       "(window.realRequestAnimationFrame || requestAnimationFrame)(() => { window.painted = true; }))");
    EXPECT_TRUE(waitFor("window.painted"));
    processEventsFor(50);
}

// Counts the children of the element whose class is the id plus "-nav", from 0, so the item for
// p1.png is 0.
int CarouselInBrowser::current(const QString& id)
{
    return js(QString("Array.from(document.querySelector('.%1-nav').children)"
                      ".findIndex(e => e.getAttribute('aria-current') === 'true')")
                  .arg(id))
        .toInt();
}

// Gives "0,1" when the first two slides are visible. Only the CSS visibility counts, so a slide
// outside the module's box is listed too.
QString CarouselInBrowser::visibleSlides(const QString& id)
{
    return js(QString("Array.from(document.querySelectorAll('#%1 .%1-slide')).map((s, i) => "
                      "getComputedStyle(s).visibility === 'visible' ? i : -1).filter(i => i >= 0).join(',')")
                  .arg(id))
        .toString();
}

// Calls the element's click method, so it works even where something covers the element. The
// selector stands in single quotes and must not contain any itself.
void CarouselInBrowser::click(const QString& selector)
{
    js(QString("document.querySelector('%1').click()").arg(selector));
}

QString CarouselInBrowser::followedByClickAt(QPointF point)
{
    // Remembering the count keeps a link followed earlier from being taken for this click's
    // result.
    const qsizetype before = page_->followed.size();
    const QPoint at = point.toPoint();
    // Mouse events go to the focus proxy, the child widget that takes the view's input. The move
    // comes first so that the page sees the pointer arrive before the click.
    QTest::mouseMove(view_->focusProxy(), at);
    QTest::mouseClick(view_->focusProxy(), Qt::LeftButton, {}, at);
    // Every click of the tests is on a link; a click that follows none fails at the time-out.
    if (!QTest::qWaitFor([&] { return page_->followed.size() > before; }, 20000)) return QString();
    return page_->followed.last();
}

double CarouselInBrowser::number(const QString& expression) { return js(expression).toDouble(); }

void CarouselInBrowser::screenshot(const QString& name)
{
    // Without this the grab could still show the state before the last change.
    waitForPaint();
    QDir().mkpath(ZOVA_ARTIFACT_DIR);
    EXPECT_TRUE(view_->grab().save(QString(ZOVA_ARTIFACT_DIR) + "/" + name));
}

}  // namespace zova::testing
