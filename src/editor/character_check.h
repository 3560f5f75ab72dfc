// Characters that the module text or a settings file cannot carry as typed: those GBK
// has no code for (they would become "?") and control characters (a NUL ends the text
// there).
#pragma once

#include <QString>
#include <QVector>

namespace zova {

class MainWindow;

struct CharacterProblem {
    QString caption;      // the box, as messages name it
    QString unencodable;  // each character GBK cannot hold, once, in the order typed
    QString control;      // each control character, once
};

// The boxes holding such characters, window order.
QVector<CharacterProblem> characterProblems(const MainWindow& window);

// Where the characters would be lost.
enum class CharacterUse { Generate, SaveSettings };

// Names the characters and their boxes in a question; true when there are none or the
// designer chose to go on, false to go back to the window.
bool confirmCharacters(const MainWindow& window, CharacterUse use);

}  // namespace zova
