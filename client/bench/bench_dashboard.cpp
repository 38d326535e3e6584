// One whole dashboard refresh at the holder's cap: 600 results, six strategies with 100
// records each and one row open, rebuilt from a holder notification and rendered offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QStackedWidget>
#include <nlohmann/json.hpp>

#include "await_task.h"
#include "navigation/app_context.h"
#include "navigation/navigator.h"
#include "provider_fixture.h"
#include "screens/dashboard_screen.h"
#include "screens/strategy_panel.h"
#include "theme/animated_theme.h"
#include "theme/theme_provider.h"
#include "widgets/big_road.h"
#include "widgets/charts_section.h"
#include "widgets/roads_card.h"

namespace {

// argc and argv are static because QApplication needs them to stay valid for its whole life. The
// platform variable only affects the first construction, which makes later widgets render without
// a display.
QApplication& application() {
    static int argc = 1;
    static char name[] = "obrix-client-bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Builds six next-hand predictions, with Player probability from 0.45 (s=0) to 0.55 (s=5). It also
// builds 600 history records, 100 per strategy: odd turns end in Banker, and every third turn is
// marked wrong. ordered_json keeps the keys in the order written.
QByteArray sixStrategies() {
    const char* names[] = {"연승법", "퐁당법", "빈도법", "패턴법", "마르코프법", "배가법"};
    nlohmann::ordered_json next = nlohmann::ordered_json::array();
    nlohmann::ordered_json history = nlohmann::ordered_json::array();
    for (int s = 0; s < 6; ++s) {
        next.push_back(
            {{"strategy", names[s]},
             {"probabilities", {{"Player", 0.45 + 0.02 * s}, {"Banker", 0.55 - 0.02 * s}}}});
        for (int turn = 1; turn <= 100; ++turn) {
            history.push_back({{"strategy", names[s]},
                               {"probabilities", {{"Player", 0.48}, {"Banker", 0.52}}},
                               {"actualOutcome", turn % 2 ? "Banker" : "Player"},
                               {"isCorrect", turn % 3 != 0},
                               {"turn", turn}});
        }
    }
    return QByteArray::fromStdString(
        nlohmann::ordered_json{{"nextPredictions", next}, {"history", history}}.dump());
}

struct World {
    World() {
        QString letters;
        // 'P' is tested before 'T', so i=0 gives P, i=11 gives T, i=22 gives T and i=33 gives P.
        for (int i = 0; i < 600; ++i) {
            letters += QLatin1Char(i % 3 == 0 ? 'P' : (i % 11 == 0 ? 'T' : 'B'));
        }
        fixture.serveMarks(marksJson(QStringLiteral("8f3a21c0"), letters));
        fixture.servePredictions(sixStrategies());
        holder = fixture.makeProvider();
        // The wait ensures the holder already has its 600 marks and predictions before the screen
        // is built.
        awaitTask(holder->fetchSvgData());
        context = AppContext{
            .navigator = &navigator,
            .themeProvider = &themes,
            .theme = &theme,
            .links = nullptr,
            .telegramLinkPrefix = {},
            .gameData = [this]() -> SvgDataProvider& { return *holder; },
            .makeLoginScreen = nullptr,
            .makeDashboardScreen = nullptr,
        };
        screen = new DashboardScreen(context);
        navigator.push(screen);
        stack.resize(1280, 820);
        stack.show();
        // Pending show and layout events are handled before a row is toggled. The second call
        // settles the toggle's effects so none of it falls into a timed loop.
        QCoreApplication::processEvents();
        screen->strategyPanel()->rows().first()->toggled(QStringLiteral("연승법"));
        QCoreApplication::processEvents();
    }

    // Members are built in declaration order: theme reads themes and navigator uses stack, so
    // those lines must stay below the members they depend on.
    ProviderFixture fixture;
    std::unique_ptr<SvgDataProvider> holder;
    ThemeProvider themes;
    AnimatedTheme theme{themes.themeData()};
    QStackedWidget stack;
    Navigator navigator{&stack};
    AppContext context;
    DashboardScreen* screen = nullptr;
};

// One world for all dashboard benchmarks; it lives until the process ends.
World& world() {
    application();
    // application() comes first so the QApplication exists before any widget in World is built.
    static World& shared = *new World;
    return shared;
}

// The size is in device pixels: 1280x820 at ratio 2 gives a 2560x1640 image. The contents start
// undefined, and render paints over them.
QImage frameFor(const QWidget& widget) {
    return QImage(widget.size() * widget.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
}

// The whole of it: the notification every changed poll ends with, then a full frame.
void DashboardRefresh600(benchmark::State& state) {
    World& w = world();
    // The frame is allocated once, outside the loop, so each iteration times only the rebuild and
    // the painting.
    QImage frame = frameFor(*w.screen);
    for (auto _ : state) {
        // The receivers live in this thread, so their slots run inside the emit and the rebuild is
        // counted in the iteration.
        emit w.holder->changed();
        w.screen->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(DashboardRefresh600)->Unit(benchmark::kMillisecond);

// The two halves: updating every block from the holders, and painting the frame.
void DashboardUpdateOnly600(benchmark::State& state) {
    // Without render, this loop times only the slots' rebuild of every block.
    World& w = world();
    for (auto _ : state) {
        emit w.holder->changed();
    }
}
BENCHMARK(DashboardUpdateOnly600)->Unit(benchmark::kMillisecond);

void DashboardPaintOnly600(benchmark::State& state) {
    World& w = world();
    QImage frame = frameFor(*w.screen);
    for (auto _ : state) {
        // This repeatedly paints whatever state the world was left in; nothing changes between
        // frames.
        w.screen->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(DashboardPaintOnly600)->Unit(benchmark::kMillisecond);

// The roads card's share of a frame: its bead plate, derived roads and preview, painted alone.
void RoadsCardPaint600(benchmark::State& state) {
    World& w = world();
    RoadsCard& card = *w.screen->roadsCard();
    // A card hidden by the layout would time an empty render, so the run is reported as an error
    // instead.
    if (!card.isVisible()) {
        state.SkipWithError("the roads card does not fit the window");
        return;
    }
    // The frame is sized to the card alone, so the surrounding dashboard is not painted.
    QImage frame = frameFor(card);
    for (auto _ : state) {
        card.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(RoadsCardPaint600)->Unit(benchmark::kMillisecond);

}  // namespace
