// Result lists written as letters, one per hand: P Player, B Banker, T Tie, anything else
// "Unknown". Hands are numbered from 1 in dataY; every hand carries the shoe's dataX.
#pragma once

#include <QList>
#include <QString>

#include "models/baccarat_result.h"

QList<BaccaratResult> shoe(const QString& letters, const QString& dataX = QStringLiteral("s1"));
