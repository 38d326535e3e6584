// The charts panel's tab bar: left-aligned text tabs with an underline as wide as the label
// under the selected one, in the theme's small body style.
#pragma once

#include <QTabBar>

class AnimatedTheme;

class ChartTabBar : public QTabBar {
    Q_OBJECT

public:
    static constexpr int kHeight = 30;
    static constexpr int kLabelPadding = 6;
    static constexpr qreal kIndicatorThickness = 1.5;
    static constexpr qreal kFontSize = 10;

    explicit ChartTabBar(const AnimatedTheme& theme, QWidget* parent = nullptr);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont(bool selected) const;

    const AnimatedTheme& theme_;
};
