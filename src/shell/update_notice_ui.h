// The update notice on the user-interface side: the question box and opening the link.
#pragma once

#include "text/text.h"

#include <functional>

class QMessageBox;

namespace zova {

// Opens a link with the system's handler (the default for showUpdateQuestion).
using LinkOpener = std::function<void(const Text& link)>;
void openLinkWithSystem(const Text& link);

// Shows the question "发现新版本是否需要前往更新！" with OK and Cancel (确定, 取消), no
// icon, the default title and no owner. The box does not block any other window; OK hands
// linkToOpen(link) to `opener` when that is an http:// or https:// address, anything else
// opens nothing.
// Must run on the user-interface thread. Returns the box, which deletes itself when closed.
QMessageBox* showUpdateQuestion(const Text& link, LinkOpener opener = openLinkWithSystem);

// Hands the question over to the user-interface thread (callable from any thread while
// the application object exists: the workers are stopped before it goes).
void postUpdateQuestion(const Text& link);

}  // namespace zova
