// Whether the embedded browser can start for this process's user and environment.
//
// The browser engine refuses to run as root with its sandbox on, and it does not fail
// gently: it ends the whole process it runs in. The preview process would only end, but
// the designer would learn nothing of why, so the preview command asks first and says so.
#pragma once

namespace zova {

// What the preview says instead of starting a browser that would refuse to run.
inline constexpr const char* kRootPreviewMessage =
    "当前以root身份运行，浏览器无法在沙箱中启动，不能打开预览窗口。请以普通用户身份运行本程序。";

// True when the browser would refuse to start: running as root while neither
// QTWEBENGINE_DISABLE_SANDBOX is set nor "--no-sandbox" is among QTWEBENGINE_CHROMIUM_FLAGS.
// The variables are the browser engine's own; the program only looks at them.
bool sandboxBlocksBrowser(bool runningAsRoot, const char* disableSandboxVariable, const char* chromiumFlagsVariable);

// The same for this process.
bool sandboxBlocksBrowser();

}  // namespace zova
