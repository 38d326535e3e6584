// The keyboard focus ring: a frame in the theme's primary colour around the element that has
// the focus, shown while the keyboard moves the focus (Tab, Shift+Tab, shortcuts, arrow keys,
// any key pressed on it) and gone from the moment the mouse is used.
#pragma once

#include <QPointer>
#include <QWidget>

class AnimatedTheme;

class FocusRing : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 2;
    static constexpr int kDefaultOutset = 3;
    static constexpr qreal kDefaultRadius = 6;

    // Draws over `window`, for the widgets inside it. Text fields are left to their own focus
    // border, which they show for every kind of focus.
    FocusRing(const AnimatedTheme& theme, QWidget* window);
    ~FocusRing() override;

    // Where the ring goes while `focusable` has the focus: around `target` (the focusable
    // itself when null or hidden), `outset` pixels outside it (negative: inside), with corners
    // of `radius`.
    static void setShape(QWidget* focusable, int outset, qreal radius, QWidget* target = nullptr);

    // The ring's outer edge in the window's coordinates; empty while no ring is shown.
    QRect ringRect() const { return isVisible() ? ring_ : QRect(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* focus);
    void placeLater();
    void place();
    bool inWindow(const QObject* object) const;

    const AnimatedTheme& theme_;
    QWidget* window_;
    QPointer<QWidget> focus_;
    bool keyboard_ = false;
    bool placing_ = false;
    QRect ring_;
    qreal radius_ = kDefaultRadius;
    QMetaObject::Connection tabChange_;
};
