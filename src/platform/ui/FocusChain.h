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

// Gives `to` the focus as the screen whose root view is `screen` shows, unless the user has
// put it elsewhere: only while it is nowhere, on the window, or on `screen` itself (where
// the navigation stack leaves it after a push or a pop). Returns whether `to` has it.
bool focusUnlessPlaced(QWidget* to, QWidget* screen);

// Whether `w` has the focus and shows it with a ring, as a browser's :focus-visible: the
// focus came from the keyboard (Tab, Backtab, a shortcut), or code moved it while the user
// was on the keyboard (an arrow within a group, Return on a control that leads on); a click
// gives the focus without a ring. A controller's root view never shows one: a ring round the
// whole screen says nothing.
bool showsFocusRing(const QWidget* w);
// Whether the focus came to the widget that has it now as its window was activated again
// (or a popup closed): it went back where it was, which is no move of the user's.
bool focusCameBackWithItsWindow();
// Starts following where the focus comes from; every control that draws a ring calls it
// when made. The focused widget carries the property "focusRing" (true while it shows one)
// for style sheets, which have no :focus-visible.
void watchFocusRings();

}  // namespace platform
