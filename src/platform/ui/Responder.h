#pragma once

#include <QObject>

namespace platform {

// The responder chain, as a phone's events climb it: a controller's root view leads to its
// controller, any other view to the view it lies in, and a controller to the view its own
// view lies in, else to its parent controller.
QObject* nextResponder(QObject* responder);

// The first object after `responder` in the chain that is a T (or derives from it).
template <class T>
T* findNextResponder(QObject* responder) {
    for (QObject* r = nextResponder(responder); r; r = nextResponder(r))
        if (auto* match = qobject_cast<T*>(r)) return match;
    return nullptr;
}

}  // namespace platform
