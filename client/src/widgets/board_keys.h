// The keys that scroll a focused board sideways: Left and Right by one column, Home to the
// oldest end, End to the newest.
#pragma once

#include <QScrollBar>

// Moves `bar` for `key` and says whether the key was one of them.
inline bool scrollBoardByKey(QScrollBar* bar, int key, int columnWidth) {
    switch (key) {
        case Qt::Key_Left:
            bar->setValue(bar->value() - columnWidth);
            return true;
        case Qt::Key_Right:
            bar->setValue(bar->value() + columnWidth);
            return true;
        case Qt::Key_Home:
            bar->setValue(bar->minimum());
            return true;
        case Qt::Key_End:
            bar->setValue(bar->maximum());
            return true;
        default:
            return false;
    }
}
