#include "UI/Pages/ClearConfirmation.h"

#include <QMessageBox>
#include <QPushButton>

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
