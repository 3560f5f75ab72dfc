/*
 * Loads the listed Qt catalogues from one folder and installs them as translators of the running
 * application. One that fails is logged and skipped, so the others still get in.
 */
#include "shell/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

namespace zova {

namespace {

// Which catalogues were found. Quiet unless asked for
// (QT_LOGGING_RULES="zova.translations.info=true").
Q_LOGGING_CATEGORY(lcTranslations, "zova.translations", QtCriticalMsg)

// The widgets (qtbase) and the preview's browser (qtwebengine).
const char* const kCatalogues[] = {"qtbase_zh_CN", "qtwebengine_zh_CN"};

}  // namespace

QString qtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

QStringList installQtChineseTranslations(const QString& folder)
{
    QStringList installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return installed;
    for (const char* name : kCatalogues) {
        // The application is the parent because an installed translator must stay alive:
        // installTranslator keeps only the pointer.
        auto* translator = new QTranslator(app);
        if (translator->load(QString::fromLatin1(name), folder) && QCoreApplication::installTranslator(translator)) {
            qCInfo(lcTranslations) << "installed" << translator->filePath();
            installed.append(QString::fromLatin1(name));
        } else {
            qCInfo(lcTranslations) << "not found:" << name << "in" << folder;
            // Otherwise the unused translator would stay a child of the application until its end.
            delete translator;
        }
    }
    return installed;
}

}  // namespace zova
