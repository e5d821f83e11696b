/*
 * Keeps scene factories and segues in hashes keyed by identifier, plus one process-wide main
 * storyboard pointer. Each controller made here is stamped with its identifier and board, and
 * performSegue later uses that identifier to find the source's segues. A segue runs in a fixed
 * order: look it up, ask the source, make the destination, let the source prepare it, then push,
 * present or replace it according to its kind.
 */
#include "platform/ui/Storyboard.h"

#include <QApplication>
#include <QWidget>

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {
// Not owned: setMain only stores the pointer, and main() stays null until it is called.
Storyboard* gMain = nullptr;
// A segue "next" from scene "home" is stored under "home/next".
QString key(const QString& scene, const QString& id) {
    return scene + QLatin1Char('/') + id;
}
}  // namespace

bool StoryboardSegue::setDestinationValue(const char* name, const QVariant& value) const {
    // The property is checked first, because QObject::setProperty on an undeclared name would
    // quietly add a dynamic property instead of warning.
    if (!m_destination || m_destination->metaObject()->indexOfProperty(name) < 0) {
        qWarning("segue %s: the destination has no property %s", qPrintable(m_identifier), name);
        return false;
    }
    return m_destination->setProperty(name, value);
}

Storyboard* Storyboard::main() {
    return gMain;
}
void Storyboard::setMain(Storyboard* board) {
    gMain = board;
}

void Storyboard::registerScene(const QString& identifier, Factory factory) {
    // Registering the same identifier again replaces the earlier factory.
    m_scenes.insert(identifier, std::move(factory));
}

void Storyboard::registerSegue(const QString& sourceScene, const QString& identifier,
                               const QString& destinationScene, SegueKind kind) {
    m_segues.insert(key(sourceScene, identifier), {destinationScene, kind});
}

bool Storyboard::hasSegue(const QString& sourceScene, const QString& identifier) const {
    return m_segues.contains(key(sourceScene, identifier));
}

ViewController* Storyboard::instantiateViewControllerWithIdentifier(const QString& identifier) {
    auto it = m_scenes.find(identifier);
    // An unknown identifier and a factory that returns null both give null, and nothing is
    // stamped.
    if (it == m_scenes.end()) return nullptr;
    ViewController* vc = (*it)();
    if (!vc) return nullptr;
    // Without this stamp, performSegue could find no segues for the controller's scene.
    vc->m_storyboardIdentifier = identifier;
    vc->m_storyboard = this;
    return vc;
}

ViewController* Storyboard::instantiateInitialViewController() {
    // An empty or unregistered initial scene gives null.
    return instantiateViewControllerWithIdentifier(m_initial);
}

namespace {
// The control a segue came from, for the keyboard to come back to, where the focus is not
// already on the source's screen (a row clicked while the focus was on the tab bar).
QWidget* returnFocusTo(ViewController* source, QObject* sender) {
    // Only a control that takes Tab focus and lies inside the source's loaded view qualifies.
    auto* control = qobject_cast<QWidget*>(sender);
    if (!control || !(control->focusPolicy() & Qt::TabFocus) || !source->isViewLoaded() ||
        !source->view()->isAncestorOf(control))
        return nullptr;
    // When the focus is already on the source's screen, null is passed on, so there is nothing to
    // restore.
    QWidget* focus = QApplication::focusWidget();
    return focus && source->view()->isAncestorOf(focus) ? nullptr : control;
}
}  // namespace

ViewController* Storyboard::performSegue(ViewController* source, const QString& identifier,
                                         QObject* sender) {
    if (!source) return nullptr;
    // Lookup is by the source's own scene, so the same identifier can lead somewhere else from
    // another scene.
    auto it = m_segues.find(key(source->storyboardIdentifier(), identifier));
    if (it == m_segues.end()) return nullptr;
    // The source can decline before anything is made, so a declined segue builds no destination.
    if (!source->shouldPerformSegue(identifier, sender)) return nullptr;
    ViewController* dest = instantiateViewControllerWithIdentifier(it->destination);
    if (!dest) return nullptr;
    StoryboardSegue segue(identifier, source, dest);
    // The source prepares the destination before it is pushed or presented, so values handed over
    // with setDestinationValue are already set when it appears.
    source->prepareForSegue(segue, sender);
    switch (it->kind) {
        case SegueKind::Show:
            if (auto* nav = source->navigationController()) {
                nav->pushViewController(dest, true, returnFocusTo(source, sender));
                break;
            }
            // With no navigation controller, a Show segue is presented modally.
            [[fallthrough]];
        case SegueKind::Present:
            source->presentViewController(dest, true);
            break;
        case SegueKind::Replace:
            if (auto* nav = source->navigationController()) {
                nav->setViewControllers({dest}, true);  // the source goes with the old stack
                break;
            }
            // Replace likewise falls back to presenting when there is no navigation stack.
            source->presentViewController(dest, true);
            break;
        case SegueKind::Embed:
            // Embed moves nothing; the new controller is only returned, and the source places it.
            break;
    }
    return dest;
}

}  // namespace platform
