// Bringing the running copy's window to the front when a later copy starts.
//
// The copy that stays listens on a local socket named after its instance key in the
// user's runtime folder; a later copy connects, and the earlier one raises its window.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace zova {

// Starts listening for activation requests; each one raises and activates `window`.
// Returns false when the socket cannot be set up (the copy runs on regardless).
bool listenForActivation(const std::string& instanceKey, QWidget* window);

// Removes the listening socket's file; safe to call at exit from any state.
void removeActivationEndpoint();

// Asks the copy that listens under `instanceKey` to raise its window, trying for up to
// `waitMs` milliseconds while that copy may still be starting, and as long as
// `stillRunning` says it runs. True when it answered.
bool requestActivation(const std::string& instanceKey, int waitMs, const std::function<bool()>& stillRunning);

// Shows, un-minimises, raises and activates a window.
void bringToFront(QWidget* window);

}  // namespace zova
