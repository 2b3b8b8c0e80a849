/*
 * Turns the model's download status into one notice card with a title, a detail line and,
 * depending on the phase, a button. Each modelDownloadChanged signal runs refresh(), which hides
 * the widget when there is no status or the phase is idle. Within one phase it rewrites the two
 * texts in place; on a new phase it refills the whole card. The buttons call the model's
 * callbacks, and the result comes back through the same signal.
 */
#include "UI/Pages/Home/HomeModelDownloadNotice.h"

#include "UI/AppModel.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Models/ModelDownloadText.h"
#include "UI/Pages/Home/HomeNoticeCard.h"

#include <QVBoxLayout>

HomeModelDownloadNotice::HomeModelDownloadNotice(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("homeModelDownloadNotice"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_card = new HomeNoticeCard(this);
    layout->addWidget(m_card);
    connect(&model, &AppModel::modelDownloadChanged, this, &HomeModelDownloadNotice::refresh);
    refresh();
}

void HomeModelDownloadNotice::refresh()
{
    const std::optional<ModelDownloads::Status>& status = m_model.modelDownload();
    // The status is read further down without another check, so the early return below has to
    // cover both the empty optional and the idle phase.
    const bool shown = status && status->phase != ModelDownloads::Phase::idle;
    setVisible(shown);
    if (!shown)
        return;
    using Phase = ModelDownloads::Phase;
    const QString name = ModelDownloadText::title(status->model);
    const QString detail = ModelDownloadText::detail(*status);
    QString title;
    QString symbol = QStringLiteral("arrow.down.circle");
    switch (status->phase) {
    case Phase::downloading:
        title = QStringLiteral("Downloading %1 · the model here hears your dictations meanwhile").arg(name);
        break;
    case Phase::finished:
        title = QStringLiteral("%1 is ready").arg(name);
        symbol = QStringLiteral("checkmark.circle");
        break;
    case Phase::cancelled:
        title = QStringLiteral("The download of %1 was cancelled").arg(name);
        break;
    case Phase::failed:
        title = QStringLiteral("%1 could not be downloaded").arg(name);
        symbol = QStringLiteral("exclamationmark.triangle");
        break;
    case Phase::idle:
        break;
    }
    // Symbol and button depend on the phase alone, so progress within a phase needs new texts and
    // nothing else. A fresh button on every progress step would interrupt a press or lose the
    // keyboard focus. For example, going from 10% to 11% stays in this branch, while downloading
    // to failed goes past it.
    if (m_actionPhase == int(status->phase)) {
        m_card->titleLabel()->setText(title);
        m_card->messageLabel()->setText(detail);
        return;
    }
    m_actionPhase = int(status->phase);
    // Stays null for the finished phase, which makes setContent() drop the Cancel button left from
    // the download.
    QWidget* action = nullptr;
    if (status->phase == Phase::downloading) {
        auto* cancel
            = new MirvaneButton(QStringLiteral("Cancel"), MirvaneButtonVariant::secondary, MirvaneButtonSize::compact);
        cancel->setObjectName(QStringLiteral("cancelModelDownloadButton"));
        cancel->setAccessibleName(QStringLiteral("Cancel the model download"));
        connect(cancel, &QAbstractButton::clicked, this, [this] {
            // The callback is a std::function-style hook that may be unset, so it is tested before
            // the call.
            if (m_model.onCancelModelDownload)
                m_model.onCancelModelDownload();
        });
        action = cancel;
    } else if (status->phase == Phase::failed || status->phase == Phase::cancelled) {
        auto* retry = new MirvaneButton(
            QStringLiteral("Try again"), MirvaneButtonVariant::secondary, MirvaneButtonSize::compact);
        retry->setObjectName(QStringLiteral("retryModelDownloadButton"));
        retry->setAccessibleName(QStringLiteral("Download the model again"));
        // The model is captured by value because the status it comes from can change before the
        // button is pressed.
        connect(retry, &QAbstractButton::clicked, this, [this, model = status->model] {
            if (m_model.onStartModelDownload)
                m_model.onStartModelDownload(model);
        });
        action = retry;
    }
    m_card->setContent(symbol, title, detail, action);
}
