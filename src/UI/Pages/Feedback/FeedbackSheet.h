#pragma once

#include "Feedback/FeedbackService.h"

#include <QDialog>

#include <optional>

class AppModel;
class MainQueue;
class MirvaneButton;
class PageLabel;
class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TaskScope;

// The "Send feedback" sheet: what it is about, the message, an optional reply address, and a
// note of everything that is sent along. The send runs in the background; the sheet may close
// first, and then its answer is dropped.
class FeedbackSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 480;

    FeedbackSheet(AppModel& model, TaskScope& tasks, MainQueue& mainQueue, QWidget* parent = nullptr);

    FeedbackService::Kind kind() const { return m_kind; }
    void setKind(FeedbackService::Kind kind);
    QString message() const;
    void setMessage(const QString& message);
    QString email() const;
    void setEmail(const QString& email);

    bool canSend() const;
    bool isSending() const { return m_sending; }
    bool isSent() const { return m_sent; }
    const std::optional<QString>& errorText() const { return m_errorText; }

    QString title() const;
    QString subtitle() const;
    QString prompt() const;
    QString emailLabel() const;
    QString emailHint() const;
    QString diagnosticsNote() const;
    QString confirmationLine() const;

    void send();
    void sendAnother();

    static QString chipLabel(FeedbackService::Kind kind);
    static QString prompt(FeedbackService::Kind kind);
    // "v" and the build's version, or "dev".
    static QString versionString();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildUi();
    QWidget* buildForm();
    QWidget* buildConfirmation();
    void refresh();
    void finishSend(std::optional<QString> error);

    AppModel& m_model;
    TaskScope& m_tasks;
    MainQueue& m_mainQueue;
    FeedbackService::Kind m_kind = FeedbackService::Kind::bug;
    bool m_sending = false;
    bool m_sent = false;
    std::optional<QString> m_errorText;

    PageLabel* m_title = nullptr;
    PageLabel* m_subtitle = nullptr;
    QWidget* m_form = nullptr;
    QWidget* m_confirmation = nullptr;
    QList<QAbstractButton*> m_chips;
    PageLabel* m_prompt = nullptr;
    QPlainTextEdit* m_message = nullptr;
    PageLabel* m_emailLabel = nullptr;
    QLineEdit* m_email = nullptr;
    PageLabel* m_emailHint = nullptr;
    PageLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    MirvaneButton* m_send = nullptr;
    PageLabel* m_confirmationLine = nullptr;
    MirvaneButton* m_done = nullptr;
};
