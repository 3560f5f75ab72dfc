// Ways for the window tests to know that the code has already decided, so that a check
// that something did not happen looks at a settled state instead of waiting a while.
#pragma once

#include "editor/picture_fetcher.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QTimer>

namespace zova::testing {

// Runs the work queued so far with zero timers (and posted calls): a zero timer of the
// test's own, started after them, fires after them. False when it did not fire.
inline bool runQueuedWork()
{
    QObject context;
    bool ran = false;
    QTimer::singleShot(0, &context, [&ran] { ran = true; });
    return QTest::qWaitFor([&ran] { return ran; }, 20000);
}

// Waits until no download of the fetcher waits or runs, then delivers the answers of
// those that ended: no answer can arrive after this. False when downloads still ran.
inline bool downloadsSettled(const PictureFetcher& fetcher)
{
    if (!QTest::qWaitFor([&fetcher] { return fetcher.isIdle(); }, 20000)) return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

}  // namespace zova::testing
