#include "preview/preview_window.h"

#include "preview/module_area_script.h"
#include "preview/preview_page.h"
#include "text/qt_text.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>

// How the page gets into the browser
// ----------------------------------
// The page is handed over whole, as the exact GBK bytes of the composed text: each
// window registers its page with a small scheme handler and loads
// "zova-preview://shop/page-<n>.html", which serves those bytes as
// "text/html;charset=GBK". Nothing is fetched from anywhere, the browser decodes the
// bytes itself (no re-encoding through UTF-16 on our side), and unlike setHtml() and
// setContent(), which go through a data: URL, there is no 2 MB limit on the page.
// Any other address on the scheme is what a relative or scheme-relative link or picture
// of the page asks for: it is redirected to where it leads from the live shop page
// (addressOnTheWeb).

namespace zova {

const char* const kShopAddress = "https://mall.jd.com/index-1000087391.html";
const char* const kPreviewScheme = "zova-preview";

QString previewWindowTitle()
{
    return QStringLiteral("【效果预览窗口】 轮播工坊官方店铺：") + QString::fromLatin1(kShopAddress);
}

namespace {

const char* const kPageHost = "shop";

// Where an address that the page asked for on the preview's scheme leads on the web.
// A relative address ("pictures/a.png", "/view_page-1.html") came out on the page's own
// host: it leads to the same path on the shop's address, as on the live shop page. A
// scheme-relative address ("//img10.360buyimg.com/...", as the marketplace writes its
// pictures) came out with a host of its own: it keeps that host, port and path and takes
// the shop address's scheme, https, as on the live page. Only the designer's own machine
// is asked over http: a picture server there for trying out pictures has no certificate.
QUrl addressOnTheWeb(const QUrl& asked)
{
    const QUrl shop(QString::fromLatin1(kShopAddress));
    if (asked.host() == QLatin1String(kPageHost) || asked.host().isEmpty()) {
        QUrl relative;
        relative.setPath(asked.path());
        relative.setQuery(asked.query());
        relative.setFragment(asked.fragment());
        return shop.resolved(relative);
    }
    QUrl own(asked);
    const QString host = asked.host();
    const bool thisMachine = host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
    own.setScheme(thisMachine ? QStringLiteral("http") : shop.scheme());
    return own;
}

class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    QUrl addPage(const QByteArray& page)
    {
        const QString path = QStringLiteral("/page-%1.html").arg(++serial_);
        pages_.insert(path, page);
        QUrl url;
        url.setScheme(QString::fromLatin1(kPreviewScheme));
        url.setHost(QString::fromLatin1(kPageHost));
        url.setPath(path);
        return url;
    }
    void removePage(const QUrl& url) { pages_.remove(url.path()); }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const auto page = pages_.constFind(url.path());
        if (page != pages_.constEnd() && url.host() == QLatin1String(kPageHost)) {
            if (job->requestMethod() != "GET") {
                job->fail(QWebEngineUrlRequestJob::RequestDenied);
                return;
            }
            auto* body = new QBuffer(job);
            body->setData(*page);
            body->open(QIODevice::ReadOnly);
            job->reply("text/html;charset=GBK", body);
            return;
        }
        job->redirect(addressOnTheWeb(url));
    }

private:
    QHash<QString, QByteArray> pages_;
    quint64 serial_ = 0;
};

// The handler of the default profile, installed the first time a page is shown; the
// profile owns it.
PreviewSchemeHandler* installedSchemeHandler()
{
    return QWebEngineProfile::defaultProfile()->findChild<PreviewSchemeHandler*>(QString(), Qt::FindDirectChildrenOnly);
}

PreviewSchemeHandler& schemeHandler()
{
    PreviewSchemeHandler* handler = installedSchemeHandler();
    if (handler == nullptr) {
        QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
        handler = new PreviewSchemeHandler(profile);
        profile->installUrlSchemeHandler(kPreviewScheme, handler);
    }
    return *handler;
}

// What the page's console says when a new module has been painted, before its number.
const char* const kPaintedNote = "zova-preview-module-painted:";

// A page that tells when a new module has been painted (the update script writes a note
// to the console two animation frames after it put the module in).
class ModulePage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

signals:
    void painted(quint64 sequence);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        if (message.startsWith(QLatin1String(kPaintedNote))) {
            bool ok = false;
            const quint64 sequence = message.mid(qsizetype(qstrlen(kPaintedNote))).toULongLong(&ok);
            if (ok) emit painted(sequence);
            return;
        }
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }
};

// The arguments of a script call, as a JavaScript array literal.
QString scriptArguments(const QJsonArray& arguments)
{
    return QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
}

// Finds the module area of the shown page (module_area_script.h) and keeps it for the
// updates.
QString findAreaScript()
{
    return QStringLiteral(
               "(function (args) {\n"
               "  var area = (%1)(args[0], args[1]);\n"
               "  if (!area) return false;\n"
               "  window.__zovaModuleArea = area;\n"
               "  return true;\n"
               "})(%2)")
        .arg(QString::fromUtf8(kFindModuleAreaFunction), QStringLiteral("%1"));
}

