/*
 * Asks the user about a newer version in a box that blocks no other window, and opens the accepted
 * link. postUpdateQuestion queues showUpdateQuestion on the application's thread, and OK passes
 * the link through linkToOpen to the opener. The default opener, openLinkWithSystem, applies
 * linkToOpen itself, so it can also be called directly.
 */
#include "shell/update_notice_ui.h"

#include "editor/message_box.h"
#include "shell/update_notice.h"
#include "text/qt_text.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QUrl>

namespace zova {
namespace {

// Why OK on the update question opened nothing. Quiet unless asked for
// (QT_LOGGING_RULES="zova.update.info=true").
Q_LOGGING_CATEGORY(lcUpdate, "zova.update", QtCriticalMsg)

}  // namespace

void openLinkWithSystem(const Text& link)
{
    const Text target = linkToOpen(link);
    const QUrl url(toQString(target), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // StrictMode makes a malformed address invalid, so one with a letter in its port stops here
    // even when its scheme is http.
    if (target.empty() || !url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qCInfo(lcUpdate) << "not a web address, not opened:" << toQString(link) << url.errorString();
        return;
    }
    qCInfo(lcUpdate) << "opening" << url.toString(QUrl::FullyEncoded);
    if (!QDesktopServices::openUrl(url))
        qCWarning(lcUpdate) << "the system did not open" << url.toString(QUrl::FullyEncoded);
}

QMessageBox* showUpdateQuestion(const Text& link, LinkOpener opener)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), toQString(kUpdateQuestion),
                                QMessageBox::Ok | QMessageBox::Cancel);
    box->setObjectName(QStringLiteral("updateQuestion"));
    fitMessageBox(*box);
    box->setDefaultButton(QMessageBox::Ok);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box outlives this call, so link and opener are captured by value. Cancel and Escape also
    // end in finished, hence the check of the clicked button.
    QObject::connect(box, &QMessageBox::finished, box, [box, link, opener = std::move(opener)](int) {
        if (box->clickedButton() != box->button(QMessageBox::Ok)) return;
        const Text target = linkToOpen(link);
        if (target.empty()) {
            qCInfo(lcUpdate) << "not a web address, not opened:" << toQString(link);
            return;
        }
        if (opener) opener(target);
    });
    box->show();
    return box;
}

void postUpdateQuestion(const Text& link)
{
    // Without an application object there is no event loop to post to, and the question is
    // dropped.
    if (!qApp) return;
    QMetaObject::invokeMethod(
        qApp, [link] { showUpdateQuestion(link); }, Qt::QueuedConnection);
}

}  // namespace zova
