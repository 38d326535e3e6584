/*
 * Lets a line edit's action buttons be read as unnamed images. Marking sets a property and drops
 * the button from the focus chain, and the factory, once installed, answers with an empty graphic
 * interface only for buttons carrying that property.
 */
#include "widgets/decorative_icon.h"

#include <QAction>
#include <QToolButton>

#include "widgets/accessible_widget.h"

namespace {

constexpr char kDecorative[] = "obrixDecorative";

class DecorativeIconAccessible : public AtomicAccessible {
public:
    explicit DecorativeIconAccessible(QWidget* icon)
        : AtomicAccessible(icon, QAccessible::Graphic) {}

    // No name or description, and no actions, so nothing is announced or offered.
    QString text(QAccessible::Text) const override { return {}; }
    QStringList actionNames() const override { return {}; }
};

}  // namespace

void markDecorative(QAction* action) {
    for (QObject* shown : action->associatedObjects()) {
        if (auto* button = qobject_cast<QToolButton*>(shown)) {
            button->setProperty(kDecorative, true);
            // Leaves the Tab order as well as the reader's view.
            button->setFocusPolicy(Qt::NoFocus);
        }
    }
}

QAccessibleInterface* decorativeAccessibleFactory(const QString&, QObject* object) {
    auto* button = qobject_cast<QToolButton*>(object);
    if (button && button->property(kDecorative).toBool()) {
        return new DecorativeIconAccessible(button);
    }
    // Null lets the other installed factories, or Qt's own, serve every unmarked object.
    return nullptr;
}
