/*
 * Makes Return and Enter click a focused button through an event filter parented to that button,
 * so the filter is deleted with it.
 */
#include "widgets/enter_presses.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace {

class EnterPresses : public QObject {
public:
    explicit EnterPresses(QAbstractButton* button) : QObject(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Keypad Enter arrives with KeypadModifier, so only that modifier is masked off;
        // Ctrl+Enter and the like pass through.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        auto* button = static_cast<QAbstractButton*>(watched);
        if (button->isEnabled()) {
            button->click();
        }
        // The key is consumed even on a disabled button, so it never reaches a parent as well.
        return true;
    }
};

}  // namespace

void pressOnEnter(QAbstractButton* button) {
    button->installEventFilter(new EnterPresses(button));
}
