// Time per dictation of the formatting switch beside the rule-based formatter alone: with the
// repair off, and with it on while the model is unavailable (the gate runs; texts with a
// correction marker pass through at once, each starting a background load that fails).
// Run: build/bench/FormattingSwitch/BenchSwitchableFormatter [rounds]

#include "Backend/AccountManager.h"
#include "Backend/BackendConfig.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Engine/Formatting/CloudFormatter.h"
#include "Engine/Formatting/DeterministicFormatter.h"
#include "Engine/Formatting/SwitchableFormatter.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Fakes/FakeKeychain.h"
#include "Fakes/FakeLanguageModelRuntime.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/LanguageModel/LanguageModelRuntimeUnavailable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

const QStringList dictations {
    QStringLiteral("um so I think we should move the meeting to eight thirty on the twenty first"),
    QStringLiteral("call me on tuesday no wait call me on wednesday"),
    QStringLiteral("please reply to theo at outlook dot com and send twenty five thousand dollars to the vendor"),
    QStringLiteral("let's meet on monday. let's meet on tuesday."),
    QStringLiteral("the offsite is on thursday new paragraph the all hands is on friday"),
};

// Gives the mean over rounds times texts: 400 rounds over 5 texts are 2000 calls, so 100 ms in all
// would be 50 µs. All three measured paths go through the same std::function, so its call cost is
// in each of them and drops out of the differences.
double microsecondsPerDictation(int rounds, const std::function<QString(const QString&)>& format)
{
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) {
        for (const QString& text : dictations)
            format(text);
    }
    return double(timer.nsecsElapsed()) / 1000.0 / double(rounds) / double(dictations.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Text that is not a number becomes 0 in atoi and is raised to 1, which keeps the division by
    // rounds valid.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 400;
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    QtMainQueue mainQueue;
    FakeKeychain keychain;
    CurlHttpClient http;
    // The backend is on the loopback host, so a request from the account manager or the cloud
    // formatter would stay on this machine.
    const BackendConfig backend {QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("key"), {}};
    TaskScope tasks;
    AccountManager account(std::make_shared<SupabaseAccountBackend>(backend, http, Clock::system()), keychain,
        mainQueue, tasks, Clock::system());
    CloudFormatter cloud(account, backend, http, defaults, Clock::system());
    CustomVocabularyStore vocabulary(defaults);
    // With this runtime the switch with the repair on has no model to run, so its figure covers
    // the gate and the pass-through but no inference.
    LanguageModelRuntimeUnavailable runtime;
    FakeLanguageModelRuntime::Downloader downloader;
    FakeLanguageModelRuntime::Tokenizers tokenizers;
    LogCapture quiet;

    // Builds a switch on the shared objects above. The merge setting is the only thing that
    // differs between the two, so a gap between their timings comes from the repair path. The
    // runtime, fakes, defaults and queue are locals declared earlier, so they outlive both
    // switches.
    auto makeSwitch = [&](const QString& merge) {
        MergeSettings settings;
        settings.merge = merge;
        return std::make_unique<SwitchableFormatter>(cloud, account, &vocabulary,
            MergeRefiner::Dependencies {
                runtime, downloader, tokenizers, &defaults, settings, Clock::system(), mainQueue, {}},
            defaults, mainQueue);
    };
    const auto off = makeSwitch(QStringLiteral("0"));
    const auto on = makeSwitch(QStringLiteral("1"));
    // Asks for the model once before any timing, so that the first load attempt is not left to a
    // measured dictation.
    on->merge().load();

    // The same style goes to all three paths; a different one would change the rule formatter's
    // work and spoil the subtraction below.
    const FormattingStyle& style = FormattingStyle::standard();
    // One untimed round first, so that every path starts with warm caches.
    for (const QString& text : dictations) {
        // Covers every text on every path, because the first call for a text may cost more than
        // later ones.
        DeterministicFormatter::clean(text, style, {}, false);
        off->format(text, {}, style);
        on->format(text, {}, style);
    }
    // The baseline: both overhead figures below are differences from this one, so it uses the same
    // rounds and texts.
    const double alone = microsecondsPerDictation(
        rounds, [&](const QString& text) { return DeterministicFormatter::clean(text, style, {}, false); });
    const double switchOff
        = microsecondsPerDictation(rounds, [&](const QString& text) { return off->format(text, {}, style); });
    // This is a mean over all the texts, those with a correction marker and those without, so it
    // does not show the cost of either kind alone.
    const double switchOn
        = microsecondsPerDictation(rounds, [&](const QString& text) { return on->format(text, {}, style); });

    std::printf("rule formatter alone          %8.1f µs per dictation\n", alone);
    // The sign is printed because the difference of two separate timings can come out slightly
    // negative when the overhead is smaller than the noise.
    std::printf(
        "switch, repair off            %8.1f µs per dictation (overhead %+.1f µs)\n", switchOff, switchOff - alone);
    std::printf(
        "switch, repair on, no model   %8.1f µs per dictation (overhead %+.1f µs)\n", switchOn, switchOn - alone);
    return 0;
}
