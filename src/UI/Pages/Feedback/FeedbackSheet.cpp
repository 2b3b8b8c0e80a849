/*
 * Collects a kind, a message and an optional address, sends them in a task and then swaps the form
 * for a thank-you panel. Both panels are built once, and refresh derives what they show from
 * m_kind, m_sending, m_sent, m_errorText and the two text fields. Code that changes one of those
 * members therefore has to call refresh afterwards; edits to the fields trigger it through their
 * signals. A send runs from send through the service and the main queue to finishSend, which
 * records either the error or the success.
 */
#include "UI/Pages/Feedback/FeedbackSheet.h"

#include "Backend/BackendContext.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/Text.h"
#include "UI/AppModel.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/PagePanel.h"
#include "UI/Pages/PlainField.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The error line's red, the same in both appearances.
constexpr ThemeColor dangerTint {{1.0, 0.43, 0.36}, {1.0, 0.43, 0.36}, 1};

// One "what is it about" choice: a capsule, orange while chosen.
class KindChip final : public QAbstractButton
{
public:
    // Checkable, but with no exclusive group: a chip knows nothing of its neighbours, and refresh
    // is what keeps exactly the current kind checked.
    KindChip(const QString& label, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        // Measured in the heavier font of the chosen state, so a chip keeps its width when it is
        // picked. A label 80 pixels wide asks for 100, ten on each side.
        const QFontMetrics metrics(ThemeFonts::sans(11, QFont::DemiBold));
        return QSize(metrics.horizontalAdvance(text()) + 20, metrics.height() + 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.5);
        // Half a pixel inward on each side, so the one-pixel border, which is centred on its path,
        // falls fully inside the widget. Half the height as radius makes the ends round.
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = capsule.height() / 2;
        if (isChecked()) {
            QPainterPath fill;
            fill.addRoundedRect(capsule, radius, radius);
            painter.fillPath(fill, Theme::color(Theme::orangeWash, this));
        }
        QPainterPath border;
        border.addRoundedRect(capsule, radius, radius);
        painter.strokePath(border, QPen(Theme::color(isChecked() ? Theme::orange.at(0.45) : Theme::hairline, this), 1));
        painter.setFont(ThemeFonts::sans(11, isChecked() ? QFont::DemiBold : QFont::Normal));
        painter.setPen(Theme::color(isChecked() ? Theme::orangeInk : Theme::inkSoft, this));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

void stylePlain(QPushButton* button)
{
    button->setFlat(true);
    button->setFont(ThemeFonts::sans(12));
    // A style sheet holds a fixed colour, so the theme colour is resolved at the time of the call.
    // HexArgb keeps its alpha.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; padding: 5px 8px; }")
                              .arg(Theme::color(Theme::muted, button).name(QColor::HexArgb)));
}

} // namespace

