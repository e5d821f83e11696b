#pragma once

#include <initializer_list>

class QWidget;

namespace platform {
class ViewController;
}

namespace app {

// A row of a plain list: its title and the segue it leads by.
struct SegueRow {
    const char* title;
    const char* segue;
};

// Fills `view`, the view of `screen`, with a column of 44-point rows (the More and Tools
// lists), each named by its segue. A row leads on by a tap, Space or Return on the focused
// row, and the accessibility press.
void addSegueRows(platform::ViewController* screen, QWidget* view,
                  std::initializer_list<SegueRow> rows);

}  // namespace app
