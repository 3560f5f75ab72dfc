// The first preview against a bare browser view started from cold, alternating in one run;
// then, with the preview open, keystroke to the new module painted.
//
//   zova_preview_bench [RUNS] [KEYSTROKES]   (default 11 and 20; needs an X server, e.g. xvfb-run)
//
// One side is the program's first preview: a fresh process shows the main window, then its
// preview button is clicked; the time runs from the click (the browser engine not loaded
// yet) to the first frame on screen that shows the module. The other side starts the bare
// program zova_bare_view on the same page and times from its start to the same frame. The
// module is a plain picture of one colour; this process watches a column of the screen for
// it, the same way for both sides. Each side gets a fresh process per run; the network is
// shut off for both (the shop page's own style sheets and scripts are not fetched).
//
// Keystrokes: in one more program process with its preview open, each keystroke in the
// module height box (taking the last digit away, then typing it again: every one a height
// the preview takes) is timed from the key event to the preview process's word that the
// new module has been painted (two animation frames after it went into the page). The
// keystrokes come one at a time, each once the previous one is on screen.
#include "editor/main_window.h"
#include "generator/template_set.h"
#include "preview/preview_page.h"
#include "preview/preview_process.h"
#include "shell/commands.h"
#include "shell/preview_command.h"
#include "shell/program_run.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

const QColor kModuleColour(200, 80, 40);

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString pictureAddress(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(buffer.data().toBase64());
}

// The program's side, in a process of its own: the main window, then one click on the
// preview button. Prints the moment of the click, then writes the composed page to
// `pageFile` for the other side, and runs until it is ended.
int firstPreview(const QString& pageFile, int keystrokes)
{
    zova::ProgramRun run({QStringLiteral(ZOVA_PREVIEW_PROGRAM_DIR)});
    zova::publishTemplateSet(std::make_shared<const zova::TemplateSet>(zova::bundledTemplateSet()));
    zova::MainWindow window;
    zova::connectCommands(run, window);  // the button's signal runs the preview command, as in the program
    // Pictures of our own: nothing to download.
    window.findChild<QLineEdit*>(QStringLiteral("编辑框_图片1"))->setText(pictureAddress(1920, 400, kModuleColour));
    window.findChild<QLineEdit*>(QStringLiteral("编辑框_左箭头"))->setText(pictureAddress(40, 70, Qt::darkGray));
    window.findChild<QLineEdit*>(QStringLiteral("编辑框_右箭头"))->setText(pictureAddress(40, 70, Qt::darkGray));
    window.show();
    // Let the main window settle first: only the preview is timed.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    std::printf("click %lld\n", static_cast<long long>(nowNs()));
    std::fflush(stdout);
    emit window.previewClicked();
    QFile out(pageFile);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(run.previewPage().bytes().data(), static_cast<qint64>(run.previewPage().bytes().size())) < 0)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(pageFile));
    out.close();
    if (keystrokes <= 0) return QApplication::exec();

    // Keystrokes in the open preview's main window.
    zova::PreviewProcess& preview = zova::previewProcess(run);
    bool shown = false;
    quint64 painted = 0;
    QObject::connect(&preview, &zova::PreviewProcess::pageShown, [&](bool) { shown = true; });
    QObject::connect(&preview, &zova::PreviewProcess::modulePainted, [&](quint64 sequence) { painted = sequence; });
    auto waitUntil = [](const std::function<bool()>& done, int ms) {
        QElapsedTimer limit;
        limit.start();
        while (!done() && limit.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        return done();
    };
    if (!waitUntil([&] { return shown; }, 60000)) {
        std::fprintf(stderr, "bench: the preview did not show\n");
        return 1;
    }
    waitUntil([] { return false; }, 500);  // the page settles
    QLineEdit* height = window.findChild<QLineEdit*>(QStringLiteral("编辑框_高度"));
    height->setFocus();
    height->end(false);
    for (int i = 0; i < keystrokes; ++i) {
        const bool remove = i % 2 == 0;
        const int key = remove ? Qt::Key_Backspace : Qt::Key_0;
        const QString text = remove ? QString() : QStringLiteral("0");
        const quint64 before = painted;
        const qint64 start = nowNs();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(height, &press);
        QApplication::sendEvent(height, &release);
        if (!waitUntil([&] { return painted > before; }, 10000)) {
            std::fprintf(stderr, "bench: keystroke %d never reached the screen\n", i + 1);
            return 1;
        }
        std::printf("keystroke %.1f\n", (nowNs() - start) / 1e6);
        std::fflush(stdout);
        waitUntil([] { return false; }, 100);
    }
    std::printf("done\n");
    std::fflush(stdout);
    return QApplication::exec();
}

