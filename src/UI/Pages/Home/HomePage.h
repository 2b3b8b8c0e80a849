#pragma once

#include "Engine/DictationState.h"
#include "Input/ShortcutRecovery.h"
#include "UI/Control/ControlPageServices.h"
#include "UI/Pages/Home/HomePageLayout.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class FirstDictationTutorial;
class QScrollArea;
class QVBoxLayout;
class ThemeLabel;

// What the home page's column holds.
enum class HomeVariant { setup, tutorial, everyday };

// The control window's first page: a fixed header whose subtitle says where the user stands and
// a scrolling column chosen from the model: the permission checklist while a permission is
// missing, the first-dictation tutorial while it is pending or, after the first dictation, until
// it is finished, else the everyday cards; the shortcut recovery notice sits above all three. Its
// view state starts empty each time the page is built.
class HomePage final : public QWidget
{
    Q_OBJECT

public:
    HomePage(const ControlPageServices& services, std::function<void()> openSettings, HomePageLayout layout,
        QWidget* parent = nullptr);
    ~HomePage() override;

    static bool isBusy(DictationState state);
    // 0 at a column 640 wide, 1 at `contentMaxWidth`; 0.2 before the column is measured.
    static double layoutProgress(double columnWidth, double contentMaxWidth);
    static QString subtitle(bool permissionsGranted, std::optional<ShortcutRecovery> recovery, bool tutorialActive);

    bool isBusy() const;
    double layoutProgress() const { return layoutProgress(m_contentColumnWidth, m_layout.contentMaxWidth); }
    bool tutorialActive() const;
    // From the first dictation made while the page is shown until the tutorial is finished.
    bool tutorialContinues() const { return m_tutorialContinues; }
    // Once a dictation's words reached the tutorial's practice box.
    bool tutorialSuccess() const { return m_tutorialSuccess; }
    HomeVariant variant() const;
    QString subtitle() const;
    const HomePageLayout& pageLayout() const { return m_layout; }
    bool reduceMotion() const;

    // Ends the tutorial for good.
    void finishTutorial();

    // The recent dictations' view state, kept by the page.
    std::optional<QUuid> copiedEntryID;
    std::optional<QUuid> expandedEntryID;

    ThemeLabel* subtitleLabel() const { return m_subtitle; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The sections of the current column, top to bottom.
    QWidget* column() const { return m_column; }
    FirstDictationTutorial* tutorial() const { return m_tutorial; }

Q_SIGNALS:
    // The column was measured anew.
    void layoutProgressChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void connectSignals();
    void refresh();
    void rebuildColumn();
    void dictationCountChanged();
    void centreContent();

    ControlPageServices m_services;
    std::function<void()> m_openSettings;
    HomePageLayout m_layout;
    bool m_tutorialContinues = false;
    bool m_tutorialSuccess = false;
    double m_contentColumnWidth = 0;
    qint64 m_lastDictationCount = 0;
    std::optional<HomeVariant> m_shownVariant;
    QVBoxLayout* m_header = nullptr;
    QVBoxLayout* m_sections = nullptr;
    ThemeLabel* m_subtitle = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    FirstDictationTutorial* m_tutorial = nullptr;
};