// Replaces the module in the area (module_area_script.h). The note for the painted module
// goes out two frames later, once the frame with it has been drawn.
QString putModuleScript()
{
    return QStringLiteral(
               "(function (args) {\n"
               "  var area = window.__zovaModuleArea;\n"
               "  if (!area || !area.isConnected) return false;\n"
               "  (%1)(area, args[0]);\n"
               "  requestAnimationFrame(function () { requestAnimationFrame(function () { console.info(args[1] + "
               "args[2]); }); });\n"
               "  return true;\n"
               "})(%2)")
        .arg(QString::fromUtf8(kPutModuleFunction), QStringLiteral("%1"));
}

// The engine takes custom schemes only before it starts, so the scheme is registered
// while the library that holds this file loads.
void registerAtLoad() { registerPreviewScheme(); }
Q_CONSTRUCTOR_FUNCTION(registerAtLoad)

}  // namespace

void registerPreviewScheme()
{
    if (!QWebEngineUrlScheme::schemeByName(kPreviewScheme).name().isEmpty()) return;
    QWebEngineUrlScheme scheme(kPreviewScheme);
    // With a port: a scheme-relative picture address may name one ("//127.0.0.1:8080/a.png").
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::HostAndPort);
    scheme.setDefaultPort(443);
    // Not a secure scheme: pictures on plain http addresses must load as they do on
    // the shop page. Local pictures (file:) are allowed for designing offline.
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

PreviewWindow::PreviewWindow() : QWidget(nullptr, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(previewWindowTitle());
    setGeometry(50, 50, 816, 545);

    view_ = new QWebEngineView(this);
    view_->setObjectName(QStringLiteral("彗星网页框1"));
    auto* page = new ModulePage(QWebEngineProfile::defaultProfile(), view_);
    view_->setPage(page);
    connect(page, &ModulePage::painted, this, &PreviewWindow::modulePainted);
    view_->setGeometry(0, 0, 808, 512);
    // The window shows no page icon: do not ask the shop's address for one.
    view_->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (view_->url() != pageUrl_) return;
        if (ok) findModuleArea();
        emit pageLoaded(ok);
    });
    connect(view_->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                emit browserStopped(QStringLiteral("the browser process of the page ended (status %1, exit code %2)")
                                        .arg(static_cast<int>(status))
                                        .arg(exitCode));
            });
}

PreviewWindow::~PreviewWindow()
{
    if (pageUrl_.isEmpty()) return;
    if (PreviewSchemeHandler* handler = installedSchemeHandler()) handler->removePage(pageUrl_);
}

void PreviewWindow::showPage(const QByteArray& page)
{
    PreviewSchemeHandler& pages = schemeHandler();
    if (!pageUrl_.isEmpty()) pages.removePage(pageUrl_);
    page_ = page;
    pageUrl_ = pages.addPage(page_);
    areaFound_ = false;
    pendingModule_.clear();
    view_->load(pageUrl_);
}

void PreviewWindow::findModuleArea()
{
    const QJsonArray arguments{toQString(previewPageTemplate()), QString::fromLatin1(kPreviewMarker)};
    const QUrl loaded = pageUrl_;
    view_->page()->runJavaScript(findAreaScript().arg(scriptArguments(arguments)),
                                 [this, loaded](const QVariant& found) {
                                     if (loaded != pageUrl_) return;
                                     areaFound_ = found.toBool();
                                     // (No value at all: the page went away meanwhile.)
                                     if (!areaFound_ && found.isValid())
                                         qWarning("preview: the page has no module area to update");
                                     putModule();
                                 });
}

void PreviewWindow::updateModule(const QByteArray& moduleText, quint64 sequence)
{
    // Only the newest module counts: one that has not gone into the page yet is dropped.
    pendingModule_ = moduleText;
    pendingSequence_ = sequence;
    putModule();
}

void PreviewWindow::putModule()
{
    if (!areaFound_ || pendingSequence_ == 0 || pendingModule_.isNull()) return;
    const QJsonArray arguments{
        toQString(Text(std::string(pendingModule_.constData(), std::size_t(pendingModule_.size())))),
        QString::fromLatin1(kPaintedNote), QString::number(pendingSequence_)};
    pendingModule_ = QByteArray();
    view_->page()->runJavaScript(putModuleScript().arg(scriptArguments(arguments)));
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    view_->setGeometry(0, 0, std::max(0, width() - 20), height());
}

PreviewWindowPlace::~PreviewWindowPlace() { delete window_.data(); }

PreviewWindow* PreviewWindowPlace::open(const QByteArray& page)
{
    PreviewWindow* open = window_.data();
    if (open != nullptr && open->isVisible()) {
        // Rewriting the open window keeps the size and place the designer gave it.
        PreviewWindow* window = open;
        window->showPage(page);
        if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
        return window;
    }
    auto* window = new PreviewWindow;
    window_ = window;
    if (QScreen* screen = QGuiApplication::primaryScreen()) window->setGeometry(screen->availableGeometry());
    window->showPage(page);
    window->showMaximized();
    return window;
}

}  // namespace zova

#include "preview_window.moc"
