// The painted boards and charts as assistive technology reads them: the Big Road and the roads
// card as images named by their titles, each chart page as a chart, all described by their
// text alternatives, built when asked for.
#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

// An interface factory for QAccessible::installFactory.
QAccessibleInterface* boardAccessibleFactory(const QString& className, QObject* object);
