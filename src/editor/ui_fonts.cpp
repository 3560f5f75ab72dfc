#include "editor/ui_fonts.h"

#include "platform/font_configuration.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QResource>

#include <future>
#include <system_error>

namespace zova {

namespace {

// Quiet unless asked for (QT_LOGGING_RULES="zova.fonts=true").
Q_LOGGING_CATEGORY(lcFonts, "zova.fonts", QtCriticalMsg)

struct BuiltInFont {
    const char* resource;
    const char* family;
    int id = -1;
};

BuiltInFont builtInFonts[] = {
    {":/ui-fonts/zova-ui-sans.otf", kUiSansFamily},
    {":/ui-fonts/zova-ui-mono.otf", kUiMonoFamily},
};

std::future<void>& fontConfigurationRead()
{
    static std::future<void> read;
    return read;
}

}  // namespace

void startReadingFontConfiguration()
{
    std::future<void>& read = fontConfigurationRead();
    if (read.valid()) return;
    try {
        read = std::async(std::launch::async, [] { platform::readFontConfiguration(); });
    } catch (const std::system_error&) {
        // No thread to spare: the configuration is read when it is first needed.
    }
}

QStringList registerUiFonts()
{
    if (fontConfigurationRead().valid()) fontConfigurationRead().wait();
    QStringList available;
    for (BuiltInFont& font : builtInFonts) {
        // Registered earlier in this application's life: the database still knows the id.
        if (font.id >= 0 &&
            QFontDatabase::applicationFontFamilies(font.id) == QStringList{QLatin1String(font.family)}) {
            available.append(QLatin1String(font.family));
            continue;
        }
        font.id = -1;
        const QResource resource(QString::fromLatin1(font.resource));
        if (!resource.isValid() || resource.size() == 0) {
            qCInfo(lcFonts) << "not built in:" << font.resource << "- the installed fonts are used";
            continue;
        }
        // The resource is stored uncompressed: the font database reads it in place, and
        // only the pages of the glyphs drawn are ever loaded.
        const QByteArray data =
            resource.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size())
                : resource.uncompressedData();
        const int id = QFontDatabase::addApplicationFontFromData(data);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // Exactly the one family expected, or it is not the font the window was made for.
        if (id < 0 || families != QStringList{QLatin1String(font.family)}) {
            qCWarning(lcFonts) << "could not register" << font.resource << "(families:" << families
                               << ") - the installed fonts are used";
            if (id >= 0) QFontDatabase::removeApplicationFont(id);
            continue;
        }
        font.id = id;
        qCInfo(lcFonts) << "registered" << font.family << "from" << font.resource;
        available.append(QLatin1String(font.family));
    }
    return available;
}

void applyUiFonts()
{
    registerUiFonts();
    QApplication::setFont(uiFont());
}

QFont uiFont()
{
    QFont font;
    font.setFamilies({QLatin1String(kUiSansFamily), QLatin1String(kUiSansFallback)});
    font.setPixelSize(kUiPixelSize);
    return font;
}

QFont uiMonoFont(int pixelSize)
{
    QFont font;
    font.setFamilies({QLatin1String(kUiMonoFamily), QLatin1String(kUiMonoFallback)});
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace zova
