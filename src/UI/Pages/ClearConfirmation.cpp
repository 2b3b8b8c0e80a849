#include "UI/Pages/ClearConfirmation.h"

#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/Pictograms.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

namespace {

// On the header photo a bare muted label reads as switched off; on a plate of the page's cream,
// like the header's other controls, it keeps its contrast and reads as a button.
class HeaderClearButton final : public MirvaneButton
{
public:
    HeaderClearButton(const QString& label, QWidget* parent)
        : MirvaneButton(label, MirvaneButtonVariant::destructive, MirvaneButtonSize::compact, parent)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Theme::color(Theme::edgeSoft, this), 1));
            painter.setBrush(Theme::color(Theme::cream.at(0.86), this));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        }
        MirvaneButton::paintEvent(event);
    }
};

} // namespace

QMessageBox* ClearConfirmation::open(QWidget* parent, std::function<void()> onConfirm) const
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    box->setObjectName(objectName);
    QPushButton* clear = box->addButton(confirmLabel, QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(
        box, &QMessageBox::buttonClicked, box, [clear, onConfirm = std::move(onConfirm)](QAbstractButton* button) {
            if (button == clear)
                onConfirm();
        });
    box->open();
    return box;
}

MirvaneButton* ClearConfirmation::makeButton(const QString& label, QWidget* parent)
{
    auto* button = new HeaderClearButton(label, parent);
    Pictograms::setPageIcon(*button, QStringLiteral("trash"), 12);
    button->setFont(ThemeFonts::sans(11.5, QFont::DemiBold));
    // The destructive style has no padding of its own: 10 by 5 around the label.
    button->setFixedSize(button->sizeHint() + QSize(20, 10));
    return button;
}
