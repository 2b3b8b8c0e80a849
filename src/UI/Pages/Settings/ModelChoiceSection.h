#pragma once

#include "Platform/Foundation/RuntimeSettings.h"

#include <QList>
#include <QMap>
#include <QWidget>

class AddCardField;
class AppModel;
class ToggleSwitch;
class MirvaneButton;
class PageLabel;
class QVBoxLayout;
class UserDefaults;

// The speech models: the primary one and the second ear's, each model with its download size,
// languages, whether it is here and what it costs here (the wait after the release for 5 s of
// speech, measured once it landed), and its Use, Download, Cancel and Remove. The MIRVANE_*
// variables still choose where they are set, and the section says so; a new primary model
// takes effect at once, the second ear's at the next start. Below them the download settings, and the access token for
// gated models.
class ModelChoiceSection final : public QWidget
{
    Q_OBJECT

public:
    ModelChoiceSection(AppModel& model, UserDefaults& defaults, RuntimeSettings runtime, QWidget* parent = nullptr);

private:
    struct Row
    {
        QString key;
        // "parakeet" for the primary's default engine.
        QString model;
        PageLabel* detail = nullptr;
        MirvaneButton* use = nullptr;
        PageLabel* inUse = nullptr;
        MirvaneButton* download = nullptr;
        MirvaneButton* cancel = nullptr;
        MirvaneButton* remove = nullptr;
    };

    void addDownloadSettings(QVBoxLayout& column);
    void addAccessToken(QVBoxLayout& column);
    void refreshAccessToken(const std::optional<QString>& failure = {});
    void addGroup(QVBoxLayout& column, const QString& title, const QString& key, const QString& defaultModel,
        const std::optional<QString>& overriddenBy);
    void refresh();
    QString chosen(const QString& key) const;

    AppModel& m_model;
    UserDefaults& m_defaults;
    const RuntimeSettings m_runtime;
    QList<Row> m_rows;
    QMap<QString, QString> m_defaultModels;
    QMap<QString, ToggleSwitch*> m_switches;
    AddCardField* m_token = nullptr;
    MirvaneButton* m_forgetToken = nullptr;
    PageLabel* m_tokenState = nullptr;
};