// The model, task scope and queue are kept by reference and must outlive the sheet. buildUi has to
// come before refresh, which uses the widgets it creates.
FeedbackSheet::FeedbackSheet(AppModel& model, TaskScope& tasks, MainQueue& mainQueue, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_tasks(tasks)
    , m_mainQueue(mainQueue)
{
    setObjectName(QStringLiteral("feedbackSheet"));
    setWindowTitle(tr("Send feedback"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    buildUi();
    refresh();
}

QString FeedbackSheet::chipLabel(FeedbackService::Kind kind)
{
    // No default case, so a compiler that checks enum switches can point out a newly added kind.
    // The last kind breaks out to the return below, which also ends the function for a value
    // outside the enum.
    switch (kind) {
    case FeedbackService::Kind::bug:
        return QStringLiteral("Something's broken");
    case FeedbackService::Kind::idea:
        return QStringLiteral("Feature idea");
    case FeedbackService::Kind::help:
        return QStringLiteral("I need help");
    case FeedbackService::Kind::other:
        break;
    }
    return QStringLiteral("Something else");
}

QString FeedbackSheet::prompt(FeedbackService::Kind kind)
{
    switch (kind) {
    case FeedbackService::Kind::bug:
        return QStringLiteral("What happened, and what did you expect instead?");
    case FeedbackService::Kind::idea:
        return QStringLiteral("What would you like Mirvane to do?");
    case FeedbackService::Kind::help:
        return QStringLiteral("How can we help?");
    case FeedbackService::Kind::other:
        break;
    }
    return QStringLiteral("Tell us anything.");
}

QString FeedbackSheet::versionString()
{
    const QString version = BackendContext::appVersion();
    // A release reads as "v1.2.0" for "1.2.0"; "dev" stays without the prefix.
    return version == QLatin1String("dev") ? version : QStringLiteral("v") + version;
}

void FeedbackSheet::buildUi()
{
    auto* sheet = new QVBoxLayout(this);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(0);
    // Ties the dialog to its layout's size hint, so it grows and shrinks by itself when the error
    // line appears or the confirmation replaces the form.
    sheet->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 20, 16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_title = new PageLabel({}, ThemeFonts::sans(15, QFont::DemiBold), Theme::ink, false, this);
    m_title->setObjectName(QStringLiteral("feedbackTitle"));
    m_subtitle = new PageLabel({}, ThemeFonts::sans(11.5), Theme::muted, false, this);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    auto* close = new MirvaneButton(MirvaneButtonVariant::icon, MirvaneButtonSize::compact, this);
    close->setObjectName(QStringLiteral("feedbackClose"));
    Pictograms::setPageIcon(*close, QStringLiteral("xmark"), 11);
    close->setToolTip(tr("Close"));
    close->setAccessibleName(tr("Close"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    sheet->addLayout(header);

    auto* divider = new PagePanel(Theme::hairline, FixedColor::clear, 0, this);
    divider->setFixedHeight(1);
    sheet->addWidget(divider);

    auto* content = new QWidget(this);
    // With the size taken from the layout, this fixed width is what holds the sheet at sheetWidth
    // whatever the labels say.
    content->setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    // Both panels share one column, and refresh shows one and hides the other. They must both
    // exist before the first refresh.
    m_form = buildForm();
    m_confirmation = buildConfirmation();
    column->addWidget(m_form);
    column->addWidget(m_confirmation);
    sheet->addWidget(content);

    // Ctrl+Return sends from anywhere in the form, the editor included.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // canSend doesn't look at m_sent, and the sent message stays in the hidden editor.
            // Without this check the shortcut would send it a second time from the confirmation.
            if (!m_sent)
                send();
        });
    }
}

QWidget* FeedbackSheet::buildForm()
{
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    // The chips are appended in the order of allKinds, and refresh relies on that to match a chip
    // to its kind by index.
    for (FeedbackService::Kind kind : FeedbackService::allKinds) {
        auto* chip = new KindChip(chipLabel(kind), form);
        chip->setObjectName(QStringLiteral("chip-") + toString(kind));
        // Uses clicked rather than toggled: refresh calls setChecked, which would emit toggled and
        // lead back into setKind.
        connect(chip, &QAbstractButton::clicked, this, [this, kind] { setKind(kind); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    auto* messageBlock = new QVBoxLayout;
    messageBlock->setSpacing(6);
    m_prompt = new PageLabel({}, ThemeFonts::sans(12, QFont::Medium), Theme::ink, false, form);
    m_prompt->setObjectName(QStringLiteral("feedbackPrompt"));
    messageBlock->addWidget(m_prompt);
    auto* editorBox = new PagePanel(Theme::paperLight.at(0.9), Theme::line, 9, form);
    editorBox->setObjectName(QStringLiteral("messageBox"));
    editorBox->setFixedHeight(120);
    auto* editorLayout = new QVBoxLayout(editorBox);
    editorLayout->setContentsMargins(8, 8, 8, 8);
    m_message = new QPlainTextEdit(editorBox);
    m_message->setObjectName(QStringLiteral("feedbackMessage"));
    // The editor gives up its own frame and background, so the rounded panel around it is what
    // looks like the field.
    m_message->setFrameShape(QFrame::NoFrame);
    m_message->setFont(ThemeFonts::sans(12.5));
    m_message->setAccessibleName(tr("Your feedback"));
    m_message->setStyleSheet(QStringLiteral("background: transparent;"));
    m_message->installEventFilter(this);
    editorLayout->addWidget(m_message);
    messageBlock->addWidget(editorBox);
    column->addLayout(messageBlock);
    // Typing has to reach refresh because an empty or blank message disables Send.
    connect(m_message, &QPlainTextEdit::textChanged, this, &FeedbackSheet::refresh);

    auto* emailBlock = new QVBoxLayout;
    emailBlock->setSpacing(6);
    m_emailLabel = new PageLabel({}, ThemeFonts::sans(12, QFont::Medium), Theme::ink, false, form);
    m_emailLabel->setObjectName(QStringLiteral("emailLabel"));
    emailBlock->addWidget(m_emailLabel);
    auto* emailBox = new PagePanel(Theme::paperLight.at(0.9), Theme::line, 9, form);
    auto* emailLayout = new QHBoxLayout(emailBox);
    emailLayout->setContentsMargins(9, 7, 9, 7);
    m_email = new PlainField(QStringLiteral("you@example.com"), ThemeFonts::sans(12.5), emailBox);
    m_email->setObjectName(QStringLiteral("feedbackEmail"));
    emailLayout->addWidget(m_email);
    emailBlock->addWidget(emailBox);
    m_emailHint = new PageLabel({}, ThemeFonts::sans(10.5), Theme::muted, false, form);
    m_emailHint->setObjectName(QStringLiteral("emailHint"));
    emailBlock->addWidget(m_emailHint);
    column->addLayout(emailBlock);
    // The hint below the field and the line in the confirmation both depend on whether an address
    // is entered.
    connect(m_email, &QLineEdit::textChanged, this, &FeedbackSheet::refresh);

    auto* note = new PagePanel(Theme::paperLight.at(0.6), FixedColor::clear, 8, form);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(9, 9, 9, 9);
    noteRow->setSpacing(7);
    auto* info = new PictogramView(PictogramFamily::pages, QStringLiteral("info.circle"), 10.5, Theme::muted, note);
    noteRow->addWidget(info, 0, Qt::AlignTop);
    // Set once, since the version in it doesn't change while the sheet is open; refresh leaves
    // this label alone.
    auto* noteText = new PageLabel(diagnosticsNote(), ThemeFonts::sans(10.5), Theme::muted, true, note);
    noteText->setObjectName(QStringLiteral("diagnosticsNote"));
    noteRow->addWidget(noteText, 1);
    note->setAccessibleName(noteText->text());
    column->addWidget(note);

    m_error = new PageLabel({}, ThemeFonts::sans(11.5), dangerTint, true, form);
    m_error->setObjectName(QStringLiteral("feedbackError"));
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), form);
    m_cancel->setObjectName(QStringLiteral("feedbackCancel"));
    // In a dialog a push button is auto-default unless told otherwise, so Return in the email
    // field could press Cancel and close the sheet.
    m_cancel->setAutoDefault(false);
    stylePlain(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The shared prominent button: its label reads in both appearances (white on orange does
    // not in dark), and disabled it fades instead of standing out.
    m_send = new MirvaneButton(tr("Send"), MirvaneButtonVariant::primary, MirvaneButtonSize::compact, form);
    m_send->setObjectName(QStringLiteral("feedbackSend"));
    m_send->setToolTip(tr("Send feedback (Ctrl+Return)"));
    connect(m_send, &QAbstractButton::clicked, this, &FeedbackSheet::send);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_send);
    column->addLayout(buttons);
    return form;
}

QWidget* FeedbackSheet::buildConfirmation()
{
    auto* confirmation = new QWidget(this);
    confirmation->setObjectName(QStringLiteral("feedbackConfirmation"));
    auto* column = new QVBoxLayout(confirmation);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* top = new QHBoxLayout;
    top->setSpacing(11);
    auto* check = new PictogramView(
        PictogramFamily::pages, QStringLiteral("checkmark.circle.fill"), 18, Theme::muted, confirmation);
    check->setColor(Theme::orange);
    top->addWidget(check, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        new PageLabel(tr("That's with us."), ThemeFonts::sans(13, QFont::DemiBold), Theme::ink, false, confirmation));
    // Left empty here; refresh writes the text, which depends on the address.
    m_confirmationLine = new PageLabel({}, ThemeFonts::sans(11.5), Theme::muted, true, confirmation);
    m_confirmationLine->setObjectName(QStringLiteral("confirmationLine"));
    texts->addWidget(m_confirmationLine);
    top->addLayout(texts, 1);
    column->addLayout(top);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* another = new QPushButton(tr("Send another"), confirmation);
    another->setObjectName(QStringLiteral("sendAnother"));
    // Keeps Return from starting a new message while it is meant for Done.
    another->setAutoDefault(false);
    stylePlain(another);
    connect(another, &QPushButton::clicked, this, &FeedbackSheet::sendAnother);
    m_done = new MirvaneButton(tr("Done"), MirvaneButtonVariant::primary, MirvaneButtonSize::compact, confirmation);
    m_done->setObjectName(QStringLiteral("feedbackDone"));
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    // Return is Done's once the feedback is sent.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, confirmation);
        // Works only while the focus is inside the confirmation, so Return in the message editor
        // still makes a new line. It is also why refresh moves the focus to Done after sending.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_sent)
                accept();
        });
    }
    buttons->addWidget(another);
    buttons->addWidget(m_done);
    column->addLayout(buttons);
    return confirmation;
}

// Has no early return for an unchanged kind: clicking the chosen chip unchecks it before this
// runs, and refresh has to check it again.
void FeedbackSheet::setKind(FeedbackService::Kind kind)
{
    m_kind = kind;
    refresh();
}

QString FeedbackSheet::message() const
{
    return m_message->toPlainText();
}

// Needs no refresh of its own, because the editor's textChanged signal brings it about. The same
// goes for setEmail when the address differs.
void FeedbackSheet::setMessage(const QString& message)
{
    m_message->setPlainText(message);
}

QString FeedbackSheet::email() const
{
    return m_email->text();
}

void FeedbackSheet::setEmail(const QString& email)
{
    m_email->setText(email);
}

// A message of nothing but spaces or line breaks doesn't count, and a running send blocks a second
// one. The address plays no part, as it is optional.
bool FeedbackSheet::canSend() const
{
    return !Text::trimmedWhitespaceAndNewlines(message()).isEmpty() && !m_sending;
}

QString FeedbackSheet::title() const
{
    return m_sent ? QStringLiteral("Thanks") : QStringLiteral("Send feedback");
}

QString FeedbackSheet::subtitle() const
{
    return m_sent ? QStringLiteral("We read every one.") : QStringLiteral("Bugs, ideas, or a hand with something.");
}

QString FeedbackSheet::prompt() const
{
    return prompt(m_kind);
}

QString FeedbackSheet::emailLabel() const
{
    // Follows the signed-in state and not the field, so the label stays "Reply to" even after a
    // signed-in user clears the address.
    return m_model.signedInEmail() ? QStringLiteral("Reply to") : QStringLiteral("Email (optional)");
}

QString FeedbackSheet::emailHint() const
{
    return Text::trimmedSpacesAndTabs(email()).isEmpty()
        ? QStringLiteral("Leave it blank if you like — we just won't be able to reply.")
        : QStringLiteral("Only used to reply to this.");
}

QString FeedbackSheet::diagnosticsNote() const
{
    // Names every field the request carries besides the message and the address.
    return QStringLiteral("Sends your app version (%1), Linux version, current mode, install location, whether the "
                          "second ear is on, an anonymous install ID and, when you're signed in, your account, so we "
                          "can reproduce it. Never your recordings or transcripts.")
        .arg(versionString());
}

QString FeedbackSheet::confirmationLine() const
{
    // Reads the live field. That still holds the address used for sending, because the field is
    // disabled during the send and hidden after it.
    const QString address = Text::trimmedSpacesAndTabs(email());
    if (!address.isEmpty())
        return QStringLiteral("If it needs a reply, we'll email %1.").arg(address);
    return QStringLiteral("We read every one. You didn't leave an email, so we won't be able to reply to this one.");
}

void FeedbackSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Fills in the account's address only while the field is empty, so showing the sheet again
    // doesn't overwrite a typed one. Setting the text also runs refresh, which updates the hint.
    if (m_email->text().isEmpty() && m_model.signedInEmail())
        m_email->setText(*m_model.signedInEmail());
    m_message->setFocus();
}

