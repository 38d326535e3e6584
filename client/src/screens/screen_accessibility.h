// The prediction section as assistive technology reads it: each strategy row as a button that
// can be expanded, named by its strategy, pick and rate and described by its record when open;
// the final recommendation as one sentence.
#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

// An interface factory for QAccessible::installFactory.
QAccessibleInterface* screenAccessibleFactory(const QString& className, QObject* object);
