#pragma once

#include <QWidget>

class AppModel;

// The home page's cards of what does not work in this desktop session, one per problem, each
// with what to do; nothing where everything works. Problems that come up later get their cards
// as they come.
class HomeDesktopNotices final : public QWidget
{
    Q_OBJECT

public:
    explicit HomeDesktopNotices(const AppModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    const AppModel& m_model;
};
