// Enter and Return press a focused button, as Space does: outside a dialog Qt's buttons answer
// Space only, and a keyboard user expects both keys to work.
#pragma once

class QAbstractButton;

void pressOnEnter(QAbstractButton* button);