// Can be called at any time and as often as needed. It must not write to the message or email
// field: their change signals are connected to it, so it would call itself.
void FeedbackSheet::refresh()
{
    m_title->setText(title());
    m_subtitle->setText(subtitle());
    m_form->setVisible(!m_sent);
    m_confirmation->setVisible(m_sent);
    for (int i = 0; i < m_chips.size(); ++i) {
        // This also undoes the toggle a clicked chip has made on its own, and unchecks the chip
        // chosen before.
        m_chips.at(i)->setChecked(FeedbackService::allKinds.at(std::size_t(i)) == m_kind);
        m_chips.at(i)->setEnabled(!m_sending);
    }
    m_prompt->setText(prompt());
    m_message->setEnabled(!m_sending);
    m_emailLabel->setText(emailLabel());
    m_email->setEnabled(!m_sending);
    m_emailHint->setText(emailHint());
    // Without an error the label is hidden and takes no room in the form.
    m_error->setVisible(m_errorText.has_value());
    m_error->setText(m_errorText.value_or(QString()));
    m_cancel->setEnabled(!m_sending);
    m_send->setText(m_sending ? tr("Sending…") : tr("Send"));
    m_send->setEnabled(canSend());
    m_confirmationLine->setText(confirmationLine());
    // The form that held the focus is hidden by now, and Return reaches Done only with the focus
    // inside the confirmation. A Done button that already has the focus is left alone.
    if (m_sent && !m_done->hasFocus())
        m_done->setFocus();
}

