/*
 * Turns a sidebar section into a freshly built page widget under the caller's parent. The page
 * type follows from the section, and the notes, plugins, history and settings pages also depend on
 * an optional service struct: when its pointer is null, a bare header takes their place. Whichever
 * widget results is named after its section before it is returned.
 */
#include "UI/Control/ControlPages.h"

#include "UI/Control/PageHeader.h"
#include "UI/Pages/Dictionary/DictionaryPage.h"
#include "UI/Pages/History/HistoryPage.h"
#include "UI/Pages/Home/HomePage.h"
#include "UI/Pages/Notes/NotesPage.h"
#include "UI/Pages/Plugins/PluginsPage.h"
#include "UI/Pages/Settings/SettingsPage.h"
#include "UI/Pages/Shortcuts/ShortcutsPage.h"
#include "UI/Pages/Styles/PersonalizationPage.h"
#include "UI/Theme/Theme.h"

#include <QVBoxLayout>
#include <QWidget>

namespace {

// Stands in for a page that is not built yet: its header alone.
QWidget* placeholder(SidebarSection section, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PageHeader(
        SidebarSections::title(section), QString(), Theme::ink, QStringLiteral("home-card-usage"), nullptr, page));
    // The stretch takes the spare height, which keeps the header at the top.
    column->addStretch(1);
    return page;
}

} // namespace

namespace ControlPages {

QWidget* make(SidebarSection section, const ControlPageServices& services, const std::function<void()>& openSettings,
    QWidget* parent)
{
    // One case per page, each apart from the next.
    QWidget* page = nullptr;
    // page is dereferenced after the switch, so a section added to the enum needs a case here that
    // sets it.
    switch (section) {
    case SidebarSection::home:
        page = new HomePage(services, openSettings, HomePageLayout {}, parent);
        break;

    case SidebarSection::notes:
        page = services.pages ? new NotesPage(*services.pages, parent) : placeholder(section, parent);
        break;

    case SidebarSection::plugins:
        page = services.pages ? new PluginsPage(*services.pages, parent) : placeholder(section, parent);
        break;

    case SidebarSection::history:
        page = services.pages ? new HistoryPage(*services.pages, parent) : placeholder(section, parent);
        break;

    case SidebarSection::dictionary:
        page = new DictionaryPage(services.model, parent);
        break;

    case SidebarSection::personalization:
        page = new PersonalizationPage(services.model, services.favicons, parent);
        break;

    case SidebarSection::shortcuts:
        page = new ShortcutsPage(services.model, parent);
        break;

    case SidebarSection::settings:
        // Settings has its own pointer, so it can be real while the pages behind services.pages
        // are placeholders, and the reverse.
        page = services.settings ? new SettingsPage(*services.settings, SettingsPage::defaultStatusRailWidth,
                   SettingsPage::defaultWideBreakpoint, parent)
                                 : placeholder(section, parent);
        break;
    }
    // Naming here gives a placeholder the same name as the real page.
    page->setObjectName(QStringLiteral("page-") + SidebarSections::rawValue(section));
    return page;
}

} // namespace ControlPages
