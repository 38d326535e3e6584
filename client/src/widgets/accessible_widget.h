// Helpers for widgets that assistive technology reads as one element: an interface base whose
// parts are not listed as children, and change notices that cost nothing while no assistive
// technology listens.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

// Role, name and description come from the subclass, read from the widget on every query; the
// labels and painted parts inside are not exposed on their own, so the element reads as one.
class AtomicAccessible : public QAccessibleWidget {
public:
    AtomicAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// Tells assistive technology that `widget`'s name, description or value changed, so that a
// screen reader re-reads it while it has the focus. Nothing at all while none is active.
inline void announceChange(QWidget* widget, QAccessible::Event change) {
    if (QAccessible::isActive()) {
        QAccessibleEvent event(widget, change);
        QAccessible::updateAccessibility(&event);
    }
}
