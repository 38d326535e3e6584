// Text contrast: the WCAG measure itself, and every text of the dark dashboard as it is drawn,
// read from the screen against the pixels behind it, in each state that shows it.
#include <QLabel>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "dashboard_driver.h"
#include "provider_fixture.h"
#include "screens/dashboard_screen.h"
#include "screens/strategy_panel.h"
#include "theme/contrast.h"
#include "theme/theme.h"
#include "widgets/snack_bar.h"
#include "widgets/toggle_switch.h"

namespace {

// What the dashboard shows while a label is read.
enum class Scene {
    BetweenShoes,  // an empty board: the new-game notice, nothing counted yet
    Collecting,    // a few hands of a shoe
    PlayerAhead,   // ready, the strategies lean to Player, one row open with its record
    BankerAhead,   // ready, the strategies lean to Banker, one row open without a record
    Undecided,     // ready, the strategies split evenly
};

// Two strategies' next hands, Player's chance by each, and a record for the first alone.
QByteArray predictionsWithRecord(double first, double second) {
    return QStringLiteral(
               R"({"nextPredictions":[)"
               R"({"strategy":"연승법","probabilities":{"Player":%1,"Banker":%2}},)"
               R"({"strategy":"빈도법","probabilities":{"Player":%3,"Banker":%4}}],)"
               R"("history":[{"strategy":"연승법","probabilities":{"Player":0.4,"Banker":0.6},)"
               R"("actualOutcome":"Banker","isCorrect":true,"turn":12}]})")
        .arg(first)
        .arg(1 - first)
        .arg(second)
        .arg(1 - second)
        .toUtf8();
}

// What a label's text stands on: the colour most pixels of its top and bottom rows have, which
// the glyphs, centred with the font's own room above and below, leave free.
QColor backgroundOf(const QImage& image) {
    QHash<QRgb, int> counts;
    for (const int y : {0, image.height() - 1}) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb common = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    return QColor::fromRgb(common);
}

// The pixel that stands out most from `background`: the core of a glyph's stroke.
QColor strongestInk(const QImage& image, const QColor& background) {
    QColor strongest = background;
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = QColor::fromRgb(image.pixel(x, y));
            const double ratio = contrastRatio(pixel, background);
            if (ratio > best) {
                best = ratio;
                strongest = pixel;
            }
        }
    }
    return strongest;
}

// Whether `ink` is `text` laid on `background` at 80 % coverage or more: between the two in
// every channel, and most of the way to `text`.
bool drawnIn(const QColor& ink, const QColor& text, const QColor& background) {
    double travelled = 0;
    double whole = 0;
    for (const auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
        const int from = (background.*channel)();
        const int to = (text.*channel)();
        const int at = (ink.*channel)();
        if (at < std::min(from, to) - 3 || at > std::max(from, to) + 3) {
            return false;
        }
        travelled += std::abs(at - from);
        whole += std::abs(to - from);
    }
    return whole > 0 && travelled >= 0.8 * whole;
}

}  // namespace

class TestContrast : public QObject {
    Q_OBJECT

    std::unique_ptr<DashboardDriver> dashboard;
    std::optional<Scene> shown;  // the rows come grouped by scene: each is set up once

