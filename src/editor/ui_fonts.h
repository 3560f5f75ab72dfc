// The fonts of the program's own texts. The build cuts two faces of the system's CJK font
// collection down to the characters those texts use and builds them in; drawing from them
// keeps the full collection out of memory. Each font names the full face after the small
// one, so a character the small one lacks (a designer's own text, Qt's dialogs) still shows.
#pragma once

#include <QFont>
#include <QStringList>

namespace zova {

// The cut-down faces and the installed families that stand behind them.
inline constexpr char kUiSansFamily[] = "Zova UI Sans";
inline constexpr char kUiSansFallback[] = "Noto Sans CJK SC";
inline constexpr char kUiMonoFamily[] = "Zova UI Mono";
inline constexpr char kUiMonoFallback[] = "Noto Sans Mono CJK SC";

// Character height of the window's texts.
inline constexpr int kUiPixelSize = 12;

// Starts reading the system's font configuration on a thread of its own; meant for before
// the application object is made. Reading it takes several milliseconds, which then pass
// while the display connection is made instead of before the first text can be drawn.
// registerUiFonts() waits for it.
void startReadingFontConfiguration();

// Registers the built-in fonts with the application's font database, unless they are
// registered already; needs the application object and its thread. Returns the families
// now available.
// Empty when the build left the fonts out or they could not be registered (told to the
// logging category zova.fonts): the installed families then show the same texts.
QStringList registerUiFonts();

// Registers the built-in fonts and makes uiFont() the application's font, so that message
// boxes, tooltips and dialogs draw from them too.
void applyUiFonts();

// The window's font, also the application's: the sans families at kUiPixelSize.
QFont uiFont();
// Letters and digits of one width at this pixel size.
QFont uiMonoFont(int pixelSize);

}  // namespace zova
