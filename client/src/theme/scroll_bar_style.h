// A slim horizontal scroll bar in the theme's colours: a native bar would bring its own light
// groove and arrows into the dark theme.
#pragma once

#include <QString>

struct Theme;

struct ScrollBarShape {
    int thickness = 8;  // the bar's height, margins included
    QString margin;     // CSS margin of the groove, e.g. "2px 0 0 0"
    int radius = 3;     // of the thumb
    int minimumLength = 24;
};

QString horizontalScrollBarStyle(const Theme& theme, const ScrollBarShape& shape);
