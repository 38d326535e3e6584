// Icons that only decorate a text field: a screen reader passes over them, as it passes over a
// web page's image whose alternative text is empty, instead of announcing an unnamed button.
#pragma once

#include <QString>

class QAccessibleInterface;
class QAction;
class QObject;

// Marks the small button a line edit draws for `action` as decoration. Call it right after
// QLineEdit::addAction, before anything asks for the button's accessible interface.
void markDecorative(QAction* action);

// An interface factory for QAccessible::installFactory: an unnamed image for marked buttons.
QAccessibleInterface* decorativeAccessibleFactory(const QString& className, QObject* object);
