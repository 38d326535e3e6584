// A vertical scroll area that asks its layout for the whole height of its content and scrolls
// only when it is given less: a block that takes its natural height, yet never pushes the rest
// of its column out of the window.
#pragma once

#include <QScrollArea>

class NaturalScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit NaturalScrollArea(QWidget* parent = nullptr);

    // The content's size hint, uncapped (QScrollArea stops at 24 lines of text).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
