#include "screens/dashboard_screen.h"

#include <QVBoxLayout>

#include "providers/svg_data_provider.h"

DashboardScreen::DashboardScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);
    auto* coming = new QLabel(QStringLiteral("대시보드 준비 중입니다"), this);
    coming->setAlignment(Qt::AlignCenter);
    status_ = new QLabel(this);
    status_->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(coming);
    layout->addWidget(status_);
    layout->addStretch(1);
    connect(&context_.gameData(), &SvgDataProvider::changed, this, &DashboardScreen::refresh);
    refresh();
}

void DashboardScreen::refresh() {
    status_->setText(QStringLiteral("수집: %1").arg(context_.gameData().results().size()));
}
