// Renders the Big Road board and the analysis charts offscreen for fixed shoes, in the light
// and the dark theme, to PNG files: a quick look at both widgets, and the README's pictures.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <cstdio>

#include "theme/animated_theme.h"
#include "theme/theme.h"
#include "widgets/analysis_charts.h"
#include "widgets/big_road.h"

namespace {

constexpr int kWidth = 420;
constexpr int kMargin = 12;

// A shoe of 72 hands with long and short streaks, ties (a run of two among them) and one mark
// the scoreboard could not read.
const char* const kShoe =
    "BBPTPPPBBBBBBBBPBPPTTBPUBBPPPPBPBTBBPPPBBPBPPPPPPBBTBPBBBPPBPTPBBPPBPBBB";
// The start of that shoe: too short for the charts panel, short enough to fit the board.
const char* const kShortShoe = "BBPTPPPBB";

QList<BaccaratResult> shoe(const char* letters) {
    QList<BaccaratResult> results;
    for (const char* letter = letters; *letter; ++letter) {
        const QString outcome = *letter == 'P'   ? QStringLiteral("Player")
                                : *letter == 'B' ? QStringLiteral("Banker")
                                : *letter == 'T' ? QStringLiteral("Tie")
                                                 : QStringLiteral("Unknown");
        results.append({outcome, QStringLiteral("gallery"), QString::number(results.size() + 1)});
    }
    return results;
}

// Lets queued work, the first frames and the board's 300 ms scroll run to their end.
void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 600) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// A screen-coloured background with the widgets stacked on it, as on the dashboard.
class Backdrop : public QWidget {
public:
    explicit Backdrop(const Theme& theme) {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, theme.background);
        setPalette(palette);
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
        layout_->setSpacing(kMargin);
        setFixedWidth(kWidth);
    }

    void add(QWidget* widget) { layout_->addWidget(widget); }

    bool save(const QString& path) {
        adjustSize();
        show();
        settle();
        const bool saved = grab().save(path, "PNG", 9);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED to write", qPrintable(path));
        return saved;
    }

private:
    QVBoxLayout* layout_;
};

bool renderTheme(const QString& folder, const QString& name, const Theme& look) {
    AnimatedTheme theme(look);
    bool ok = true;

    Backdrop roads(look);
    auto* full = new BigRoad(theme);
    full->setResults(shoe(kShoe));
    auto* fresh = new BigRoad(theme);
    fresh->setResults(shoe(kShortShoe));
    auto* empty = new BigRoad(theme);
    roads.add(full);
    roads.add(fresh);
    roads.add(empty);
    ok &= roads.save(QDir(folder).filePath(QStringLiteral("big-road-%1.png").arg(name)));

    Backdrop panels(look);
    const QList<BaccaratResult> results = shoe(kShoe);
    auto* flow = new AnalysisCharts(theme);
    flow->rebuild(results, true);
    auto* streaks = new AnalysisCharts(theme);
    streaks->rebuild(results, true);
    streaks->setCurrentTab(AnalysisCharts::StreakTab);
    auto* waiting = new AnalysisCharts(theme);
    waiting->rebuild(shoe(kShortShoe), true);
    panels.add(flow);
    panels.add(streaks);
    panels.add(waiting);
    ok &= panels.save(QDir(folder).filePath(QStringLiteral("charts-%1.png").arg(name)));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QString::fromLatin1(kFontFamily)));

    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    bool ok = renderTheme(folder, QStringLiteral("light"), lightTheme());
    ok &= renderTheme(folder, QStringLiteral("dark"), darkTheme());
    return ok ? 0 : 1;
}
