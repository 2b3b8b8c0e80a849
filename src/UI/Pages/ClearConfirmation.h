#pragma once

#include <QString>

#include <functional>

class MirvaneButton;
class QMessageBox;
class QWidget;

// The window-modal warning a page shows before it removes everything for good: a destructive
// button named `confirmLabel` runs `onConfirm`, Cancel does nothing. The box is open when
// returned and deletes itself when closed.
struct ClearConfirmation
{
    QString objectName;
    QString title;
    QString text;
    QString confirmLabel;

    QMessageBox* open(QWidget* parent, std::function<void()> onConfirm) const;

    // The destructive button of a page's header that asks first: the trash and `label`.
    static MirvaneButton* makeButton(const QString& label, QWidget* parent);
};
