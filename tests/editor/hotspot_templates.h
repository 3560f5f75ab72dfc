// The templates of the hotspot tests: a set from the fixtures whose parts write the
// hotspots where the tests can find them.
#pragma once

#include "generator/template_set.h"
#include "text/charset.h"

#include <QFile>
#include <QString>

namespace zova::testing {

// The four template parts read from the files of `folder`; a part whose file is missing
// is empty.
inline TemplateSet templatesIn(const QString& folder)
{
    auto read = [&folder](const char* name) {
        QFile file(folder + QLatin1Char('/') + QString::fromLatin1(name));
        return file.open(QIODevice::ReadOnly) ? utf8ToLocal(file.readAll().toStdString()) : Text();
    };
    return {read("card-page.html"), read("slide.html"), read("thumb-page.html"), read("thumb.html")};
}

// The folder of the hotspot tests' templates, and the set its files make.
inline QString hotspotTemplatesFolder() { return QStringLiteral(ZOVA_FIXTURES "/templates-hotspots"); }
inline TemplateSet hotspotTemplates() { return templatesIn(hotspotTemplatesFolder()); }

}  // namespace zova::testing
