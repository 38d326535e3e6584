// An indeterminate progress ring: a turning arc in the given colour, for work of unknown length.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

class ProgressRing : public QWidget {
    Q_OBJECT

public:
    explicit ProgressRing(int diameter = 20, qreal strokeWidth = 2, QWidget* parent = nullptr);

    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_ = QColor(0xFF009688);
    qreal strokeWidth_;
    int angle_ = 0;
    QTimer timer_;
};
