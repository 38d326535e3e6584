// The two looks of the client. Every screen and panel takes its colours and text styles from
// the Theme in force; lightTheme() and darkTheme() are built once and never change.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

struct TextStyle {
    qreal pixelSize = 14;
    int weight = QFont::Normal;  // 400 normal, 500 medium, 600 semi-bold, 700 bold
    QColor color;

    QFont font() const;
    TextStyle withSize(qreal size) const;
    TextStyle withWeight(int newWeight) const;
    TextStyle withColor(QColor newColor) const;
};

struct Theme {
    bool isDark = false;

    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor error;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor surface;
    QColor surfaceVariant;  // neutral track behind progress bars
    QColor background;      // screens
    QColor card;
    QColor shadow;
    QColor divider;
    QColor disabled;
    QColor text;  // ordinary text on cards and screens
    QColor icon;

    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelSmall;

    // The colour to write `text` in on the opaque `background`: in the dark theme lightened
    // (hue kept) until it reads at 4.5:1, the light theme keeps its colours as they are.
    QColor readable(const QColor& text, const QColor& background) const;

    // The widget palette for the Fusion style, so stock widgets follow the look.
    QPalette palette() const;

    // The look part-way (t from 0 to 1) between two themes, for the animated change.
    static Theme blend(const Theme& from, const Theme& to, qreal t);
};

const Theme& lightTheme();
const Theme& darkTheme();

// A colour with its alpha replaced, the way the screens ask for "divider colour at 50 %".
inline QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// The Hangul-capable family every text uses.
inline constexpr const char* kFontFamily = "Noto Sans CJK KR";
