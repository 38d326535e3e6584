/*
 * Places the content at the top of the holder at its size-hint height and hides it when that does
 * not fit. The layout is redone on the holder's resizes and on the content's layout requests.
 */
#include "widgets/fit_or_hide.h"

#include <QEvent>

FitOrHide::FitOrHide(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    content_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The content's own layout tells when its natural height changes.
    content_->installEventFilter(this);
    place();
}

void FitOrHide::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool FitOrHide::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void FitOrHide::place() {
    const int needed = content_->sizeHint().height();
    // A zero hint counts as not fitting: with a hint of 120, a height of 119 hides the content and
    // 120 shows it.
    const bool fits = needed > 0 && needed <= height();
    if (fits) {
        content_->setGeometry(0, 0, width(), needed);
    }
    // Once hidden, it shows again only after a later resize or layout request finds room.
    content_->setVisible(fits);
}
