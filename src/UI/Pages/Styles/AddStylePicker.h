#pragma once

#include "Engine/Personalization/FormattingProfile.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>

#include <functional>

class AppModel;
class FaviconLoader;
class PlainField;
class QVBoxLayout;

// The add-style popover's content: a search field over what can still get a style of its own
// (a typed website, catalog applications and websites, other running applications). A picked
// row becomes a new profile handed to `picked`; the picker stores and closes nothing.
class AddStylePicker : public QWidget
{
    Q_OBJECT

public:
    AddStylePicker(AppModel& model, FaviconLoader& favicons, QWidget* parent = nullptr);

    PlainField& searchField() const { return *m_search; }
    // The groups shown, each with its rows' names, in order.
    QList<QPair<QString, QStringList>> groups() const { return m_groups; }
    bool showsNothingLeft() const { return m_nothingLeft; }
    // Picks the row with this name in the group with this title.
    void pick(const QString& group, const QString& name);
    // Rebuilds the lists from the model; every keystroke and model change does it.
    void refresh();

Q_SIGNALS:
    void picked(const FormattingProfile& profile);

private:
    void addGroup(const QString& title);
    void addRow(const QString& name, const QString& subtitle, QWidget* icon, std::function<FormattingProfile()> make);
    QWidget* appIcon(const QString& bundleID);

    AppModel& m_model;
    FaviconLoader& m_favicons;
    PlainField* m_search = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<QPair<QString, QStringList>> m_groups;
    QList<std::pair<QString, std::function<FormattingProfile()>>> m_makers;
    bool m_nothingLeft = false;
};
