#pragma once

// Where a dialog lies in its window.
#include <QString>
#include <QWidget>

#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"

namespace testsupport {

inline QRect inWindow(const QWidget* w, const QWidget* window) {
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// Empty when the dialog covers the whole window and its box lies centred and wholly inside
// (in the whole of the dialog's view where that scrolls); else what is wrong.
inline QString coversTheWindow(platform::DialogController* dialog, platform::Window& window) {
    QWidget* view = dialog->view();
    if (view->parentWidget() != window.rootView()) return QStringLiteral("not in the root view");
    if (dialog->frame() != window.rect()) return QStringLiteral("its frame is not the window");
    if (!inWindow(view, &window).contains(window.rect()))
        return QStringLiteral("it leaves part of the window uncovered");
    const QRect box = inWindow(dialog->box(), &window);
    if (dialog->maximumContentOffset() > 0) {
        if (!inWindow(view, &window).contains(box)) return QStringLiteral("the box leaves it");
    } else {
        if (!window.rect().contains(box)) return QStringLiteral("the box leaves the window");
        if (qAbs(box.center().y() - window.rect().center().y()) > 1)
            return QStringLiteral("the box is not centred from top to bottom");
    }
    if (qAbs(box.center().x() - window.rect().center().x()) > 1)
        return QStringLiteral("the box is not centred across");
    return {};
}

}  // namespace testsupport
