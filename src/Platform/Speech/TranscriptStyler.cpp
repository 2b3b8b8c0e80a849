/*
 * Turns lower-case recognized words into sentences with capitals and end marks. `apply` takes the
 * words from the token timings, or from the text when there are none, cuts them into sentences at
 * long pauses, picks each sentence's mark from its first two words, and cases each word by its
 * neighbours and the system word list. That list is read once, when a word first needs it. The
 * kept words are shared between threads under a mutex, and `apply` works on a copy taken near its
 * start.
 */
#include "Platform/Speech/TranscriptStyler.h"

#include "Platform/Foundation/Log.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <mutex>

namespace TranscriptStyler {

namespace {

// Debian's English word list (package wamerican).
const QString kWordListPath = QStringLiteral("/usr/share/dict/american-english");

// Lower-case word → its only written form, for the words the list holds only with capitals
// ("friday" → "Friday", "nasa" → "NASA").
const QHash<QString, QString>& capitalisedWords()
{
    // Built by the first call and shared by later ones. An empty table after a failed open stays
    // as well: the file is not tried again.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> written;
        QSet<QString> lowerCase;
        QSet<QString> ambiguous;
        QFile file(kWordListPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            mlog(QStringLiteral("transcript styling: no word list at %1; only sentence case is applied")
                     .arg(kWordListPath));
            return written;
        }
        QTextStream stream(&file);
        for (QString word; stream.readLineInto(&word);) {
            // Possessives get no entry, so "friday's" keeps its lower case inside a sentence.
            if (word.isEmpty() || word.endsWith(QLatin1String("'s")))
                continue;
            const QString lower = word.toLower();
            if (word == lower) {
                lowerCase.insert(lower);
            } else if (auto found = written.find(lower); found != written.end() && *found != word) {
                // A second, different capitalised spelling leaves no single form to choose, so the
                // word is taken out below.
                ambiguous.insert(lower);
            } else {
                written.insert(lower, word);
            }
        }
        // Done after the whole file is read, since a plain form may come later than its
        // capitalised one: with "Bill" and "bill" both listed, "bill" stays as heard.
        for (const QString& word : lowerCase)
            written.remove(word);
        for (const QString& word : ambiguous)
            written.remove(word);
        return written;
    }();
    return table;
}

// Months that are also plain words ("we march on", "it may rain", "an august body").
const QHash<QString, QString> kAmbiguousMonths {{"may", "May"}, {"march", "March"}, {"august", "August"}};

// One of these right after an ambiguous month makes it a date: "may third" becomes "May third".
const QSet<QString> kDayWords {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
    "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty", "thirty",
    "first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth", "eleventh",
    "twelfth", "thirteenth", "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth",
    "twentieth", "thirtieth"};

// One of these right before an ambiguous month makes it a name: "in march" becomes "in March".
const QSet<QString> kMonthLeads {
    "in", "since", "until", "till", "early", "late", "mid", "last", "next", "of", "from", "through"};

const QSet<QString> kQuestionWords {"what", "who", "whom", "whose", "which", "why"};
// These ask only with the right word after them: "when did he call" is a question, "when he
// called" is not.
const QSet<QString> kOpenQuestionWords {"where", "when", "how"};
const QSet<QString> kHowFollowers {"much", "many", "long", "far", "often", "about", "old", "come"};
const QSet<QString> kAuxiliaries {"can", "could", "will", "would", "shall", "should", "is", "are", "was", "were", "am",
    "do", "does", "did", "have", "has", "had", "may", "might", "must", "isn't", "aren't", "wasn't", "weren't", "don't",
    "doesn't", "didn't", "can't", "couldn't", "won't", "wouldn't", "shouldn't", "haven't", "hasn't"};
const QSet<QString> kSubjects {"i", "you", "we", "they", "he", "she", "it", "there", "this", "that", "these", "those",
    "anyone", "anybody", "someone", "somebody", "everyone", "the", "a", "an", "my", "your", "our", "their", "his",
    "her", "its"};

// Guards `keptWords`, which one thread may replace while another styles a transcript.
std::mutex keptMutex;
QSet<QString> keptWords;

QSet<QString> currentKeptWords()
{
    std::lock_guard lock(keptMutex);
    return keptWords;
}

// Expects lower-case words. `value` gives an empty string past the end, so a sentence of one word
// needs no check of its own.
bool asks(const QStringList& sentence)
{
    const QString first = sentence.value(0);
    const QString second = sentence.value(1);
    if (kQuestionWords.contains(first))
        return true;
    if (kOpenQuestionWords.contains(first))
        return kAuxiliaries.contains(second) || (first == QLatin1String("how") && kHowFollowers.contains(second));
    // "will you come" asks; "will power helps" does not, as no subject follows the auxiliary.
    return kAuxiliaries.contains(first) && kSubjects.contains(second);
}

QString capitalised(const QString& word)
{
    return word.isEmpty() ? word : word.at(0).toUpper() + word.mid(1);
}

// The written form of word `k` of a sentence (lower case as heard).
QString cased(const QStringList& sentence, qsizetype k)
{
    const QString& word = sentence[k];
    if (word == QLatin1String("i") || word.startsWith(QLatin1String("i'")))
        return QLatin1Char('I') + word.mid(1);
    if (const auto month = kAmbiguousMonths.find(word); month != kAmbiguousMonths.end()) {
        const bool dated = kDayWords.contains(sentence.value(k + 1));
        // A following "be" marks the verb, so "the last may be" stays lower case although "last"
        // leads a month.
        const bool led = k > 0 && kMonthLeads.contains(sentence[k - 1]) && sentence.value(k + 1) != QLatin1String("be");
        if (dated || led)
            return *month;
    } else if (const auto written = capitalisedWords().find(word); written != capitalisedWords().end()) {
        return *written;
    }
    // Also reached by an ambiguous month that is neither dated nor led, which then gets a capital
    // only at the sentence's start.
    return k == 0 ? capitalised(word) : word;
}

struct Word
{
    QString heard;
    // Points into the recognition's own timings, which must stay in place until the last word is
    // written; null for words taken from the text.
    const TokenTiming* timing = nullptr;
};

} // namespace

