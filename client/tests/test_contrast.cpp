// Text contrast: the WCAG measure itself, and every text colour of the dark theme read against
// the surface it stands on, after the theme has made it readable.
#include <QtTest>

#include "screens/surfaces.h"
#include "theme/contrast.h"
#include "theme/theme.h"

namespace {

// The fixed colours the dashboard writes text in.
const QColor kReadyGreen(0xFF2E7D32);
const QColor kCountBlue(0xFF64B5F6);
const QColor kCountRed(0xFFE57373);
const QColor kCountGreen(0xFF81C784);
const QColor kRecommendBlue(0xFF1E88E5);
const QColor kRecommendRed(0xFFE53935);

}  // namespace

class TestContrast : public QObject {
    Q_OBJECT

private slots:
    void ratio_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("ratio");

        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("same colour") << QColor(0x42, 0x42, 0x42) << QColor(0x42, 0x42, 0x42) << 1.0;
        QTest::newRow("#767676 on white, just above AA")
            << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("#777777 on white, just below AA")
            << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("black at 128/255 on white is #7f7f7f")
            << QColor(0, 0, 0, 128) << QColor(Qt::white) << 4.00;
    }

    void ratio() {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(contrastRatio(text, background) - ratio) < 0.01,
                 qPrintable(QString::number(contrastRatio(text, background))));
    }

    // Every text of the dark dashboard on its own surface reads at 4.5:1 or better; a colour
    // that had to change keeps its hue and only gets lighter.
    void darkTextsAreReadable_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");

        const Theme& dark = darkTheme();
        const QColor block = blockSurface(dark);
        const QColor predictions = predictionsSurface(dark);
        QTest::newRow("status: ready")
            << kReadyGreen << tintOver(kReadyGreen, 0.15, dark.background);
        QTest::newRow("status: collecting")
            << dark.secondary << tintOver(dark.secondary, 0.15, dark.background);
        QTest::newRow("statistics: text") << dark.text << block;
        QTest::newRow("statistics: Player") << kCountBlue << block;
        QTest::newRow("statistics: Banker") << kCountRed << block;
        QTest::newRow("statistics: Tie") << kCountGreen << block;
        QTest::newRow("statistics: collecting") << dark.disabled << block;
        QTest::newRow("block titles") << dark.titleMedium.color << block;
        QTest::newRow("subtitle") << dark.bodySmall.color << block;
        QTest::newRow("new game notice")
            << dark.onTertiaryContainer << tintOver(dark.tertiaryContainer, 0.7, dark.background);
        QTest::newRow("recommendation: Player")
            << kRecommendBlue << tintOver(kRecommendBlue, 0.10, predictions);
        QTest::newRow("recommendation: Banker")
            << kRecommendRed << tintOver(kRecommendRed, 0.10, predictions);
        QTest::newRow("recommendation: undecided")
            << dark.disabled << tintOver(dark.disabled, 0.10, predictions);
        QTest::newRow("strategy row: Player")
            << kCountBlue << tintOver(dark.card, 0.5, predictions);
        QTest::newRow("strategy row: Banker, open")
            << kCountRed << tintOver(dark.card, 0.7, predictions);
        QTest::newRow("strategy row: no records yet")
            << withOpacity(dark.disabled, 0.7) << predictions;
        QTest::newRow("strategy row: newest") << dark.disabled << predictions;
        QTest::newRow("predictions: placeholder") << dark.disabled << predictions;
    }

    void darkTextsAreReadable() {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        const QColor shown = darkTheme().readable(text, background);
        QVERIFY2(contrastRatio(shown, background) >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3")
                                .arg(shown.name(QColor::HexArgb), background.name())
                                .arg(contrastRatio(shown, background))));
        if (contrastRatio(text, background) >= 4.5) {
            QCOMPARE(shown, text);
            return;
        }
        const QColor seen = composite(text, background);
        QVERIFY(relativeLuminance(shown) > relativeLuminance(seen));
        if (seen.toHsl().hslHue() >= 0) {
            QVERIFY2(qAbs(shown.toHsl().hslHueF() - seen.toHsl().hslHueF()) < 0.01,
                     qPrintable(shown.name() + QStringLiteral(" from ") + seen.name()));
        }
        // The light theme keeps the colours as they are.
        QCOMPARE(lightTheme().readable(text, background), text);
    }
};

QTEST_GUILESS_MAIN(TestContrast)
#include "test_contrast.moc"
