#pragma once

// Shared set-up for tests: isolated paths, the app's fonts and a phone-sized window.
#include <QStandardPaths>

#include "platform/ui/Alert.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace testsupport {

// Test mode for every standard path, so no test touches a user's files.
inline void isolatePaths() {
    QStandardPaths::setTestModeEnabled(true);
}

// The messages of the one-button alerts on screen now, oldest first.
inline QStringList alertMessages() {
    QStringList out;
    for (auto* a : platform::AlertController::visibleAlerts()) out << a->message();
    return out;
}

// A titled empty screen, for a scene that a test only needs to be there.
inline platform::ViewController* titledScreen(const QString& title) {
    auto* vc = new platform::ViewController;
    vc->setTitle(title);
    return vc;
}

}  // namespace testsupport
