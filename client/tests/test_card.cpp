// The card keeps its drawn box between frames: a new look or a new size must show at once.
#include <QImage>
#include <QtTest>

#include "widgets/card.h"

namespace {

QRgb centre(Card& card) {
    const QImage frame = card.grab().toImage();
    return frame.pixel(frame.width() / 2, frame.height() / 2);
}

}  // namespace

class TestCard : public QObject {
    Q_OBJECT

private slots:
    void showsEachNewLookAndSize() {
        Card card;
        card.resize(120, 80);
        card.setFill(QColor(0x11, 0x22, 0x33));
        QCOMPARE(centre(card), qRgb(0x11, 0x22, 0x33));

        card.setFill(QColor(0xEE, 0xDD, 0xCC));
        QCOMPARE(centre(card), qRgb(0xEE, 0xDD, 0xCC));

        card.setBorder(QColor(0x44, 0x55, 0x66), 2);
        QCOMPARE(card.grab().toImage().pixel(60, 1), qRgb(0x44, 0x55, 0x66));

        card.resize(200, 200);
        QCOMPARE(centre(card), qRgb(0xEE, 0xDD, 0xCC));
        const QImage frame = card.grab().toImage();
        QCOMPARE(frame.size(), QSize(200, 200));
        QVERIFY(frame.pixel(0, 0) != qRgb(0xEE, 0xDD, 0xCC));  // outside the rounded corner
    }
};

QTEST_MAIN(TestCard)
#include "test_card.moc"
