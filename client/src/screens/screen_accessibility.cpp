/*
 * Exposes two prediction-section widgets to a screen reader as single units: a strategy row as an
 * expandable button and the recommendation panel as static text. Each interface reads the widget's
 * current labels, open state or last recommendation on every query, and the wording comes from
 * text_alternative.
 */
#include "screens/screen_accessibility.h"

#include "screens/recommendation_panel.h"
#include "screens/spoken_texts.h"
#include "screens/strategy_panel.h"
#include "widgets/accessible_widget.h"

namespace {

class StrategyRowAccessible : public AtomicAccessible {
public:
    explicit StrategyRowAccessible(StrategyRow* row) : AtomicAccessible(row, QAccessible::Button) {}

    // The name is rebuilt from the labels on each query, so it always matches what the row shows;
    // a closed row has an empty description.
    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name:
                return text_alternative::strategyRow(row()->strategy(), row()->sideLabel()->text(),
                                                     row()->rateLabel()->text());
            case QAccessible::Description:
                return row()->isOpen() ? text_alternative::recordStrip(row()->recordsByTurn())
                                       : QString();
            default:
                return AtomicAccessible::text(kind);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = AtomicAccessible::state();
        state.expandable = true;
        state.expanded = row()->isOpen();
        state.collapsed = !row()->isOpen();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction(), toggleAction()} + AtomicAccessible::actionNames();
    }

    // Both actions only emit toggled through toggle(); the row opens or closes only when it is
    // next presented with a new open flag.
    void doAction(const QString& action) override {
        if (action == pressAction() || action == toggleAction()) {
            row()->toggle();
            return;
        }
        AtomicAccessible::doAction(action);
    }

private:
    StrategyRow* row() const { return static_cast<StrategyRow*>(widget()); }
};

class RecommendationAccessible : public AtomicAccessible {
public:
    explicit RecommendationAccessible(RecommendationPanel* panel)
        : AtomicAccessible(panel, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return text_alternative::recommendation(
                static_cast<const RecommendationPanel*>(widget())->recommendation());
        }
        return AtomicAccessible::text(kind);
    }
};

}  // namespace

// The static_casts hold only while these class names match the objects' classes. Any other class
// gets nullptr, so Qt falls back to its other factories.
QAccessibleInterface* screenAccessibleFactory(const QString& className, QObject* object) {
    if (className == u"StrategyRow") {
        return new StrategyRowAccessible(static_cast<StrategyRow*>(object));
    }
    if (className == u"RecommendationPanel") {
        return new RecommendationAccessible(static_cast<RecommendationPanel*>(object));
    }
    return nullptr;
}
