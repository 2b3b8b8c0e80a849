/*
 * Lays out and paints the toast's card, and switches it from offering a copy to confirming one.
 * buildUi() creates the child widgets once; paintEvent() draws everything else from the current
 * state, using the same measures, so the text box and its painted frame line up only while both
 * agree. The view does not touch the clipboard or close itself: clicks go out through onCopy and
 * onClose. The countdown belongs to the caller and must outlive the view, which reads it for the
 * ring and stops it on a copy.
 */
#include "UI/Toast/CopyToastView.h"

#include "UI/Kit/Pictograms.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeStyleSheets.h"
#include "UI/Toast/CopyToastGlassButton.h"
#include "UI/Toast/ToastCountdown.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int padding = 15;
// The text starts 14 px inside a 330 px box, which leaves 11 px free at its right.
constexpr double previewTextWidth = 305;
constexpr double maximumPreview = 92;

QColor black(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

QColor toastWhite(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QFont previewFont()
{
    return ThemeFonts::sans(12.5);
}

QFont toastTitleFont()
{
    return ThemeFonts::sans(14, QFont::DemiBold);
}

QFont toastSubtitleFont()
{
    return ThemeFonts::sans(11.5);
}

QPainterPath rounded(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The round "xmark" button of the header.
class CloseButton final : public QAbstractButton
{
public:
    explicit CloseButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(26, 26);
        setAccessibleName(QStringLiteral("Dismiss"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(toastWhite(isDown() ? 0.8 : 0.62));
        painter.drawEllipse(box);
        painter.setPen(QPen(black(0.06), 0.5));
        painter.setBrush(Qt::NoBrush);
        // A quarter pixel of inset, half the pen's width, keeps the outline inside the widget.
        painter.drawEllipse(box.adjusted(0.25, 0.25, -0.25, -0.25));
        Pictograms::paint(painter, PictogramFamily::overlay, QStringLiteral("xmark"), box, 9.5, black(0.48));
    }
};

} // namespace

CopyToastView::CopyToastView(QString transcript, ToastCountdown& countdown, QWidget* parent, CopyToastCause cause)
    : QWidget(parent)
    , m_transcript(std::move(transcript))
    , m_cause(cause)
    , m_countdown(countdown)
{
    setObjectName(QStringLiteral("copyToastView"));
    buildUi();
    // The countdown signals up to about 30 times a second, so only the ring is repainted. With
    // this view as the context, Qt drops the connection when the view is destroyed, which matters
    // because the countdown goes on to serve the next view.
    connect(&m_countdown, &ToastCountdown::changed, this, [this] { update(ringRect().toAlignedRect()); });
}

QString CopyToastView::wordSummary(const QString& transcript)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // Skipping empty parts keeps leading and trailing whitespace from counting: "  one two " gives
    // 2, and an empty transcript gives 0 and the plural form.
    const qsizetype n = transcript.split(whitespace, Qt::SkipEmptyParts).size();
    // Until Copy is clicked the clipboard holds what the user had there, not the transcript.
    return n == 1 ? QStringLiteral("1 word · not copied yet") : QStringLiteral("%1 words · not copied yet").arg(n);
}

double CopyToastView::measuredHeight(const QString& transcript)
{
    // The rectangle is tall enough not to limit the text, so only the width makes it wrap. The
    // height is rounded up with 2 px to spare.
    const QRectF box
        = QFontMetricsF(previewFont()).boundingRect(QRectF(0, 0, previewTextWidth, 1e6), Qt::TextWordWrap, transcript);
    return std::ceil(box.height()) + 2;
}

double CopyToastView::previewHeight(const QString& transcript)
{
    return std::min(std::max(measuredHeight(transcript), 18.0), maximumPreview);
}

bool CopyToastView::previewScrolls(const QString& transcript)
{
    // Compares the height before it is clamped. A text of 140 is shown in a box of 92 and scrolls;
    // one of exactly 92 counts as scrolling too.
    return measuredHeight(transcript) >= maximumPreview;
}

QString CopyToastView::title() const
{
    if (m_copied)
        return QStringLiteral("Copied to clipboard");
    // A transcript refused at a password field shares this title with the plain case; only the
    // subtitle tells them apart.
    return m_cause == CopyToastCause::unconfirmed ? QStringLiteral("Did this arrive?")
                                                  : QStringLiteral("This wasn’t pasted");
}

QString CopyToastView::subtitle() const
{
    if (m_copied)
        return QStringLiteral("Press Ctrl+V wherever you want it");
    switch (m_cause) {
    case CopyToastCause::passwordField:
        return QStringLiteral("Never typed into a password field");
    case CopyToastCause::unconfirmed:
        return QStringLiteral("The app showed no sign of the paste");
    case CopyToastCause::notPasted:
        break;
    }
    return QStringLiteral("Your last transcript is safe here");
}

QString CopyToastView::summary() const
{
    return m_copied ? QStringLiteral("Ready to paste") : wordSummary(m_transcript);
}

QString CopyToastView::copyButtonText() const
{
    return m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy transcript");
}

bool CopyToastView::isMasked() const
{
    // Copying does not lift the mask: the card can say "Copied" while the box still shows dots.
    return m_cause == CopyToastCause::passwordField && !m_revealed;
}

QString CopyToastView::shownTranscript() const
{
    // A fixed run of dots: the mask tells nothing of the length either.
    return isMasked() ? QString(8, QChar(0x2022)) : m_transcript;
}

void CopyToastView::setRevealed(bool revealed)
{
    // Only the password cause has a reveal button, so for the others this return also keeps
    // m_reveal, which is null there, from being used.
    if (m_cause != CopyToastCause::passwordField || revealed == m_revealed)
        return;
    // Set before the lines below, because shownTranscript() and isMasked() read it.
    m_revealed = revealed;
    m_preview->setPlainText(shownTranscript());
    // While masked, the dots can't be selected; once revealed, the text can be selected by mouse
    // and keyboard.
    m_preview->setTextInteractionFlags(
        isMasked() ? Qt::NoTextInteraction : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_reveal->setText(m_revealed ? QStringLiteral("Hide") : QStringLiteral("Show"));
    m_reveal->setAccessibleName(
        m_revealed ? QStringLiteral("Hide the transcript") : QStringLiteral("Show the transcript"));
}

QString CopyToastView::ringDescription() const
{
    return m_countdown.paused()
        ? QStringLiteral("Dismissal paused with %1 seconds remaining").arg(m_countdown.secondsLeft())
        : QStringLiteral("Closing in %1 seconds").arg(m_countdown.secondsLeft());
}

namespace {

constexpr int headerHeight = 34;

} // namespace

QSize CopyToastView::sizeHint() const
{
    // The 18 is the box's 9 px above and below the text. One short line gives 15 + 34 + 13 + 36 +
    // 13 + 30 + 15 = 156, and the longest text 230. The real transcript is measured even while
    // masked, so revealing it does not resize the card.
    const double preview = previewHeight(m_transcript) + 18;
    return QSize(cardWidth, int(std::ceil(padding + headerHeight + 13 + preview + 13 + 30 + padding)));
}

QRectF CopyToastView::ringRect() const
{
    // Counted from the right: margin, 26 px close button, 10 px gap, ring. The ring spans 281 to
    // 309 and the close button starts at 319.
    return QRectF(cardWidth - padding - 26 - 10 - 28, padding, 28, 28);
}

void CopyToastView::buildUi()
{
    m_preview = new QTextEdit(this);
    m_preview->setObjectName(QStringLiteral("copyToastPreview"));
    m_preview->setReadOnly(true);
    m_preview->setTextInteractionFlags(
        isMasked() ? Qt::NoTextInteraction : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_preview->setFrameShape(QFrame::NoFrame);
    m_preview->setPlainText(shownTranscript());
    m_preview->setFont(previewFont());
    m_preview->viewport()->setAutoFillBackground(false);
    // Its menu and scroller are dressed as the light glass card they open on.
    m_preview->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: rgba(0, 0, 0, 224); }")
        + ThemeStyleSheets::menu({.fill = QColor(250, 249, 247),
            .text = QColor(20, 20, 20),
            .disabledText = QColor(20, 20, 20, 110),
            .highlight = QColor(0, 0, 0, 22),
            .border = QColor(0, 0, 0, 40)})
        + ThemeStyleSheets::scrollBars(QColor(0, 0, 0, 60)));
    // The document's default margin would narrow the lines, and the text would wrap earlier than
    // measuredHeight() reckons.
    m_preview->document()->setDocumentMargin(0);
    m_preview->setVerticalScrollBarPolicy(
        previewScrolls(m_transcript) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Comes to 62, the same sum with which paintEvent() places the box. The text sits 9 px below
    // that, half of the 18 px the box is taller.
    const int top = padding + headerHeight + 13;
    m_preview->setGeometry(padding + 14, top + 9, int(previewTextWidth), int(previewHeight(m_transcript)));

    if (m_cause == CopyToastCause::passwordField) {
        auto* reveal = new QToolButton(this);
        reveal->setObjectName(QStringLiteral("copyToastReveal"));
        reveal->setAutoRaise(true);
        reveal->setFocusPolicy(Qt::NoFocus);
        reveal->setCursor(Qt::PointingHandCursor);
        reveal->setFont(ThemeFonts::sans(11, QFont::DemiBold));
        reveal->setStyleSheet(QStringLiteral("QToolButton { color: rgba(0, 0, 0, 150); border: none; }"));
        reveal->setText(QStringLiteral("Show"));
        reveal->setAccessibleName(QStringLiteral("Show the transcript"));
        connect(reveal, &QAbstractButton::clicked, this, [this] { setRevealed(!m_revealed); });
        m_reveal = reveal;
        // Beside the dots, which take only the start of the box's first line.
        m_preview->setGeometry(padding + 14, top + 9, int(previewTextWidth) - 48, int(previewHeight(m_transcript)));
        // The button's right edge lies 10 px inside the box, at 15 + 330 - 10 = 335, whatever the
        // width of its label.
        const QSize hint = reveal->sizeHint();
        reveal->setGeometry(padding + 330 - 10 - hint.width(), top + 9 - 2, hint.width(), hint.height());
    }

    m_close = new CloseButton(this);
    m_close->setObjectName(QStringLiteral("copyToastClose"));
    m_close->move(cardWidth - padding - 26, padding + 1);
    // The callback is looked up at each click, since the owner assigns it after this constructor
    // has run.
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });

    m_copy = new CopyToastGlassButton(this);
    m_copy->setObjectName(QStringLiteral("copyToastCopy"));
    connect(m_copy, &QAbstractButton::clicked, this, &CopyToastView::copy);
    // Gives the copy button its first text, symbol and place; copy() calls it again for the copied
    // state.
    refresh();
}

void CopyToastView::refresh()
{
    // Text and symbol are set before the size is asked for, as the hint depends on the text and
    // "Copied" is narrower than "Copy transcript".
    m_copy->setText(copyButtonText());
    m_copy->setSymbol(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    const QSize hint = m_copy->sizeHint();
    // Taken from sizeHint() and not height(), because the first call comes from the constructor,
    // before the owner has given the view its size.
    const int footerTop = sizeHint().height() - padding - 30;
    // The 4 px offsets make up for the button's own shadow margin, so its visible right edge falls
    // on 345, in line with the close button.
    m_copy->setGeometry(cardWidth - padding - hint.width() + 4, footerTop - 4, hint.width(), hint.height());
    // Repaints the whole card, since title, subtitle, badge, ring and summary all depend on
    // m_copied.
    update();
}

void CopyToastView::copy()
{
    // A second click would write the clipboard again and restart the owner's delayed close.
    if (m_copied)
        return;
    // The callback must leave this view alive, because members are used after it returns.
    // CopyToast keeps to this by closing later through the queue.
    if (onCopy)
        onCopy();
    // Stops the countdown even when no callback is set, so a copied card does not expire under the
    // old timer.
    m_countdown.stop();
    m_copied = true;
    refresh();
}

void CopyToastView::paintEvent(QPaintEvent*)
{
    // Painted from back to front: card, header, box, footer. The child widgets draw on top of
    // this, and the text widget's transparent background lets the painted box show through.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(rounded(card, 22), QColor::fromRgbF(0.93f, 0.93f, 0.94f, 0.96f));
    painter.fillPath(rounded(card, 22), toastWhite(0.82));
    painter.strokePath(rounded(card.adjusted(0.5, 0.5, -0.5, -0.5), 21.5), QPen(toastWhite(0.92), 1));
    painter.strokePath(rounded(card, 22), QPen(black(0.07), 0.5));

    // Header: badge, titles, ring.
    const QRectF badge(padding, padding, 28, 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(black(0.05));
    // A slightly larger, faint disc 2 px lower serves as the badge's shadow.
    painter.drawEllipse(badge.translated(0, 2).adjusted(-1, -1, 1, 1));
    painter.setBrush(toastWhite(0.88));
    painter.drawEllipse(badge);
    painter.setPen(QPen(black(0.08), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(badge.adjusted(0.25, 0.25, -0.25, -0.25));
    Pictograms::paint(painter, PictogramFamily::overlay,
        m_copied ? QStringLiteral("checkmark") : QStringLiteral("exclamationmark"), badge, m_copied ? 10.5 : 11,
        black(0.78));

    const double textLeft = padding + 28 + 10;
    painter.setFont(toastTitleFont());
    painter.setPen(black(0.9));
    const QFontMetricsF titleMetrics(toastTitleFont());
    painter.drawText(QRectF(textLeft, padding, 200, titleMetrics.height()), Qt::AlignLeft | Qt::AlignTop, title());
    painter.setFont(toastSubtitleFont());
    painter.setPen(black(0.53));
    painter.drawText(
        QRectF(textLeft, padding + titleMetrics.height() + 3, 220, 16), Qt::AlignLeft | Qt::AlignTop, subtitle());

    // After a copy the countdown no longer runs, so the ring is left out.
    if (!m_copied) {
        // Half of the 2 px pen falls outside its path; the inset keeps it within ringRect(), the
        // only area that a tick repaints.
        const QRectF ring = ringRect().adjusted(1, 1, -1, -1);
        painter.setPen(QPen(black(0.08), 2, Qt::SolidLine, Qt::FlatCap));
        painter.drawEllipse(ring);
        const bool paused = m_countdown.paused();
        const double fraction = std::clamp(m_countdown.fraction(), 0.0, 1.0);
        painter.setPen(QPen(black(paused ? 0.34 : 0.72), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. The start of
        // 1440 is therefore twelve o'clock, and the negative span runs clockwise: a fraction of
        // 0.5 gives -2880, half the ring.
        painter.drawArc(ring, 90 * 16, -int(std::lround(fraction * 360 * 16)));
        QFont digits = ThemeFonts::mono(9.5, QFont::DemiBold);
        painter.setFont(digits);
        painter.setPen(black(paused ? 0.42 : 0.76));
        painter.drawText(ringRect(), Qt::AlignCenter, QString::number(m_countdown.secondsLeft()));
    }

    // The transcript's box.
    const double previewTop = padding + headerHeight + 13;
    const QRectF box(padding, previewTop, 330, previewHeight(m_transcript) + 18);
    painter.fillPath(rounded(box.translated(0, 1), 11), black(0.025));
    painter.fillPath(rounded(box, 11), toastWhite(0.62));
    painter.strokePath(rounded(box.adjusted(0.25, 0.25, -0.25, -0.25), 11), QPen(black(0.06), 0.5));

    // Footer summary.
    painter.setFont(ThemeFonts::sans(10.5));
    painter.setPen(black(0.48));
    // Shares the 30 px footer row with the copy button and is centred on it, provided the view has
    // the height sizeHint() asks for.
    painter.drawText(QRectF(padding, height() - padding - 30, 200, 30), Qt::AlignLeft | Qt::AlignVCenter, summary());
}
