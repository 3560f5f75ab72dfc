// A real browser showing generated carousels: module text assembled from the bundled
// templates, placed in a 990-pixel centred column like the shop page's module area.
#pragma once

#include "generator/carousel_settings.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>
#include <ostream>
#include <vector>

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zova::testing {

// Lets events run for a while; only for letting a browser settle, never to time a check.
void processEventsFor(int milliseconds);

// The colour of slide picture i (1-based), as the pictures are drawn.
QColor slideColour(int i);

// Settings with `groups` solid-colour slides p1.png, p2.png, ... and two arrow pictures.
CarouselSettings settingsWithGroups(int groups);

QString moduleHtml(const CarouselSettings& settings, int second);
QString moduleId(int second);

// A head script that replaces the page's clock: performance.now, requestAnimationFrame and
// setTimeout answer to `testClock.step(ms)`, which advances time by one frame and runs what
// is due. The carousel then moves only when a test says so, whatever the machine's speed.
QString steppedClockScript();

// A page that keeps the script errors it reports, and the addresses of the links a visitor
// follows: in the same window or in a new one, none of them is loaded.
class RecordingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList errors;
    QStringList followed;  // "same window: ADDRESS" or "new window: ADDRESS"

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString&) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};

class CarouselInBrowser : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads a host page: a 990-pixel column centred on the page, a block above and below
    // every module. `headScript` runs before any module.
    void load(const std::vector<QString>& modules, const QString& headScript = {});
    // Loads a whole page as it is.
    void loadPage(const QString& html);

    QVariant js(const QString& script);
    // Polls a JavaScript condition until it holds; false after `timeoutMs`.
    bool waitFor(const QString& condition, int timeoutMs = 30000);
    // Waits until the browser has painted what the page shows now.
    void waitForPaint();

    // Index of the current navigation item, -1 when none is marked.
    int current(const QString& id);
    // Indices of the slides that are visible.
    QString visibleSlides(const QString& id);
    void click(const QString& selector);
    // A real click of the mouse at a point of the window; the address of the link it
    // follows, "" when it follows none.
    QString followedByClickAt(QPointF point);
    double number(const QString& expression);
    void screenshot(const QString& name);

    // Where js() runs: the page's own scripts' world, or one of the test's own, which
    // sees the same document and also runs when the page's scripts are switched off.
    quint32 scriptWorld_ = QWebEngineScript::MainWorld;
    // Whether loading a page waits until its pictures are loaded and decoded.
    bool waitForPictures_ = true;
    QTemporaryDir pictures_;
    std::unique_ptr<QWebEngineView> view_;
    RecordingPage* page_ = nullptr;
};

// JavaScript that defines stripFault(id, vertical): an empty text when the slides on
// screen cover the module's box edge to edge, side by side at whole pixels, else what is
// wrong; and fadeFault(id), the same for a fade. Part of every page that `load` makes.
extern const char* const kStripCheckScript;

}  // namespace zova::testing
