#pragma once

#include <QWidget>
#include <functional>

namespace platform {

// A widget's alpha (opacity, 0 to 1), as the phone's views have it.
void setAlpha(QWidget* w, qreal alpha);
qreal alpha(QWidget* w);

// Animates the alpha to `to` over `seconds`; `completion(finished)` runs at the end, with
// finished false when a newer alpha animation of the same widget replaced this one.
void animateAlpha(QWidget* w, double seconds, qreal to,
                  std::function<void(bool finished)> completion = {});

// A repeating opacity animation (from → to, back again), as a layer animation would run,
// until removed.
void addRepeatingOpacityAnimation(QWidget* w, qreal from, qreal to, double seconds,
                                  bool autoreverses = true);
void removeRepeatingOpacityAnimation(QWidget* w);
bool hasRepeatingOpacityAnimation(QWidget* w);

}  // namespace platform
