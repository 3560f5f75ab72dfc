// Time from a click on the preview button to the first frame of the shop page in the
// preview window, against a bare browser view given the same page in the same run.
// Run under an X server (Xvfb); as root with QTWEBENGINE_DISABLE_SANDBOX=1.
#include "editor/main_window.h"
#include "generator/template_set.h"
#include "preview/preview_page.h"
#include "preview/preview_window.h"
#include "shell/commands.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTest>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

zova::MainWindow* mainWindow = nullptr;
double previewSeconds = 0;
double bareSeconds = 0;
int previewRuns = 0;
int bareRuns = 0;

using Clock = std::chrono::steady_clock;

QString pictureAddress(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(buffer.data().toBase64());
}

// Waits until `view` has loaded its page and then presented a frame: the first paint
// of the page. False on a time-out.
bool waitForFirstPaint(QWebEngineView* view, Clock::time_point start = Clock::now(), double* loadSeconds = nullptr)
{
    bool loaded = false;
    const auto loadConnection = QObject::connect(view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    const bool gotLoad = QTest::qWaitFor([&] { return loaded; }, 60000);
    QObject::disconnect(loadConnection);
    if (!gotLoad)
        return false;
    if (loadSeconds != nullptr)
        *loadSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    // The browser draws into a render surface that reports every frame it presents.
    auto* surface = qobject_cast<QQuickWidget*>(view->focusProxy());
    if (surface == nullptr || surface->quickWindow() == nullptr) {
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "no render surface to watch: timing up to the end of loading only\n");
        told = true;
        return true;
    }
    std::atomic<bool> painted = false;
    QQuickWindow* scene = surface->quickWindow();
    const auto frameConnection =
        QObject::connect(scene, &QQuickWindow::afterRendering, scene, [&] { painted = true; }, Qt::DirectConnection);
    const bool gotFrame = QTest::qWaitFor([&] { return painted.load(); }, 60000);
    QObject::disconnect(frameConnection);
    return gotFrame;
}

void BM_PreviewClickToFirstPaint(benchmark::State& state)
{
    double loadSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        emit mainWindow->previewClicked();
        zova::PreviewWindow* window = zova::currentPreviewWindow();
        if (window == nullptr || !waitForFirstPaint(window->view(), start, &loadSeconds)) {
            state.SkipWithError("the preview did not show");
            break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        previewSeconds += seconds;
        ++previewRuns;
        delete window;
        QTest::qWait(50);
    }
    state.counters["load_ms"] = benchmark::Counter(loadSeconds * 1000 / std::max<int64_t>(1, state.iterations()));
}

void BM_BareViewFirstPaint(benchmark::State& state)
{
    const QByteArray page = QByteArray::fromStdString(zova::previewPageText.bytes());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    double loadSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* view = new QWebEngineView;
        view->setGeometry(screen.adjusted(0, 0, -20, 0));
        view->show();
        view->setContent(page, QStringLiteral("text/html;charset=GBK"));
        if (!waitForFirstPaint(view, start, &loadSeconds)) {
            state.SkipWithError("the bare view did not show");
            delete view;
            break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        bareSeconds += seconds;
        ++bareRuns;
        delete view;
        QTest::qWait(50);
    }
    state.counters["load_ms"] = benchmark::Counter(loadSeconds * 1000 / std::max<int64_t>(1, state.iterations()));
}

}  // namespace

BENCHMARK(BM_PreviewClickToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BareViewFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    zova::publishTemplateSet(std::make_shared<const zova::TemplateSet>(zova::bundledTemplateSet()));
    zova::MainWindow window;
    mainWindow = &window;
    zova::connectCommands(window);  // the button's signal runs the preview command, as in the program
    window.show();
    // Pictures of our own: nothing to download.
    window.findChild<QLineEdit*>(QStringLiteral("编辑框_图片1"))->setText(pictureAddress(1920, 400, QColor(200, 80, 40)));
    window.findChild<QLineEdit*>(QStringLiteral("编辑框_左箭头"))->setText(pictureAddress(40, 70, Qt::darkGray));
    window.findChild<QLineEdit*>(QStringLiteral("编辑框_右箭头"))->setText(pictureAddress(40, 70, Qt::darkGray));

    // One preview before measuring: starts the browser engine, which both sides share.
    emit window.previewClicked();
    if (zova::PreviewWindow* first = zova::currentPreviewWindow()) {
        waitForFirstPaint(first->view());
        delete first;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (previewRuns > 0 && bareRuns > 0) {
        const double preview = previewSeconds / previewRuns * 1000;
        const double bare = bareSeconds / bareRuns * 1000;
        std::printf("click to first paint: preview %.1f ms, bare view %.1f ms, ratio %.2f\n", preview, bare, preview / bare);
    }
    return 0;
}
