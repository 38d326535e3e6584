/*
 * Draws its own tabs. Each label is centred in its tab, inset by kLabelPadding. The selected label
 * is DemiBold in the primary colour with an underline; the others use the small body colour. Fonts
 * come from the current theme and are reset whenever it changes.
 */
#include "widgets/chart_tab_bar.h"

#include <QPainter>

#include "theme/animated_theme.h"
#include "theme/theme.h"
#include "widgets/focus_ring.h"

ChartTabBar::ChartTabBar(const AnimatedTheme& theme, QWidget* parent)
    : QTabBar(parent), theme_(theme) {
    setDrawBase(false);
    setExpanding(false);
    setDocumentMode(true);
    setUsesScrollButtons(false);
    setFixedHeight(kHeight);
    // Left and Right switch the tabs (QTabBar's own keys); the ring marks the selected one.
    FocusRing::setShape(this, 0, 4);
    setFont(labelFont(false));
    // A theme change can change the font, so the widget font is reset and the tabs are repainted.
    connect(&theme_, &AnimatedTheme::changed, this, [this] {
        setFont(labelFont(false));
        update();
    });
}

QFont ChartTabBar::labelFont(bool selected) const {
    const TextStyle style = theme_.current().bodySmall.withSize(kFontSize);
    // Unselected labels keep the theme style's own weight.
    return style.withWeight(selected ? QFont::DemiBold : style.weight).font();
}

QSize ChartTabBar::tabSizeHint(int index) const {
    // Sized for the bolder selected label, so selecting a tab does not move its neighbours.
    const int labelWidth = QFontMetrics(labelFont(true)).horizontalAdvance(tabText(index));
    return QSize(labelWidth + 2 * kLabelPadding, kHeight);
}

void ChartTabBar::paintEvent(QPaintEvent*) {
    const Theme& theme = theme_.current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int index = 0; index < count(); ++index) {
        const bool selected = index == currentIndex();
        const QRect tab = tabRect(index);
        const QRect label = tab.adjusted(kLabelPadding, 0, -kLabelPadding, 0);
        painter.setFont(labelFont(selected));
        painter.setPen(selected ? theme.primary : theme.bodySmall.color);
        painter.drawText(label, Qt::AlignCenter, tabText(index));
        if (selected) {
            const int textWidth = painter.fontMetrics().horizontalAdvance(tabText(index));
            // The underline is as wide as the drawn text and centred on the label rectangle. It
            // sits flush with the tab's bottom edge, with its top kIndicatorThickness above
            // bottom() + 1.
            const qreal left = label.center().x() + 0.5 - textWidth / 2.0;
            painter.fillRect(QRectF(left, tab.bottom() + 1 - kIndicatorThickness, textWidth,
                                    kIndicatorThickness),
                             theme.primary);
        }
    }
}
