/*
 * Sends each text down one of two paths, chosen by the mode given at construction: rule-based
 * cleanup followed by the merge refiner, or the cloud formatter followed by cleanup. The cloud
 * path falls back to the on-device one when the user is signed out or the request throws, always
 * starting again from the original text.
 */
#include "Engine/Formatting/SwitchableFormatter.h"

#include "Backend/AccountManager.h"
#include "Engine/Formatting/CloudFormatter.h"
#include "Engine/Formatting/DeterministicFormatter.h"
#include "Engine/Formatting/FormattingSettingsKeys.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/UserDefaults.h"

SwitchableFormatter::SwitchableFormatter(CloudFormatter& cloud, AccountManager& account,
    const CustomVocabularyStore* vocabulary, MergeRefiner::Dependencies merge, const UserDefaults& defaults,
    MainQueue& mainQueue, DictationMode mode)
    : m_cloud(cloud)
    , m_account(account)
    , m_vocabulary(vocabulary)
    , m_merge(std::move(merge))
    , m_defaults(defaults)
    , m_mainQueue(mainQueue)
    , m_mode(mode)
{
}

QStringList SwitchableFormatter::savedAddresses() const
{
    QStringList addresses;
    if (!m_vocabulary)
        return addresses;
    for (const CustomWord& word : m_vocabulary->snapshot()) {
        if (word.canonical.contains(QLatin1Char('@')))
            addresses << word.canonical;
    }
    return addresses;
}

QString SwitchableFormatter::format(const QString& text, const QStringList& hints, const FormattingStyle& style)
{
    if (m_mode == DictationMode::fast)
        return fast(text, hints, style);
    return onDevice(text, style);
}

QString SwitchableFormatter::onDevice(const QString& text, const FormattingStyle& style)
{
    // Saved addresses are gathered again for each text rather than cached here.
    return m_merge.refine(DeterministicFormatter::clean(text, style, savedAddresses(), false));
}

QString SwitchableFormatter::fast(const QString& text, const QStringList& hints, const FormattingStyle& style)
{
    // The setting counts as on when absent. It is consulted on the cloud path only, where
    // switching it off returns the text untouched, without even the rule-based cleanup.
    if (!m_defaults.boolean(FormattingSettingsKeys::formattingEnabled).valueOr(true))
        return text;
    // The session is read on the main thread. A worker waits there for the answer, so the main
    // thread must not itself be blocked waiting for this formatter.
    const bool signedIn = m_mainQueue.isMainThread()
        ? m_account.session().has_value()
        : m_mainQueue.invoke([this] { return m_account.session().has_value(); });
    if (!signedIn) {
        mlog(QStringLiteral("☁️ Fast Mode is set but user is signed out — using on-device cleanup."));
        return onDevice(text, style);
    }
    try {
        // Cleanup sits inside the try as well, so an exception from it also leads to the on-device
        // path. No saved addresses are passed for cloud text.
        return DeterministicFormatter::clean(m_cloud.format(text, hints, style), style, {}, true);
    } catch (const MirvaneError& error) {
        mlog(QStringLiteral("☁️ cloud formatting failed (") + error.description()
            + QStringLiteral(") — falling back to on-device cleanup."));
    } catch (const std::exception& error) {
        mlog(QStringLiteral("☁️ cloud formatting failed (") + QString::fromUtf8(error.what())
            + QStringLiteral(") — falling back to on-device cleanup."));
    }
    return onDevice(text, style);
}

void SwitchableFormatter::warmForDictation(bool speechReady)
{
    // Fast mode uses the on-device model only as a fallback, so no warm-up is spent on it.
    if (m_mode == DictationMode::fast)
        return;
    if (speechReady)
        m_merge.prewarm();
    m_merge.warmOnRecord();
}

void SwitchableFormatter::rampForMerge()
{
    if (m_mode == DictationMode::fast)
        return;
    m_merge.rampForMerge();
}

void SwitchableFormatter::releaseModels()
{
    // Not tied to the mode, since the fallback of fast mode goes through the same refiner.
    m_merge.release();
}
