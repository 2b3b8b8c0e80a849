#pragma once

#include "Engine/DictationMode.h"
#include "Engine/Formatting/MergeRefiner.h"
#include "Engine/Formatting/TextFormatter.h"

class AccountManager;
class CloudFormatter;
class CustomVocabularyStore;
class MainQueue;
class UserDefaults;

// The formatter every dictation goes through: the rule-based cleanup with the writing style and
// the e-mail addresses saved as custom words, then the self-correction merge. The cloud branch
// belongs to fast mode, which the application never selects. Holds no mutable state of its own.
class SwitchableFormatter final : public TextFormatter
{
public:
    // The switch creates its own merge refiner from `merge`. `vocabulary` may be null (no saved
    // addresses).
    SwitchableFormatter(CloudFormatter& cloud, AccountManager& account, const CustomVocabularyStore* vocabulary,
        MergeRefiner::Dependencies merge, const UserDefaults& defaults, MainQueue& mainQueue,
        DictationMode mode = DictationMode::onDevice);

    // From a worker; never throws.
    QString format(const QString& text, const QStringList& hints, const FormattingStyle& style) override;
    void warmForDictation(bool speechReady) override;
    void rampForMerge() override;
    void releaseModels() override;

    MergeRefiner& merge() { return m_merge; }
    // The canonical forms of the custom words that contain "@", in store order.
    QStringList savedAddresses() const;

private:
    QString onDevice(const QString& text, const FormattingStyle& style);
    QString fast(const QString& text, const QStringList& hints, const FormattingStyle& style);

    CloudFormatter& m_cloud;
    AccountManager& m_account;
    const CustomVocabularyStore* m_vocabulary;
    MergeRefiner m_merge;
    const UserDefaults& m_defaults;
    MainQueue& m_mainQueue;
    DictationMode m_mode;
};
