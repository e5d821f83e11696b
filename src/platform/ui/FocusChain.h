#pragma once

class QWidget;

namespace platform {

// Whether some of `w` lies inside every one of its ancestors up to its window: false for a
// control scrolled out of sight (a paging view's other pages) or placed outside the window.
// What a screen taller than its frame can scroll into that frame counts as on screen.
bool isOnScreen(const QWidget* w);

// The Tab stop after (or, with `next` false, before) `from` in `window`'s focus chain, as Qt
// picks it, except that it skips controls that are not on screen; nullptr when there is none.
// `from` null starts at the window.
QWidget* nextTabStop(QWidget* window, QWidget* from, bool next);

}  // namespace platform
