/*
 * Draws a tab's sample text inside a small mock-up of the place it would be typed. The surface
 * builds its preview once, from the source and style, and the kind then decides only which frame
 * goes around the label that shows it. The label turns the marked characters into tinted rich text
 * and redoes that when the theme's appearance changes, while the bubble and the bar look up their
 * colours on each paint. The two static functions map a tab to its frame and its sample, so a
 * caller can combine them with a style.
 */
#include "UI/Pages/Styles/StylePreviewSurface.h"

#include "UI/Kit/RoundedPanel.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The preview's text with its marked characters tinted; rebuilt when the appearance changes.
class PreviewLabel : public QLabel
{
public:
    PreviewLabel(const StylePreview& preview, const QFont& font)
        : m_preview(preview)
    {
        setFont(font);
        setWordWrap(true);
        setTextFormat(Qt::RichText);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Filling the text now gives layouts a real size hint before the first paint.
        refresh();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Checking at paint time picks up an appearance change without a signal. Setting the text
        // here can request another paint, but that pass finds the appearance unchanged and returns
        // early, so it doesn't loop.
        refresh();
        QLabel::paintEvent(event);
    }

private:
    void refresh()
    {
        const ThemeAppearance appearance = Theme::appearanceOf(this);
        // The appearance field starts as light, so without the built flag a first run in light
        // mode would return here and leave the label empty.
        if (m_built && appearance == m_appearance)
            return;
        m_built = true;
        m_appearance = appearance;
        const QString ink = Theme::color(Theme::ink, this).name(QColor::HexArgb);
        const QString bright = Theme::color(Theme::forestBright, this).name(QColor::HexRgb);
        const QColor wash = Theme::color(Theme::forest.at(0.12), this);
        // The wash is written with its alpha as a fraction to two decimals, so a colour with alpha
        // 0.12 ends in ",0.12)".
        const QString washCss = QStringLiteral("rgba(%1,%2,%3,%4)")
                                    .arg(wash.red())
                                    .arg(wash.green())
                                    .arg(wash.blue())
                                    .arg(wash.alphaF(), 0, 'f', 2);
        QString html = QStringLiteral("<span style=\"color:%1\">").arg(ink);
        for (qsizetype i = 0; i < m_preview.characters.size(); ++i) {
            // Escaping happens one character at a time because the marks are indexed by unescaped
            // characters. An ampersand becomes five characters of markup but still uses one index.
            const QString character = m_preview.characters.at(i).toHtmlEscaped();
            // A missing mark reads as false, so a short list leaves the remaining characters
            // untinted. The three-string arg call substitutes in a single pass, so a percent sign
            // in the sample isn't taken for a placeholder.
            if (m_preview.marked.value(i))
                html += QStringLiteral("<span style=\"color:%1;background-color:%2\">%3</span>")
                            .arg(bright, washCss, character);
            else
                html += character;
        }
        html += QStringLiteral("</span>");
        setText(html);
    }

    StylePreview m_preview;
    bool m_built = false;
    ThemeAppearance m_appearance = ThemeAppearance::light;
};

// A chat bubble: rounded everywhere but its bottom-trailing corner.
class BubbleShape : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        // The path runs clockwise, using each corner of the rectangle as the control point of its
        // curve. In a 100 by 40 bubble the right edge stops at y 36 and the small curve meets the
        // bottom at x 96; the other corners use 12.
        const double big = 12;
        const double small = 4;
        QPainterPath path;
        path.moveTo(r.left() + big, r.top());
        path.lineTo(r.right() - big, r.top());
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + big));
        path.lineTo(r.right(), r.bottom() - small);
        path.quadTo(r.bottomRight(), QPointF(r.right() - small, r.bottom()));
        path.lineTo(r.left() + big, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - big));
        path.lineTo(r.left(), r.top() + big);
        path.quadTo(r.topLeft(), QPointF(r.left() + big, r.top()));
        painter.fillPath(path, Theme::color(Theme::forest.at(0.07), this));
    }
};

// The note's bar along its leading edge.
class NoteBar : public QWidget
{
public:
    // Only the width is fixed, so the row can stretch the bar to the full height of a wrapped
    // note.
    NoteBar() { setFixedWidth(2); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::color(Theme::forest.at(0.5), this));
    }
};

} // namespace