    void show(Scene scene) {
        if (shown == scene) {
            return;
        }
        shown.reset();
        DashboardDriver& d = *dashboard;
        switch (scene) {
            case Scene::BetweenShoes:
                d.poll("[]");
                break;
            case Scene::Collecting:
                d.poll(marksJson(QStringLiteral("collecting"), QStringLiteral("PBPBB")));
                break;
            case Scene::PlayerAhead:
            case Scene::BankerAhead:
            case Scene::Undecided: {
                // Undecided: one strategy for each side, equally sure.
                const double first = scene == Scene::BankerAhead ? 0.3 : 0.7;
                const double second = scene == Scene::PlayerAhead ? 0.7 : 0.3;
                // Two polls of one shoe: the first of a shoe shows the new-game notice.
                for (const int hands : {12, 13}) {
                    d.poll(marksJson(QStringLiteral("ready"), QString(hands, QLatin1Char('B'))),
                           predictionsWithRecord(first, second));
                }
                // 연승법 has a record (the newest mark), 빈도법 none (its notice).
                const QList<StrategyRow*> rows = d.screen->strategyPanel()->rows();
                StrategyRow* row = rows.value(scene == Scene::BankerAhead ? 1 : 0);
                QVERIFY(row);
                QTRY_VERIFY(row->isVisibleTo(d.screen));
                if (!row->isOpen()) {
                    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 12));
                }
                QTRY_VERIFY(row->isOpen());
                break;
            }
        }
        shown = scene;
    }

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

    // The dashboard in the dark theme, once, for every label below.
    void initTestCase() {
        dashboard = std::make_unique<DashboardDriver>();
        DashboardScreen* screen = dashboard->screen;
        QTest::mouseClick(screen->themeSwitch(), Qt::LeftButton);
        // The change animates; it has ended when the margin has the dark background.
        QTRY_COMPARE(screen->grab().toImage().pixelColor(2, 2), darkTheme().background);
        // The sign-in notice would stand over part of the screen.
        QTRY_VERIFY_WITH_TIMEOUT(!SnackBar::current(screen->window()), 10'000);
    }

    void cleanupTestCase() { dashboard.reset(); }

    // Every text of the dark dashboard reads at 4.5:1 or better against what it is drawn on,
    // as the screen shows it around the text; and the screen shows the text in the colour
    // measured.
    void darkTextsAreReadable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Scene>("scene");

        const struct {
            const char* name;
            Scene scene;
        } labels[] = {
            {"headerTitle", Scene::BetweenShoes},
            {"headerSubtitle", Scene::BetweenShoes},
            {"statisticsTitle", Scene::BetweenShoes},
            {"statisticsCollecting", Scene::BetweenShoes},
            {"sessionTitle", Scene::BetweenShoes},
            {"sessionIdName", Scene::BetweenShoes},
            {"sessionId", Scene::BetweenShoes},
            {"resultCountName", Scene::BetweenShoes},
            {"resultCount", Scene::BetweenShoes},
            {"themeLabel", Scene::BetweenShoes},
            {"statusText", Scene::BetweenShoes},
            {"newGameTitle", Scene::BetweenShoes},
            {"newGameText", Scene::BetweenShoes},
            {"collectionTitle", Scene::BetweenShoes},
            {"collectionHint", Scene::BetweenShoes},
            {"collectionCount", Scene::BetweenShoes},
            {"predictionsTitle", Scene::BetweenShoes},
            {"placeholderTitle", Scene::BetweenShoes},
            {"placeholderHint", Scene::BetweenShoes},
            {"statTotalName", Scene::Collecting},
            {"statTotal", Scene::Collecting},
            {"statPlayerName", Scene::Collecting},
            {"statPlayer", Scene::Collecting},
            {"statBankerName", Scene::Collecting},
            {"statBanker", Scene::Collecting},
            {"statTieName", Scene::Collecting},
            {"statTie", Scene::Collecting},
            {"statusText", Scene::PlayerAhead},
            {"recommendationTitle", Scene::PlayerAhead},
            {"recommendationSide", Scene::PlayerAhead},
            {"recommendationPercent", Scene::PlayerAhead},
            {"recommendationAgreement", Scene::PlayerAhead},
            {"strategiesHeading", Scene::PlayerAhead},
            {"strategyName", Scene::PlayerAhead},
            {"strategySide", Scene::PlayerAhead},
            {"strategyRate", Scene::PlayerAhead},
            {"strategyNewest", Scene::PlayerAhead},
            {"recommendationSide", Scene::BankerAhead},
            {"recommendationAgreement", Scene::BankerAhead},
            {"strategySide", Scene::BankerAhead},
            {"strategyEmptyRecord", Scene::BankerAhead},
            {"recommendationSide", Scene::Undecided},
            {"recommendationAgreement", Scene::Undecided},
        };
        const char* scenes[] = {"between shoes", "collecting", "Player ahead", "Banker ahead",
                                "undecided"};
        for (const auto& label : labels) {
            QTest::addRow("%s, %s", label.name, scenes[static_cast<int>(label.scene)])
                << QString::fromLatin1(label.name) << label.scene;
        }
    }

    void darkTextsAreReadable() {
        QFETCH(QString, name);
        QFETCH(Scene, scene);
        show(scene);
        if (QTest::currentTestFailed()) {
            return;
        }
        DashboardScreen* screen = dashboard->screen;
        QWidget* window = screen->window();
        // Widgets added to a shown screen show on the next turn of the event loop.
        const auto shownLabel = [&]() -> QLabel* {
            for (QLabel* candidate : screen->findChildren<QLabel*>(name)) {
                if (candidate->isVisibleTo(window) && !candidate->text().isEmpty()) {
                    return candidate;
                }
            }
            return nullptr;
        };
        QTRY_VERIFY2(shownLabel(), qPrintable(name + QStringLiteral(" is not shown")));
        QLabel* label = shownLabel();
        // An opened row grows to its height in a short animation, and the rows around it move:
        // read the text once it stands whole.
        QTRY_VERIFY(label->height() >= label->sizeHint().height() &&
                    label->visibleRegion().boundingRect() == label->rect());

        const QRect box(label->mapTo(window, QPoint(0, 0)), label->size());
        QVERIFY(window->rect().contains(box));
        const QImage image = window->grab(box).toImage();
        const QColor background = backgroundOf(image);
        // The colour the label writes in, over what it stands on.
        const QColor text = composite(label->palette().color(label->foregroundRole()), background);
        QVERIFY2(contrastRatio(text, background) >= kReadableContrast,
                 qPrintable(QStringLiteral("%1 on %2: %3")
                                .arg(text.name(), background.name())
                                .arg(contrastRatio(text, background), 0, 'f', 2)));
        // And that is what the screen shows: the strongest ink lies between the background and
        // that colour, near the colour (a small glyph's strokes cover no pixel quite whole).
        const QColor ink = strongestInk(image, background);
        QVERIFY2(drawnIn(ink, text, background),
                 qPrintable(QStringLiteral("drawn in %1, not in %2, on %3")
                                .arg(ink.name(), text.name(), background.name())));
    }
};

QTEST_MAIN(TestContrast)
#include "test_contrast.moc"
