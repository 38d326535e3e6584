// An on/off switch in the Material look: a rounded track with a round thumb that slides, in the
// accent colour while on.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    void setAccent(const QColor& accent, const QColor& offTrack, const QColor& offThumb);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QColor accent_ = QColor(0xFF009688);
    QColor offTrack_ = QColor::fromRgba(0x61000000);
    QColor offThumb_ = Qt::white;
    qreal position_ = 0;  // 0 off, 1 on
    QVariantAnimation slide_;
};
