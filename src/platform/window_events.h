// Native window events that Qt does not turn into its own.
#pragma once

#include <QCoreApplication>
#include <QWidget>

#include <functional>

namespace zova::platform {

// Calls `destroyed` when the native window of `window` is destroyed from outside the
// program (POSIX: by another X client; Windows: the window destroyed without Qt closing
// it). The filter belongs to the application object and goes with it.
void watchNativeDestruction(QCoreApplication& app, const QWidget& window, std::function<void()> destroyed);

}  // namespace zova::platform
