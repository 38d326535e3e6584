// Holds one widget at its natural height at the top of whatever height the layout leaves over,
// and hides it while that height is too small: a block that cannot be shown whole is not shown,
// rather than drawn cut off.
#pragma once

#include <QWidget>

class FitOrHide : public QWidget {
    Q_OBJECT

public:
    explicit FitOrHide(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Asks for no room of its own: the layout hands it only what the other blocks leave.
    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* content_;
};
