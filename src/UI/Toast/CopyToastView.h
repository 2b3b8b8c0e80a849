#pragma once

#include "UI/Toast/CopyToastCause.h"

#include <QWidget>

#include <functional>

class CopyToastGlassButton;
class QAbstractButton;
class QTextEdit;
class ToastCountdown;

// The copy toast's light card: what happened, the whole transcript in a selectable scrolling
// box, the countdown ring and the copy button. Always drawn light, whatever the appearance.
class CopyToastView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cardWidth = 360;

    CopyToastView(QString transcript, ToastCountdown& countdown, QWidget* parent = nullptr,
        CopyToastCause cause = CopyToastCause::notPasted);

    std::function<void()> onCopy;
    std::function<void()> onClose;

    bool copied() const { return m_copied; }
    // "12 words · not copied yet".
    static QString wordSummary(const QString& transcript);
    // Height of the transcript box: the text's height, between 18 and 92.
    static double previewHeight(const QString& transcript);
    static bool previewScrolls(const QString& transcript);
    // The accessible text of the ring ("Closing in 4 seconds").
    QString ringDescription() const;
    // The visible texts, for tests and accessibility.
    QString title() const;
    QString subtitle() const;
    QString summary() const;
    QString copyButtonText() const;
    // What the transcript's box shows: a transcript refused at a password field may be a spoken
    // password, so it is masked until the user asks to see it.
    QString shownTranscript() const;
    bool isMasked() const;
    // Shows or masks again a masked transcript.
    void setRevealed(bool revealed);

    QSize sizeHint() const override;
    // Presses the copy button.
    void copy();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static double measuredHeight(const QString& transcript);
    void buildUi();
    void refresh();
    QRectF ringRect() const;

    QString m_transcript;
    CopyToastCause m_cause;
    ToastCountdown& m_countdown;
    bool m_copied = false;
    bool m_revealed = false;
    QTextEdit* m_preview = nullptr;
    QAbstractButton* m_reveal = nullptr;
    QAbstractButton* m_close = nullptr;
    CopyToastGlassButton* m_copy = nullptr;
};
