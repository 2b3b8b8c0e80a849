#pragma once

#include "Engine/Personalization/FormattingProfile.h"
#include "Engine/Personalization/StyleTab.h"
#include "UI/Pages/Styles/StyleSelection.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class AddStylePicker;
class QAbstractButton;
class AppChip;
class AppModel;
class FaviconLoader;
class MirvaneButton;
class PagePopover;
class QLabel;
class QVBoxLayout;
class StyleCardView;
class ToggleSwitch;

// The control window's Writing styles page: a tab per category of applications and websites
// and one for everywhere else, each with its profiles as chips, three style cards with live
// previews, fine-tune switches and the website-matching switch. Everything shown is derived
// from the model each time it changes; every change goes through the model.
class PersonalizationPage : public QWidget
{
    Q_OBJECT

public:
    PersonalizationPage(AppModel& model, FaviconLoader& favicons, QWidget* parent = nullptr);
    ~PersonalizationPage() override;

    StyleTab tab() const { return m_tab; }
    void selectTab(StyleTab tab);
    std::vector<StyleTab> shownTabs() const;
    QList<StyleCardView*> cards() const { return m_cards; }
    QList<AppChip*> chips() const { return m_chips; }
    // The "+N" tile; null while the tab has six profiles or fewer.
    QAbstractButton* overflowTile() const { return m_overflowTile; }
    QAbstractButton* addChip() const { return m_addChip; }
    MirvaneButton* addSuggestedButton() const { return m_addSuggested; }
    MirvaneButton* addAppButton() const { return m_addApp; }
    ToggleSwitch* extraSwitch(StyleSelection::Extra flag) const;
    ToggleSwitch* siteSwitch() const { return m_siteSwitch; }
    // "Mixed", "Custom" or empty.
    QString fineTuneBadge() const;
    QString fineTuneCounter() const;
    bool isFineTuneExpanded() const { return m_tuneExpanded; }
    void setFineTuneExpanded(bool expanded);
    QString bannerTitle() const;

    // The open popovers, null while closed.
    PagePopover* popover() const;
    void openPicker(QWidget* anchor);
    void openChipActions(AppChip* chip);
    void openOverflow();

    void pickCard(const StyleCardSpec& card);
    void setExtra(StyleSelection::Extra flag, bool on);
    void setSiteMatching(bool on);
    void addPicked(const FormattingProfile& profile);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    void rebuild();
    QWidget* buildTabRail();
    QWidget* buildBanner();
    QWidget* buildCluster();
    QWidget* buildCardRow();
    QWidget* buildFineTune();
    QWidget* buildSiteRow();
    void changeTabStyles(const std::function<void(FormattingStyle&)>& change);
    void showPopover(QWidget* content, QWidget* anchor);
    void closePopover();

    AppModel& m_model;
    FaviconLoader& m_favicons;
    StyleTab m_tab = StyleTab::messages;
    bool m_tuneExpanded = false;

    MirvaneButton* m_addSuggested = nullptr;
    MirvaneButton* m_addApp = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QList<QAbstractButton*> m_tabButtons;
    QList<StyleCardView*> m_cards;
    QList<AppChip*> m_chips;
    QAbstractButton* m_overflowTile = nullptr;
    QAbstractButton* m_addChip = nullptr;
    QList<std::pair<StyleSelection::Extra, ToggleSwitch*>> m_extraSwitches;
    ToggleSwitch* m_siteSwitch = nullptr;
    QString m_badgeText;
    QLabel* m_counter = nullptr;
    QLabel* m_bannerTitle = nullptr;
    QPointer<PagePopover> m_popover;
};
