/*
 * Gives widgets an alpha through a QGraphicsOpacityEffect that is attached on first use, and
 * animates that effect's opacity. The running one-shot alpha animation and the repeating one are
 * each recorded on the widget as a dynamic property, which is how a later call finds the old
 * animation and stops it.
 */
#include "platform/ui/Animation.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>

namespace platform {

namespace {
const char* kAlphaAnimation = "talvorAlphaAnimation";
const char* kRepeatAnimation = "talvorRepeatAnimation";

// An existing opacity effect is reused. Otherwise a new one, starting at 1.0, replaces whatever
// effect the widget had.
QGraphicsOpacityEffect* effectOf(QWidget* w) {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!e) {
        e = new QGraphicsOpacityEffect(w);
        e->setOpacity(1.0);
        w->setGraphicsEffect(e);
    }
    return e;
}

// The finishedFlag set here is what animateAlpha's finished handler passes to its completion.
void stopNamed(QWidget* w, const char* name, bool finished) {
    auto* anim = w->property(name).value<QPropertyAnimation*>();
    if (!anim) return;
    w->setProperty(name, QVariant());
    anim->setProperty("finishedFlag", finished);
    anim->stop();
}
}  // namespace

void setAlpha(QWidget* w, qreal a) {
    // A running alpha animation is stopped first; otherwise it would keep overwriting the value
    // set here.
    stopNamed(w, kAlphaAnimation, false);
    effectOf(w)->setOpacity(a);
}

qreal alpha(QWidget* w) {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    return e ? e->opacity() : 1.0;
}

void animateAlpha(QWidget* w, double seconds, qreal to, std::function<void(bool)> completion) {
    stopNamed(w, kAlphaAnimation, false);
    auto* e = effectOf(w);
    auto* anim = new QPropertyAnimation(e, "opacity", w);
    // Seconds round to whole milliseconds (0.25 s gives 250 ms, 0.0004 s gives 0), and negative
    // values clamp to 0.
    anim->setDuration(std::max(0, int(seconds * 1000 + 0.5)));
    // Starting from the current opacity lets a replacing animation continue from wherever the old
    // one left off.
    anim->setStartValue(e->opacity());
    anim->setEndValue(to);
    anim->setProperty("finishedFlag", true);
    w->setProperty(kAlphaAnimation, QVariant::fromValue(anim));
    QPointer<QWidget> guard(w);
    QObject::connect(anim, &QAbstractAnimation::finished, anim, [anim, guard, completion] {
        const bool finished = anim->property("finishedFlag").toBool();
        // The property is cleared only while it still names this animation, so the record of a
        // newer animation is not erased.
        if (guard && guard->property(kAlphaAnimation).value<QPropertyAnimation*>() == anim)
            guard->setProperty(kAlphaAnimation, QVariant());
        // deleteLater, because this runs inside the animation's own signal.
        anim->deleteLater();
        if (completion) completion(finished);
    });
    anim->start();
}

void addRepeatingOpacityAnimation(QWidget* w, qreal from, qreal to, double seconds,
                                  bool autoreverses) {
    removeRepeatingOpacityAnimation(w);
    auto* e = effectOf(w);
    auto* anim = new QPropertyAnimation(e, "opacity", w);
    // The duration is at least 1 ms. Autoreversing doubles it, so each half takes `seconds`: 0.5 s
    // runs from `from` at 0 ms, to `to` at 500 ms, and back at 1000 ms.
    const int ms = std::max(1, int(seconds * 1000 + 0.5));
    anim->setDuration(autoreverses ? 2 * ms : ms);
    anim->setKeyValueAt(0, from);
    if (autoreverses) {
        anim->setKeyValueAt(0.5, to);
        anim->setKeyValueAt(1, from);
    } else {
        anim->setKeyValueAt(1, to);
    }
    // A loop count of -1 repeats until removeRepeatingOpacityAnimation.
    anim->setLoopCount(-1);
    w->setProperty(kRepeatAnimation, QVariant::fromValue(anim));
    anim->start();
}

void removeRepeatingOpacityAnimation(QWidget* w) {
    auto* anim = w->property(kRepeatAnimation).value<QPropertyAnimation*>();
    if (!anim) return;
    w->setProperty(kRepeatAnimation, QVariant());
    anim->stop();
    anim->deleteLater();
    // Opacity resets to 1.0, which also discards any value set with setAlpha.
    if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect())) e->setOpacity(1.0);
}

bool hasRepeatingOpacityAnimation(QWidget* w) {
    return w->property(kRepeatAnimation).value<QPropertyAnimation*>() != nullptr;
}

}  // namespace platform
