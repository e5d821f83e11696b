#pragma once

#include <QObject>
#include <QString>

namespace app {

// The transient message: a grey rounded label on top of the key window's root view that
// fades in, stays and fades out by itself. Each message lives on its own.
class UIToast : public QObject {
    Q_OBJECT
public:
    static constexpr float kMinimumSeconds = 2.0f;
    static constexpr double kFadeSeconds = 0.5;

    explicit UIToast(QObject* parent = nullptr) : QObject(parent) {}

    // Shows `text` for the longer of `tiemInterval` and 2.0 s; nothing for a null text or a
    // time of 0 or less.
    void showToast(const QString& text, float tiemInterval);
    void showToast(const QString& text, float tiemInterval, const QString& backGroundRes);

    // How long the message stays at full strength between its fades, in seconds.
    static double holdSeconds(float tiemInterval);
};

}  // namespace app
