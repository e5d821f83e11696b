#pragma once

// A back-swipe as the mouse gives it: pressed at the window's left edge, dragged 200 points
// to the right and let go, each event to the widget under the press, as the window system
// hands it on.
#include <QtTest>

namespace testsupport {

inline void swipeFromLeftEdge(QWidget* window, int y = 300) {
    const QPoint start(2, y), end(202, y);
    QWidget* target = window->childAt(start);
    if (!target) target = window;
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(window, start));
    QTest::mouseMove(target, target->mapFrom(window, end));
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(window, end));
}

}  // namespace testsupport