void setKeptWords(const QStringList& words)
{
    // A term of several words protects each of them separately. The set is built before the lock
    // is taken, which then covers only the swap.
    QSet<QString> lowered;
    for (const QString& word : words) {
        for (const QString& part : word.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            lowered.insert(part);
    }
    std::lock_guard lock(keptMutex);
    keptWords = std::move(lowered);
}

void apply(Recognition& recognition)
{
    std::vector<Word> words;
    if (recognition.tokenTimings) {
        for (const TokenTiming& token : *recognition.tokenTimings)
            words.push_back({token.token.trimmed(), &token});
    } else {
        for (const QString& word : recognition.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            words.push_back({word, nullptr});
    }
    if (words.empty())
        return;
    // One copy serves the whole call, so a change from another thread cannot treat two parts of a
    // transcript differently.
    const QSet<QString> kept = currentKeptWords();

    // Sentences: cut where the pause between two words is long.
    std::vector<std::pair<size_t, size_t>> sentences;
    size_t start = 0;
    // Runs one past the last word to close the final sentence. Words without timings show no
    // pauses and form a single sentence.
    for (size_t k = 1; k <= words.size(); ++k) {
        const bool pause = k < words.size() && words[k].timing && words[k - 1].timing
            && words[k].timing->startTime - words[k - 1].timing->endTime >= kSentencePause;
        if (k == words.size() || pause) {
            sentences.emplace_back(start, k);
            start = k;
        }
    }

    QStringList text;
    std::vector<TokenTiming> tokens;
    for (const auto& [first, end] : sentences) {
        QStringList lower;
        for (size_t k = first; k < end; ++k)
            lower << words[k].heard.toLower();
        const QString mark = asks(lower) ? QStringLiteral("?") : QStringLiteral(".");
        for (size_t k = first; k < end; ++k) {
            const QString& heard = words[k].heard;
            // A kept word gets no capital even at the start of a sentence, but still takes the end
            // mark below.
            QString written = kept.contains(lower[qsizetype(k - first)]) ? heard : cased(lower, qsizetype(k - first));
            if (k + 1 == end)
                written += mark;
            if (words[k].timing) {
                TokenTiming token = *words[k].timing;
                // The heard text was trimmed, so every token is given exactly one leading space
                // here.
                token.token = QLatin1Char(' ') + written;
                tokens.push_back(token);
            }
            text << written;
        }
    }
    recognition.text = text.join(QLatin1Char(' '));
    if (recognition.tokenTimings)
        recognition.tokenTimings = std::move(tokens);
}

} // namespace TranscriptStyler
