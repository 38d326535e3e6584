// Whether a poll's marks differ from the last changed poll's, told as the console lines that
// explain the first difference found (none when nothing changed).
#pragma once

#include <QList>
#include <QStringList>

#include "models/svg_data.h"

// Rules, first that applies: a different length; a different last mark (position or letter);
// the first index where position, letter or word differ.
QStringList describeChange(const QList<SVGData>& previous, const QList<SVGData>& next);
