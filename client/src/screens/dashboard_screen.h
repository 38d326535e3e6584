// The main screen after sign-in. For now it reads the game-data holder (which starts the poll)
// and says that the dashboard is on its way; the blocks of the dashboard replace this page.
#pragma once

#include <QLabel>
#include <QWidget>

#include "app/app_context.h"

class DashboardScreen : public QWidget {
    Q_OBJECT

public:
    explicit DashboardScreen(const AppContext& context, QWidget* parent = nullptr);

private:
    void refresh();

    AppContext context_;
    QLabel* status_ = nullptr;
};
