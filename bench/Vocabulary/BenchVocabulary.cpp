// One dictation's vocabulary work: text shortcuts, custom-term masking and restoring, on a
// 200-word transcript with 500 custom words and 100 shortcuts. Prints µs per dictation.

#include "Engine/Vocabulary/CustomTermPreserver.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/TextShortcutExpander.h"
#include "Engine/Vocabulary/VocabularySettingsKeys.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Both length limits are included. The generator is passed by reference and moves on with each
// draw, so adding or reordering calls changes all the words that follow.
QString pseudoWord(std::mt19937& random, int minimum, int maximum)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QString word;
    const int length = std::uniform_int_distribution<int>(minimum, maximum)(random);
    for (int i = 0; i < length; ++i)
        word.append(letters.at(std::uniform_int_distribution<int>(0, 25)(random)));
    return word;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The fixed seed gives the same words at each run with the same standard library, so timings
    // of two builds compare equal input.
    std::mt19937 random(5);
    QStringList customWords;
    QJsonArray stored;
    for (int i = 0; i < 500; ++i) {
        QString canonical = pseudoWord(random, 4, 10);
        // Every fifth entry has two words, which makes 100 of the 500.
        if (i % 5 == 0)
            canonical += QLatin1Char(' ') + pseudoWord(random, 3, 8);
        // The stored form starts with a capital, while the transcript below uses lower case, so
        // the two differ in more than position.
        canonical[0] = canonical[0].toUpper();
        customWords.append(canonical);
        stored.append(CustomWord::make(canonical).toJson());
    }
    // Declared before the defaults, the store and the preserver, so the folder is removed only
    // after they are gone.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    defaults.setJson(VocabularySettingsKeys::customWords, stored);
    defaults.setInteger(VocabularySettingsKeys::customWordsSeedVersion, 1);
    const CustomVocabularyStore store(defaults);

    QList<TextShortcut> shortcuts;
    QStringList phrases;
    for (int i = 0; i < 100; ++i) {
        const QString spoken
            = i % 2 ? pseudoWord(random, 3, 8) : pseudoWord(random, 3, 6) + QLatin1Char(' ') + pseudoWord(random, 3, 6);
        phrases.append(spoken);
        shortcuts.append(TextShortcut::make(spoken, QStringLiteral("expansion $1 of ") + spoken.toUpper()));
    }

    // Ordinary words, with a custom word every tenth and a shortcut phrase every twentieth.
    QStringList words;
    // The size counts entries, not words. Custom words come at 3, 13, 23 and so on, with indexes
    // 21, 91, 161; these leave 1 when divided by five, so they hit single words. Phrases at 11, 31
    // and so on have odd indexes and are single words too, so 200 entries are 200 words.
    while (words.size() < 200) {
        const qsizetype n = words.size();
        if (n % 10 == 3)
            words.append(customWords.at(n * 7 % customWords.size()).toLower());
        else if (n % 20 == 11)
            words.append(phrases.at(n % phrases.size()));
        else
            words.append(pseudoWord(random, 2, 9));
    }
    const QString transcript = words.join(QLatin1Char(' ')) + QLatin1Char('.');

    const CustomTermPreserver preserver(store);
    constexpr int rounds = 30;
    std::vector<double> micros;
    qsizetype markers = 0;
    for (int round = 0; round < rounds; ++round) {
        // Only expanding, masking and restoring are timed; the word lists, the store and the
        // preserver are ready by then.
        const auto started = std::chrono::steady_clock::now();
        const QString expanded = TextShortcutExpander::apply(transcript, shortcuts);
        const CustomTermPreserver::Protected masked = preserver.protect(expanded);
        const QString restored = CustomTermPreserver::restore(masked.masked, masked.map, expanded);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        micros.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
        markers = masked.map.size();
        // Without a marker the restore step has nothing to do and the timing would say little, so
        // this is reported.
        if (restored == expanded && markers == 0)
            std::printf("nothing was masked\n");
    }
    std::sort(micros.begin(), micros.end());
    // With 30 sorted values, index 15 is the upper of the two middle ones.
    std::printf("vocabulary per dictation (200 words, 500 custom words, 100 shortcuts, %lld markers): "
                "median %.0f µs, min %.0f µs, max %.0f µs over %d runs\n",
        static_cast<long long>(markers), micros[micros.size() / 2], micros.front(), micros.back(), rounds);
    return 0;
}