// Whether the module's colour shows anywhere in the middle column of the screen.
bool moduleOnScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const QImage column = screen->grabWindow(0, area.width() / 2, 0, 1, area.height()).toImage();
    for (int y = 0; y < column.height(); ++y) {
        const QColor c = column.pixelColor(0, y);
        if (std::abs(c.red() - kModuleColour.red()) <= 2 && std::abs(c.green() - kModuleColour.green()) <= 2 &&
            std::abs(c.blue() - kModuleColour.blue()) <= 2)
            return true;
    }
    return false;
}

// Polls the screen until the module shows; the moment it was seen, or nothing after a minute.
std::optional<qint64> waitForModule(QProcess& process)
{
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 60000) {
        if (moduleOnScreen()) return nowNs();
        if (process.state() == QProcess::NotRunning) return std::nullopt;
        QThread::msleep(5);
    }
    return std::nullopt;
}

void end(QProcess& process)
{
    process.kill();
    process.waitForFinished(10000);
    // The next start begins on a screen without the module.
    QElapsedTimer limit;
    limit.start();
    while (moduleOnScreen() && limit.elapsed() < 10000)
        QThread::msleep(20);
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const std::size_t rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString joined(const std::vector<double>& values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'f', 0);
    return parts.join(QLatin1Char(' '));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--first-preview") {
        QApplication app(argc, argv);
        return firstPreview(QString::fromLocal8Bit(argv[2]), argc >= 4 ? std::atoi(argv[3]) : 0);
    }
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 11;
    const int keystrokes = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 20;
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--host-resolver-rules=\"MAP * ~NOTFOUND\" --disable-background-networking "
            "--disable-component-update --no-first-run");
    QGuiApplication app(argc, argv);
    QTemporaryDir work;
    const QString pageFile = work.filePath(QStringLiteral("page.html"));
    const QString self = QCoreApplication::applicationFilePath();

    auto previewOnce = [&]() -> std::optional<double> {
        QProcess program;
        program.start(self, {QStringLiteral("--first-preview"), pageFile});
        if (!program.waitForStarted(10000)) return std::nullopt;
        while (!program.canReadLine() && program.waitForReadyRead(60000)) {}
        const QList<QByteArray> line = program.readLine().trimmed().split(' ');
        if (line.size() != 2 || line[0] != "click") {
            end(program);
            return std::nullopt;
        }
        const std::optional<qint64> seen = waitForModule(program);
        end(program);
        if (!seen) return std::nullopt;
        return (*seen - line[1].toLongLong()) / 1e6;
    };
    auto bareOnce = [&]() -> std::optional<double> {
        QProcess view;
        const qint64 start = nowNs();
        view.start(QStringLiteral(ZOVA_BARE_VIEW), {pageFile});
        const std::optional<qint64> seen = waitForModule(view);
        end(view);
        if (!seen) return std::nullopt;
        return (*seen - start) / 1e6;
    };

    // One of each before measuring, not counted: fills the page cache (and writes the page
    // the bare view shows).
    if (!previewOnce() || !bareOnce()) {
        std::fprintf(stderr, "bench: the module did not show on the screen\n");
        return 1;
    }
    std::vector<double> preview, bare;
    for (int i = 0; i < runs; ++i) {
        const auto p = previewOnce();
        const auto b = bareOnce();
        if (!p || !b) {
            std::fprintf(stderr, "bench: the module did not show on the screen\n");
            return 1;
        }
        preview.push_back(*p);
        bare.push_back(*b);
    }
    std::printf("first preview, click to module on screen (ms): %s\n", qPrintable(joined(preview)));
    std::printf("bare view, start to module on screen (ms):     %s\n", qPrintable(joined(bare)));
    const double p = median(preview), b = median(bare);
    std::printf(
        "first preview against a bare browser view, median of %d: preview %.1f ms, bare view %.1f ms, "
        "ratio %.3f\n",
        runs, p, b, p / b);

    // Keystrokes with the preview open.
    QProcess typing;
    typing.start(self, {QStringLiteral("--first-preview"), work.filePath(QStringLiteral("typed.html")),
                        QString::number(keystrokes)});
    std::vector<double> typed;
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 120000 && typing.state() != QProcess::NotRunning) {
        if (!typing.canReadLine() && !typing.waitForReadyRead(1000)) continue;
        const QList<QByteArray> line = typing.readLine().trimmed().split(' ');
        if (line[0] == "done") break;
        if (line.size() == 2 && line[0] == "keystroke") typed.push_back(line[1].toDouble());
    }
    typing.kill();
    typing.waitForFinished(10000);
    if (typed.size() != static_cast<std::size_t>(keystrokes)) {
        std::fprintf(stderr, "bench: %zu of %d keystrokes reached the screen\n", typed.size(), keystrokes);
        return 1;
    }
    std::printf("keystroke to new module painted (ms):         %s\n", qPrintable(joined(typed)));
    std::printf(
        "live preview, keystroke to new module painted, %d keystrokes (update delay %d ms included): "
        "median %.1f ms, 95th percentile %.1f ms; first preview median %.1f ms\n",
        keystrokes, zova::kLivePreviewDelayMs, median(typed), percentile(typed, 0.95), p);
    return 0;
}