// The labels take their text from m_preview, which is built before the body runs. Nothing rebuilds
// it later, so another style or kind needs a new surface.
StylePreviewSurface::StylePreviewSurface(
    Kind kind, const QString& source, const FormattingStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_preview(StylePreviewText::build(source, style))
{
    setObjectName(QStringLiteral("previewSurface"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const QFont serif = ThemeFonts::serif(13);

    // Rows, panels and labels are created without a parent. Joining the outer layout's tree makes
    // this widget the owner, so a branch that leaves something out of that tree would leak it.
    switch (kind) {
    case Kind::bubble: {
        auto* row = new QHBoxLayout;
        // The stretches of 1 and 4 push the bubble to the right and give it about four fifths of
        // the row: roughly 160 of 200 pixels.
        row->addStretch(1);
        auto* bubble = new BubbleShape;
        auto* inner = new QVBoxLayout(bubble);
        inner->setContentsMargins(12, 10, 12, 10);
        inner->addWidget(new PreviewLabel(m_preview, serif));
        row->addWidget(bubble, 4);
        outer->addLayout(row);
        break;
    }
    case Kind::message: {
        auto* header = new QHBoxLayout;
        header->setSpacing(7);
        auto* avatar = new RoundedPanel(5, Theme::forestFill, FixedColor::clear);
        avatar->setFixedSize(20, 20);
        auto* avatarLayout = new QHBoxLayout(avatar);
        avatarLayout->setContentsMargins(0, 0, 0, 0);
        auto* letter = new ThemeLabel(QStringLiteral("S"), ThemeFonts::sans(9.5, QFont::DemiBold), Theme::onForestFill);
        letter->setAlignment(Qt::AlignCenter);
        avatarLayout->addWidget(letter);
        header->addWidget(avatar);
        header->addWidget(new ThemeLabel(QStringLiteral("You"), ThemeFonts::sans(11, QFont::DemiBold), Theme::inkSoft));
        header->addWidget(new ThemeLabel(QStringLiteral("10:42"), ThemeFonts::sans(10), Theme::muted));
        // The trailing stretch takes the spare width, keeping the avatar, name and time together
        // at the left.
        header->addStretch(1);
        outer->setSpacing(6);
        outer->addLayout(header);
        outer->addWidget(new PreviewLabel(m_preview, serif));
        break;
    }
    case Kind::terminal: {
        auto* panel = new RoundedPanel(8, Theme::forest.at(0.06), FixedColor::clear);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(11, 10, 11, 10);
        row->setSpacing(6);
        auto* prompt = new ThemeLabel(QStringLiteral("$"), ThemeFonts::mono(11.5), Theme::forest);
        // Top alignment keeps the prompt beside the first line when the command wraps.
        row->addWidget(prompt, 0, Qt::AlignTop);
        row->addWidget(new PreviewLabel(m_preview, ThemeFonts::mono(11.5)), 1);
        outer->addWidget(panel);
        break;
    }
    case Kind::note: {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(new NoteBar);
        auto* label = new PreviewLabel(m_preview, serif);
        // The row has no spacing, so the gap between bar and text comes from the label's own left
        // margin.
        label->setContentsMargins(11, 0, 0, 0);
        row->addWidget(label, 1);
        outer->addLayout(row);
        break;
    }
    case Kind::field: {
        auto* panel = new RoundedPanel(7, Theme::paperLight, Theme::line);
        auto* inner = new QVBoxLayout(panel);
        inner->setContentsMargins(11, 9, 11, 9);
        inner->addWidget(new PreviewLabel(m_preview, serif));
        outer->addWidget(panel);
        break;
    }
    }
}

// A tab without its own case gets the plain field. A new tab should be considered both here and in
// sampleFor, since the two are chosen separately.
StylePreviewSurface::Kind StylePreviewSurface::kindFor(StyleTab tab)
{
    switch (tab) {
    case StyleTab::messages:
        return Kind::bubble;
    case StyleTab::work:
        return Kind::message;
    case StyleTab::code:
        return Kind::terminal;
    case StyleTab::notes:
        return Kind::note;
    case StyleTab::other:
    case StyleTab::everywhere:
        break;
    }
    return Kind::field;
}

// Each sample ends in a full stop, giving highlight a closing mark to show when the style keeps
// it. All but the code sample have two sentences, so sentence case has two capitals to mark.
QString StylePreviewSurface::sampleFor(StyleTab tab)
{
    switch (tab) {
    case StyleTab::messages:
        return QStringLiteral("Hey, are you free for lunch tomorrow? Let's do 12 if that works for you.");
    case StyleTab::work:
        return QStringLiteral("Pushed the fix to staging. It should be ready for you before standup.");
    case StyleTab::code:
        return QStringLiteral("npm run build and then check the output.");
    case StyleTab::notes:
        return QStringLiteral("Buy oat milk. Book the dentist for Tuesday.");
    case StyleTab::other:
        return QStringLiteral("Sending this over now. Let me know what you think.");
    case StyleTab::everywhere:
        break;
    }
    return QStringLiteral("Thanks for sending that over. I'll take a look this afternoon.");
}