// Also reached by the shortcut, which a disabled Send button doesn't stop, hence the check at the
// start.
void FeedbackSheet::send()
{
    if (!canSend())
        return;
    // Set before refresh, so the fields and Send are already disabled when the task starts. The
    // error of an earlier attempt goes at the same time.
    m_sending = true;
    m_errorText.reset();
    refresh();
    FeedbackService& service = m_model.feedback();
    // Everything the task needs is copied out of the widgets first, since widgets may only be
    // touched on the main thread. The service and the queue are captured by reference and must
    // outlive the task.
    const FeedbackService::Kind kind = m_kind;
    const QString text = message();
    const QString address = email();
    MainQueue& mainQueue = m_mainQueue;
    // The sheet may be closed before the answer: the result then falls on nothing.
    QPointer<FeedbackSheet> sheet(this);
    Task<void>::start(m_tasks, [&service, &mainQueue, sheet, kind, text, address] {
        // Stays empty on success; finishSend tells the two outcomes apart by this alone.
        std::optional<QString> error;
        try {
            service.send(kind, text, address);
        } catch (const std::exception& failure) {
            // Turned into text here because the exception object ends with this handler, before
            // the posted function runs.
            error = describeError(failure);
        }
        // Goes back through the main queue because finishSend changes widgets. The sheet pointer
        // is tested there, at the moment of use, as the sheet can go away while the call is
        // waiting.
        mainQueue.post([sheet, error] {
            if (sheet)
                sheet->finishSend(error);
        });
    });
}

// Records the outcome of one send. After a failure m_sent stays false, so the form remains with
// its message and address and the user can try again. After a success no error is left over, as
// send cleared it.
void FeedbackSheet::finishSend(std::optional<QString> error)
{
    if (error)
        m_errorText = std::move(error);
    else
        m_sent = true;
    // Cleared on both paths and before refresh; otherwise the form would stay disabled after a
    // failure.
    m_sending = false;
    refresh();
}

// Starts a fresh report but keeps the address, so it needn't be typed again. Clearing the editor
// may already run refresh while m_sent is still true; the call at the end settles the final state.
void FeedbackSheet::sendAnother()
{
    m_message->clear();
    m_kind = FeedbackService::Kind::bug;
    m_sent = false;
    m_errorText.reset();
    refresh();
    // Has to follow refresh, which makes the form and its editor visible again.
    m_message->setFocus();
}

void FeedbackSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(Theme::surface, this));
    // Without a window frame, its edge against the dimmed page.
    painter.setPen(Theme::color(Theme::line, this));
    // drawRect with a one-pixel pen covers one pixel more than the given width and height. Taking
    // one off each keeps the right and bottom edges inside: a 400 pixel wide sheet gets lines at 0
    // and 399.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
