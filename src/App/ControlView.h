#pragma once

#include "UI/Control/ControlPageServices.h"
#include "UI/Control/SidebarSection.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>

class QScreen;
class Sidebar;

// The application's one regular window, with the desktop's own decorations: the sidebar of
// pages and, beside it on a raised rounded panel, the selected page. Only the selected page
// exists; choosing another discards it. Closing the window only hides it.
class ControlView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize minimumContent {960, 620};
    // The variable naming the page to open on (a section's raw value).
    static constexpr const char* startSectionVariable = "MIRVANE_START_SECTION";

    explicit ControlView(const ControlPageServices& services, QWidget* parent = nullptr);

    // The first size: the visible area less a margin, kept between the minimum and 1180 × 760.
    static QSize initialSize(const std::optional<QRect>& visibleArea);
    // Where a window at `frame` goes when it touches none of `areas` (else `frame` itself):
    // shrunk to fit `target` and moved inside it.
    static QRect onScreenFrame(const QRect& frame, const QList<QRect>& areas, const QRect& target);

    // Restores, raises and activates the window.
    void bringToFront();
    // Shows the window without taking the keyboard focus from the window that has it.
    void showWithoutActivating();
    // After a display change: moves the window back onto a screen when it touches none.
    void ensureOnScreen();

    SidebarSection section() const { return m_section; }
    // Replaces the page with a new one for `section`, also when it is the one shown.
    void setSection(SidebarSection section);

    Sidebar* sidebar() const { return m_sidebar; }
    // The rounded panel that holds the page.
    QWidget* pageArea() const { return m_pageArea; }
    QWidget* currentPage() const { return m_page; }

private:
    void buildUi();
    void showPage();
    void refreshNoteCount();

    ControlPageServices m_services;
    SidebarSection m_section;
    Sidebar* m_sidebar = nullptr;
    QWidget* m_pageArea = nullptr;
    QWidget* m_page = nullptr;
};
