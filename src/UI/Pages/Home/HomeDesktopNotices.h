#pragma once

#include <QWidget>

class AppModel;

// The home page's cards of what does not work in this desktop session, one per problem, each
// with what to do; nothing where everything works.
class HomeDesktopNotices final : public QWidget
{
    Q_OBJECT

public:
    explicit HomeDesktopNotices(const AppModel& model, QWidget* parent = nullptr);
};
