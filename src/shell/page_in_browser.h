// The preview page shown in the system's default browser, for a build without the browser
// engine.
#pragma once

#include <QByteArray>
#include <QString>

namespace zova {

// What the preview says when the page cannot be written or the system has no browser to
// open it with.
extern const char* const kPageNotWrittenMessage;
extern const char* const kNoSystemBrowserMessage;

struct PageInBrowser {
    QString file;     // the page's file, empty when it could not be written
    bool opened = false;  // the system took the request to open it
    QString problem;  // why not, for the log
};

// Writes `page` (a whole document, its bytes exactly as composed) to a new file in a
// folder of this run of the program that only its user can read, and asks the system to
// open the file in its default browser. Every call writes a file of its own, so a page
// that the browser still loads is never rewritten under it. The folder and its files go
// when the program ends.
PageInBrowser showPageInSystemBrowser(const QByteArray& page);

}  // namespace zova
