// What fails quietly in the background: the template download, the version check and the
// activation socket; and what the first two decided (the downloaded templates are in use,
// the question is asked or not). The user hears nothing of these; the category is off by
// default and speaks when switched on with the usual rules variable, for instance
//   QT_LOGGING_RULES="zova.diagnostics.debug=true"
#pragma once

#include <QLoggingCategory>

namespace zova {

Q_DECLARE_LOGGING_CATEGORY(lcDiagnostics)

}  // namespace zova
