// The update notice: reads the version notice page and decides whether to offer the
// newer version.
#pragma once

#include "shell/version.h"
#include "text/text.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace zova {

extern const char* const kVersionPagePath;  // forum.php?mod=viewthread&tid=5
extern const char* const kUpdateQuestion;   // the question, in GBK

struct VersionNotice {
    Text version;            // between the first "zovazedador" and the next "发布"
    Text link;               // from the first post: between href=" and the next double quote
    bool shouldAsk = false;  // a non-empty version that does not contain the own version
};

// Reads a notice page already converted to GBK.
VersionNotice parseVersionPage(const Text& gbkPage);

// Whether a link may be handed to the system to open: only http:// and https://
// addresses (letter case of the scheme ignored), so a page on the server can never make
// the program open a local file or start a program.
bool isOpenableLink(const Text& link);

// The link as it is handed to the system: blanks at both ends removed, tabs and line
// breaks inside dropped (as browsers do with a typed or pasted address) and spaces inside
// written %20; then the rule of isOpenableLink applies. Empty when the link may not be
// opened. A forum editor easily leaves a blank around an address, and a file name with
// a space ("zova 1.1.zip") is no reason to open nothing.
Text linkToOpen(const Text& link);

// The link of the last version notice read (empty until then): the program's run keeps
// it (program_run.h), the update worker writes it. Safe from any thread.
class UpdateLink {
public:
    Text get() const;
    void set(const Text& link);

private:
    mutable std::mutex mutex_;
    Text link_;
};

// The worker's whole job: fetches serverBase + kVersionPagePath, reads it, stores the
// link in `kept`, and calls `ask` with the link when the question is due.
// Touches no widget; `ask` must hand the question over to the user-interface thread.
// Setting `cancel` ends the fetch early. Returns why the check could not be made (the
// page could not be fetched or names no version); empty when it was made.
std::string runUpdateNotice(const Text& serverBase, UpdateLink& kept, const std::function<void(const Text& link)>& ask,
                            const std::atomic<bool>* cancel = nullptr);

}  // namespace zova
