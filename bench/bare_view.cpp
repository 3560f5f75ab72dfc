// The yardstick of the preview benchmark: a bare program that shows a page in a
// QWebEngineView from a cold start, as a browser view on its own would.
//   zova_bare_view PAGE_FILE      (a GBK document)
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: zova_bare_view PAGE_FILE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray page = file.readAll();
    QWebEngineView view;
    // The preview window's browser: the whole screen, 20 pixels narrower.
    view.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 0, -20, 0));
    view.show();
    view.setContent(page, QStringLiteral("text/html;charset=GBK"));
    return QApplication::exec();
}
