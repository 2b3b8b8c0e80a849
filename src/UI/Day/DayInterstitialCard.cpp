/*
 * Shows the name and length of a finished block, collects a draft by typing or voice, and hands it
 * to callbacks. configure ties the draft to a block id, appendDraft adds a transcript and marks
 * the draft as spoken, and log or skip ends it. The draft text and its source are a pair:
 * clearDraft resets both, so the next line starts as typed. Storing entries and recording sound
 * are left to whoever sets the callbacks.
 */
#include "UI/Day/DayInterstitialCard.h"

#include "Engine/Day/DayFormat.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayJournalView.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayButton.h"
#include "UI/Kit/DayMicButton.h"
#include "UI/Kit/DayPulseDot.h"
#include "UI/Kit/DayTextView.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>

DayInterstitialCard::DayInterstitialCard(QWidget* parent)
    : DayCard(BubbleTheme::accent(0.06), BubbleTheme::accent(0.3), 10, parent)
    , m_pulse(new DayPulseDot(5, BubbleTheme::accent(), this))
    , m_titleLabel(DayText::label(this, DayText::capsFont(9), BubbleTheme::accent()))
    , m_questionLabel(DayText::label(this, ThemeFonts::sans(12, QFont::Medium), BubbleTheme::primaryText(),
          Qt::AlignLeft, QStringLiteral("question")))
    , m_draftView(new DayTextView(QStringLiteral("What moved, and what's next?"), 12, this))
    , m_micButton(new DayMicButton(
          QStringLiteral("Say what happened"),
          [this] {
              // Tested at press time, because the owner can assign onRequestVoice only after this
              // constructor has run.
              if (onRequestVoice)
                  onRequestVoice();
          },
          this))
    , m_logButton(new DayButton(QStringLiteral("Log it"), DayButton::Style::primary, QString(), {}, this))
    , m_skipButton(new DayButton(QStringLiteral("Nothing to note"), DayButton::Style::secondary, QString(), {}, this))
{
    DayText::caps(*m_titleLabel, QStringLiteral("Between blocks"), 9, BubbleTheme::accent());
    DayText::wrap(*m_questionLabel, 2);
    m_draftView->characterLimit = JournalEntry::textLimit;
    m_draftView->setObjectName(QStringLiteral("interstitialDraft"));
    for (DayButton* button : {m_logButton, m_skipButton}) {
        button->textSize = 11;
        button->horizontalPadding = 20;
        button->verticalHeight = 26;
    }
    m_logButton->setObjectName(QStringLiteral("interstitialLog"));
    m_skipButton->setObjectName(QStringLiteral("interstitialSkip"));
    m_logButton->onClick = [this] { log(); };
    m_skipButton->onClick = [this] { skip(); };
}

void DayInterstitialCard::setFocusCoordinator(PanelFocusCoordinator* coordinator)
{
    m_draftView->focusCoordinator = coordinator;
}

void DayInterstitialCard::clearDraft()
{
    m_draftView->setText(QString());
    m_draftSource = JournalEntry::Source::typed;
}

void DayInterstitialCard::configure(const TimeBlock& block)
{
    // A repeated configure for the same block keeps a half-written draft; only a new id wipes it.
    // The empty optional differs from every id, so the first call clears as well.
    if (m_blockID != block.id) {
        m_blockID = block.id;
        clearDraft();
    }
    m_questionLabel->setText(
        QStringLiteral("Just finished ") + block.title + QStringLiteral(" · ") + DayFormat::duration(block.duration));
}

void DayInterstitialCard::log()
{
    // The text and source have to go out before clearDraft wipes them. The text is passed as it
    // stands, even when empty.
    if (onLog)
        onLog(m_draftView->text(), m_draftSource);
    clearDraft();
}

void DayInterstitialCard::skip()
{
    clearDraft();
    if (onSkip)
        onSkip();
}

void DayInterstitialCard::appendDraft(const QString& text)
{
    m_draftSource = JournalEntry::Source::spoken;
    // The existing draft comes first and the cut is made at the end, so when the limit is exceeded
    // it is the tail of the new speech that is lost.
    m_draftView->setText(DayJournalView::appending(text, m_draftView->text()).left(JournalEntry::textLimit));
    // A hidden draft still receives the text but does not take the keyboard focus.
    if (window() && m_draftView->isVisible()) {
        m_draftView->setFocus();
        m_draftView->moveCaretToEnd();
    }
}

void DayInterstitialCard::setListening(bool listening)
{
    m_micButton->setListening(listening);
}

void DayInterstitialCard::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int inner = std::max(w - 24, 0);
    m_pulse->setGeometry(12, 13, 5, 5);
    m_micButton->setGeometry(w - 34, 6, 22, 22);
    // The title stops short of the microphone: at width 300, inner is 276, the title runs from 23
    // to 262 and the button starts at 266.
    m_titleLabel->setGeometry(23, 9, std::max(inner - 37, 0), 12);
    m_questionLabel->setGeometry(12, 28, inner, 18);
    m_draftView->setGeometry(12, 52, inner, 36);
    const int logWidth = m_logButton->intrinsicWidth();
    m_logButton->setGeometry(12, 94, logWidth, 26);
    m_skipButton->setGeometry(12 + logWidth + 6, 94, m_skipButton->intrinsicWidth(), 26);
}
