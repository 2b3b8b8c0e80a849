/*
 * Shows a symbol and a short line telling where dictation runs, and keeps both in step with the
 * model's mode. The constructor builds the two children, subscribes to the mode change and then
 * calls refresh once itself, because the signal reports only later changes.
 */
#include "UI/Control/SidebarFooter.h"

#include "UI/AppModel.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>

SidebarFooter::SidebarFooter(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("sidebarFooter"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(12 + 4, 0, 12 + 4, 14);
    outer->setSpacing(6);
    m_symbol = new PictogramView(PictogramFamily::overlay, QString(), 10, Theme::muted, this);
    m_text = new ThemeLabel(QString(), ThemeFonts::sans(11, QFont::Medium), Theme::muted, this);
    m_text->setObjectName(QStringLiteral("sidebarPrivacyLine"));
    // The Ignored policy drops the text's width hint, so a long line can't force the sidebar
    // wider; the tooltip set in refresh still gives the whole text.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    outer->addWidget(m_symbol, 0, Qt::AlignVCenter);
    outer->addWidget(m_text, 1);
    connect(&m_model, &AppModel::modeChanged, this, &SidebarFooter::refresh);
    refresh();
}

SidebarFooter::PrivacyLine SidebarFooter::privacyLine(DictationMode mode)
{
    switch (mode) {
    case DictationMode::fast:
        return {QStringLiteral("bolt.fill"), QStringLiteral("Fast mode · cloud refinement"),
            QStringLiteral("Fast mode. Dictation may use cloud refinement.")};
    case DictationMode::onDevice:
        break;
    }
    // onDevice arrives here through its break, as would a value outside the enum, so each path
    // returns a filled line.
    return {QStringLiteral("lock.shield.fill"), QStringLiteral("On-device · private by design"),
        QStringLiteral("On-device, private by design. Your voice stays on this computer.")};
}

void SidebarFooter::refresh()
{
    const PrivacyLine line = privacyLine(m_model.mode());
    m_symbol->setName(line.symbol);
    m_text->setText(line.text);
    m_text->setToolTip(line.text);
    setAccessibleName(line.accessibleLabel);
    m_text->setAccessibleName(line.accessibleLabel);
}
