/*
 * Gives the Big Road, the roads card and each chart page accessible interfaces whose name and
 * description are computed on every text() call from the widget's current data.
 * boardAccessibleFactory picks the interface by the class name Qt passes in. Each interface reads
 * its widget back through widget(), answers Name and Description itself, and leaves every other
 * text kind to AtomicAccessible.
 */
#include "widgets/board_accessibility.h"

#include "roads/scoreboard.h"
#include "widgets/accessible_widget.h"
#include "widgets/analysis_charts.h"
#include "widgets/big_road.h"
#include "widgets/roads_card.h"
#include "widgets/text_alternatives.h"

namespace {

class BigRoadAccessible : public AtomicAccessible {
public:
    explicit BigRoadAccessible(BigRoad* board) : AtomicAccessible(board, QAccessible::Graphic) {}

    QString text(QAccessible::Text kind) const override {
        // The static_cast relies on the factory creating this interface only for objects whose
        // class name is BigRoad.
        const auto* board = static_cast<const BigRoad*>(widget());
        switch (kind) {
            case QAccessible::Name:
                return QStringLiteral("대길표");
            case QAccessible::Description:
                return text_alternative::bigRoad(board->results());
            default:
                return AtomicAccessible::text(kind);
        }
    }
};

class RoadsCardAccessible : public AtomicAccessible {
public:
    explicit RoadsCardAccessible(RoadsCard* card) : AtomicAccessible(card, QAccessible::Graphic) {}

    QString text(QAccessible::Text kind) const override {
        const auto* card = static_cast<const RoadsCard*>(widget());
        switch (kind) {
            case QAccessible::Name:
                return QStringLiteral("육매와 중국점");
            case QAccessible::Description:
                // The scoreboard is rebuilt from the card's results on each Description request,
                // and the hand count passed with it is the size of the whole result list.
                return text_alternative::roads(roads::buildScoreboard(card->results()),
                                               card->results().size());
            default:
                return AtomicAccessible::text(kind);
        }
    }
};

class ChartPageAccessible : public AtomicAccessible {
public:
    explicit ChartPageAccessible(ChartPage* page) : AtomicAccessible(page, QAccessible::Chart) {}

    QString text(QAccessible::Text kind) const override {
        const auto* page = static_cast<const ChartPage*>(widget());
        const AnalysisCharts* charts = owner(page);
        // A page with no AnalysisCharts ancestor, or a request for any text kind other than Name
        // and Description, gets the base class's answer.
        if (!charts || (kind != QAccessible::Name && kind != QAccessible::Description)) {
            return AtomicAccessible::text(kind);
        }
        return kind == QAccessible::Name ? charts->tabTitle(page->tab())
                                         : charts->textAlternative(page->tab());
    }

private:
    static const AnalysisCharts* owner(const QWidget* page) {
        // Walks up from the page's parent, so the nearest AnalysisCharts ancestor is used even
        // when it is not the direct parent.
        for (const QWidget* parent = page->parentWidget(); parent;
             parent = parent->parentWidget()) {
            if (auto* charts = qobject_cast<const AnalysisCharts*>(parent)) {
                return charts;
            }
        }
        return nullptr;
    }
};

}  // namespace

QAccessibleInterface* boardAccessibleFactory(const QString& className, QObject* object) {
    // Class names are compared exactly. Any other class gets nullptr, which lets Qt fall back to
    // other factories or its default interface.
    if (className == u"BigRoad") {
        return new BigRoadAccessible(static_cast<BigRoad*>(object));
    }
    if (className == u"RoadsCard") {
        return new RoadsCardAccessible(static_cast<RoadsCard*>(object));
    }
    if (className == u"ChartPage") {
        return new ChartPageAccessible(static_cast<ChartPage*>(object));
    }
    return nullptr;
}
