#include "shell/diagnostics.h"

namespace zova {

// Messages go out at debug level, which is off unless the rules switch it on.
Q_LOGGING_CATEGORY(lcDiagnostics, "zova.diagnostics", QtInfoMsg)

}  // namespace zova
