#include "shell/update_notice_ui.h"

#include "http/qt_text.h"
#include "shell/update_notice.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace zova {

void openLinkWithSystem(const Text& link)
{
    if (!isOpenableLink(link)) return;
    const QUrl url(toQString(link), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return;
    QDesktopServices::openUrl(url);
}

QMessageBox* showUpdateQuestion(const Text& link, LinkOpener opener)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), toQString(kUpdateQuestion),
                                QMessageBox::Ok | QMessageBox::Cancel);
    box->setObjectName(QStringLiteral("updateQuestion"));
    box->setDefaultButton(QMessageBox::Ok);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, link, opener = std::move(opener)](int) {
        if (box->clickedButton() == box->button(QMessageBox::Ok) && isOpenableLink(link) && opener) opener(link);
    });
    box->show();
    return box;
}

void postUpdateQuestion(const Text& link)
{
    if (!qApp) return;
    QMetaObject::invokeMethod(qApp, [link] { showUpdateQuestion(link); }, Qt::QueuedConnection);
}

}  // namespace zova
