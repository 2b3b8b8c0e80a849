/*
 * Cleans a language model's answer and judges, by word counts and word order, whether it still is
 * the transcript. Both texts go through the same word cutter, so letter case, punctuation and
 * spacing make no difference to the tests. The tests don't call sanitize; a caller that wants
 * reasoning or quotation marks dropped runs it first.
 */
#include "Engine/Formatting/AnswerGuards.h"

#include "Platform/Foundation/Text.h"

#include <QSet>

namespace AnswerGuards {

QString sanitize(const QString& answer)
{
    QString text = answer;
    const QString closing = QStringLiteral("</think>");
    const qsizetype end = text.indexOf(closing);
    // Everything up to the first closing tag goes, even when no opening tag stands before it.
    if (end >= 0)
        text = text.mid(end + closing.size());
    text.remove(QStringLiteral("<think>"));
    text = Text::trimmedWhitespaceAndNewlines(text);
    const QStringList characters = Text::graphemes(text);
    // A lone quotation mark is both the first and the last character, so a single character is
    // never unwrapped.
    if (characters.size() > 1) {
        const QString first = characters.first();
        const QString last = characters.last();
        const bool straight = first == QLatin1String("\"") && last == QLatin1String("\"");
        const bool curly = first == QString(QChar(0x201C)) && last == QString(QChar(0x201D));
        if (straight || curly)
            text = Text::trimmedWhitespaceAndNewlines(characters.mid(1, characters.size() - 2).join(QString()));
    }
    return text;
}

QStringList words(const QString& text)
{
    QStringList pieces;
    QString current;
    const QString lower = Text::lowercased(text);
    for (qsizetype i = 0; i < lower.size();) {
        const char32_t codePoint = lower.at(i).isHighSurrogate() && i + 1 < lower.size()
            ? QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1))
            : char32_t(lower.at(i).unicode());
        // A code point above U+FFFF takes two UTF-16 units; a step of one would read its second
        // half as a separator.
        const qsizetype width = codePoint > 0xFFFF ? 2 : 1;
        if (Text::isLetterOrNumber(codePoint)) {
            current += lower.mid(i, width);
        } else if (!current.isEmpty()) {
            pieces << current;
            current.clear();
        }
        i += width;
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

std::optional<OffTask> offTaskReason(const QString& input, const QString& output)
{
    const QStringList in = words(input);
    const QStringList out = words(output);
    // Ten input words allow up to 28 in the answer, an empty input 8.
    if (out.size() > 2 * in.size() + 8)
        return OffTask::addedContent;
    if (out.size() > 5) {
        const QSet<QString> known(in.begin(), in.end());
        qsizetype fresh = 0;
        for (const QString& word : out)
            fresh += known.contains(word) ? 0 : 1;
        // Repeated new words count each time. With 20 words, 7 new ones pass (700 against 700) and
        // 8 fail.
        if (100 * fresh > 35 * out.size())
            return OffTask::offTranscript;
    }
    // An answer of equal length is left out, since an unchanged text would match itself at the
    // start.
    if (!in.isEmpty() && out.size() > in.size()) {
        for (qsizetype start = 0; start + in.size() <= out.size(); ++start) {
            if (out.mid(start, in.size()) == in)
                return OffTask::beforeAfterDiff;
        }
    }
    return std::nullopt;
}

bool offTask(const QString& input, const QString& output)
{
    return offTaskReason(input, output).has_value();
}

} // namespace AnswerGuards
