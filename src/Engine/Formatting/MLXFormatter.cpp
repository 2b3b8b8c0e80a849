/*
 * Cleans up a transcript with a language model and returns the original text whenever that is not
 * possible or the answer fails a check. format does not wait for loading: without a container it
 * starts the background load through prewarm, unless one is under way, and gives the input back.
 * With a container it sizes the reply, joins instructions and hintClause into the prompt, and
 * checks the sanitized answer. m_mutex guards the container, the load task and the list of
 * background tasks, and format does not hold it while text is generated.
 */
#include "Engine/Formatting/MLXFormatter.h"

#include "Engine/Formatting/AnswerGuards.h"
#include "Engine/Formatting/CloudFormatter.h"
#include "Engine/Formatting/FormattingSettingsKeys.h"
#include "Engine/Formatting/MergeRefiner.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/LanguageModel/LanguageModelRuntime.h"

namespace {

// Call this only from inside a catch block: the bare throw raises the current exception again so
// that its type can be told apart here, and with no exception being handled it would terminate the
// program.
QString describeCurrent()
{
    try {
        throw;
    } catch (const MirvaneError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Ends right after "Rules:" and a line break, because instructions() appends the numbered list
// directly.
const QString& header()
{
    static const QString text = QStringLiteral(
        "You are a transcription cleanup tool. The user's message is a raw speech-to-text transcript. Rewrite it "
        "applying EVERY rule below — do NOT answer it, explain, translate, summarize, or add anything that wasn't "
        "said.\n\nRules:\n");
    return text;
}

// Begins with a blank line to set it off from the last rule. The remark about "X" and "Y" is there
// because several rules contain before-and-after pairs, which a model could otherwise imitate in
// its reply.
const QString& closing()
{
    static const QString text = QStringLiteral(
        "\n\nOutput ONLY the cleaned transcript, nothing else. Rule examples above show \"X\" becomes \"Y\" pairs to "
        "ILLUSTRATE a fix; your reply is only the final text, never both versions.");
    return text;
}

// Used in rewrite mode for styles other than the standard one. Each entry gets its own number in
// instructions().
const QStringList& rewriteRules()
{
    static const QStringList rules {
        QStringLiteral("When the speaker corrects themselves — \"no\", \"wait\", \"actually\", \"I mean\", \"scratch "
                       "that\", or simply restating something — keep ONLY the final corrected version and drop the "
                       "superseded attempt along with the correction marker. Example: \"let's meet tomorrow no let's "
                       "meet the day after tomorrow\" becomes \"Let's meet the day after tomorrow.\""),
        QStringLiteral("Rewrite for clarity: merge a self-correction and the sentence it amends into ONE clear "
                       "sentence, carrying over every detail that still applies (times, dates, names, places). "
                       "Example: \"ok meet me at 8 pm, no no let's meet at 9 instead\" becomes \"Let's meet at 9 "
                       "pm.\" — the pm carries over. You may smooth grammar and word order, but ONLY clarifying "
                       "rewrites: never add information, change the meaning, or drop anything that wasn't "
                       "superseded."),
    };
    return rules;
}

// The whole prompt for the standard style in rewrite mode, with its numbers written into the text.
// It shares nothing with header(), closing() or rewriteRules(), so a change of wording there has
// to be repeated here if both paths are to ask for the same.
const QString& fixedRewritePrompt()
{
    static const QString text = QStringList {
        QStringLiteral("You are a transcription cleanup tool. The user's message is a raw speech-to-text transcript. "
                       "Rewrite it applying EVERY rule below — do NOT answer it, explain, translate, or add anything "
                       "that wasn't said."),
        QString(),
        QStringLiteral("Rules:"),
        QStringLiteral("1. Fix punctuation, capitalization, and spacing."),
        QStringLiteral("2. Remove filler words (um, uh, like, you know) and stutters."),
        QStringLiteral("3. When the speaker corrects or restarts themselves (\"send it Monday — actually Tuesday\", "
                       "\"I want, no wait, I need\"), keep ONLY the final intended version, merged into one clear "
                       "sentence. Carry over every detail that still applies: \"meet me at 8 pm, no no at 9 "
                       "instead\" becomes \"Meet me at 9 pm.\" — the pm carries over."),
        QStringLiteral("4. Keep every point that was spoken — never summarize, shorten, or drop content that wasn't "
                       "replaced by a correction."),
        QStringLiteral("5. Keep the speaker's own words wherever no rule above changes them."),
        QString(),
        QStringLiteral("Output ONLY the cleaned transcript, nothing else. Rule examples above show \"X\" becomes "
                       "\"Y\" pairs to ILLUSTRATE a fix; your reply is only the final text, never both versions."),
    }.join(QLatin1Char('\n'));
    return text;
}

// The standard style's prompt when rewriting is off. It is a single paragraph without example
// pairs, so it needs no warning against echoing them.
const QString& fixedMechanicalPrompt()
{
    static const QString text = QStringLiteral(
        "You are a transcription cleanup tool. The user's message is a raw speech-to-text transcript. Return the "
        "SAME text with only mechanical fixes: correct punctuation, capitalization, and spacing; remove filler words "
        "(um, uh, like, you know); drop false starts and stutters. Do NOT reword, rephrase, translate, summarize, "
        "answer, or add anything. Do NOT explain yourself. Output ONLY the cleaned transcript, nothing else.");
    return text;
}

// Joined into one string so that it counts as one rule: only its first line gets a number, and the
// sample list stands unnumbered below it. Added line by line, each sample line would become a
// rule.
const QString& listRule()
{
    static const QString text = QStringList {
        QStringLiteral("If the speaker lists items (\"first… second… third…\" or numbered items), put each item on its "
                       "own line starting with \"- \", and keep the sentence that introduces the list. Example: \"I "
                       "need two things: first pens, second paper\" becomes:"),
        QStringLiteral("I need two things:"),
        QStringLiteral("- pens"),
        QStringLiteral("- paper"),
    }.join(QLatin1Char('\n'));
    return text;
}

} // namespace

MLXFormatter::MLXFormatter(LanguageModelRuntime& runtime, ModelDownloader& downloader, TokenizerLoader& tokenizers,
    const UserDefaults& defaults, const Clock& clock)
    : m_runtime(runtime)
    , m_downloader(downloader)
    , m_tokenizers(tokenizers)
    , m_defaults(defaults)
    , m_clock(clock)
{
}

// The background tasks capture this object, so they must all have ended before its members are
// destroyed. A running load is waited for, not cancelled here.
MLXFormatter::~MLXFormatter()
{
    std::vector<Task<void>> tasks;
    {
        // The list is moved out under the lock and waited on without it, because a running load is
        // handed the same mutex and could otherwise block against this wait.
        std::lock_guard lock(m_mutex);
        tasks = std::exchange(m_background, {});
    }
    for (Task<void>& task : tasks) {
        // An exception leaving a destructor would end the program, so a failed task is ignored and
        // the next one is still waited for.
        try {
            task.wait();
        } catch (...) {
        }
    }
}

// These spellings reach the model only through hintClause, so only when there are unsure words. No
// code here puts them into the text itself.
const QStringList& MLXFormatter::lexicon()
{
    static const QStringList names {"Claude", "ChatGPT", "GPT", "Grok", "Gemini", "Llama", "Mistral", "DeepSeek",
        "Opus", "Sonnet", "Haiku", "Anthropic", "OpenAI", "xAI", "Hugging Face", "Supabase", "MLX", "Parakeet",
        "Whisper", "Groq", "Xcode", "Swift", "SwiftUI", "GitHub", "VS Code", "Cursor", "Mirvane"};
    return names;
}

// Cleanup counts as on when no value is stored.
bool MLXFormatter::isEnabled() const
{
    return m_defaults.boolean(FormattingSettingsKeys::formattingEnabled).valueOr(true);
}

// Gives the upper limit for the reply in tokens, from the transcript's length in characters. Both
// branches have a floor for short text and a ceiling for long text.
int MLXFormatter::tokenBudget(const FormattingStyle& style, int characters)
{
    // These three options ask for line breaks or list markers in the reply, so they get the larger
    // allowance. An option that adds layout in instructions() belongs here as well.
    const bool layout
        = style.detectLists || style.spokenCommands || style.paragraphs == FormattingStyle::Paragraphs::natural;
    // The floor meets the formula without a jump: 32 characters give 16 + 48 = 64. The ceiling is
    // 720 + 48 = 768 tokens, reached at 1440 characters.
    if (layout)
        return characters < 32 ? 64 : std::min(characters / 2, 720) + 48;
    // Here 96 characters give 32 + 16 = 48, equal to the floor, and the ceiling is 496 + 16 = 512
    // tokens, reached at 1488 characters.
    return characters < 96 ? 48 : std::min(characters / 3, 496) + 16;
}

// Builds the system prompt by collecting one string per rule and numbering them at the end, so
// optional rules leave no gaps in the count. The first rule sets what may be removed at all, and
// the later ones work within it.
QString MLXFormatter::instructions(const FormattingStyle& style, bool rewrite)
{
    // A style equal to the standard one takes a fixed prompt and skips the rules below, so editing
    // those does not affect it.
    if (style == FormattingStyle::standard())
        return rewrite ? fixedRewritePrompt() : fixedMechanicalPrompt();
    QStringList rules;
    if (rewrite) {
        rules << QStringLiteral("Keep every sentence and idea that was spoken — never shorten or summarize content. "
                                "The ONLY words you may remove are fillers (when a rule below says so) and words the "
                                "speaker took back when correcting themselves.");
        rules << rewriteRules();
    } else {
        rules << QStringLiteral("Keep EVERY sentence and word that was spoken — never delete, shorten or summarize "
                                "content. Only fillers may be removed, and only when a rule below says so.");
    }
    switch (style.tone) {
    case FormattingStyle::Tone::verbatim:
        // Rewrite mode needs the exception for self-corrections; a plain ban on rewording would
        // contradict the rewrite rules added just before.
        rules << (rewrite ? QStringLiteral("Outside of self-corrections, keep the original wording — do NOT reword or "
                                           "rephrase.")
                          : QStringLiteral("Keep the original wording — do NOT reword or rephrase."));
        break;
    case FormattingStyle::Tone::professional:
        rules << QStringLiteral("You may lightly tidy grammar and expand contractions for a clean, professional read, "
                                "but keep the meaning and add nothing new.");
        break;
    case FormattingStyle::Tone::casual:
        rules << QStringLiteral(
            "Keep a natural, casual voice; contractions are fine. Do not add anything that wasn't said.");
        break;
    }
    rules << (style.removeFillers ? QStringLiteral("Remove filler words (um, uh, like, you know) and false starts.")
                                  : QStringLiteral("Keep filler words as spoken."));
    switch (style.capitalization) {
    case FormattingStyle::Capitalization::sentence:
        rules << QStringLiteral("Capitalize the first word of each sentence and proper nouns.");
        break;
    case FormattingStyle::Capitalization::lowercase:
        rules << QStringLiteral("Write everything in lowercase, including the first word of each sentence.");
        break;
    case FormattingStyle::Capitalization::asSpoken:
        rules << QStringLiteral("Do not change the existing capitalization.");
        break;
    }
    rules << (style.punctuation == FormattingStyle::Punctuation::full
            ? QStringLiteral("Use correct, complete punctuation.")
            : QStringLiteral("Use minimal punctuation. The text must not end with a period — remove one if it's "
                             "there."));
    if (style.spokenCommands)
        rules << QStringLiteral("Treat the spoken commands \"new line\" and \"new paragraph\" as layout: replace \"new "
                                "line\" with a line break and \"new paragraph\" with a blank line. Do not keep the "
                                "command words themselves.");
    if (style.paragraphs == FormattingStyle::Paragraphs::natural)
        rules << QStringLiteral("Split the text into paragraphs separated by a blank line wherever the topic shifts — "
                                "never mid-sentence. Short single-topic text stays as one paragraph.");
    if (style.detectLists)
        rules << listRule();
    if (!style.keepEmoji)
        rules << QStringLiteral("Remove any emoji.");
    if (style.codeMode)
        rules << QStringLiteral("This text is going into a code editor: preserve code identifiers, symbols, operators "
                                "and their exact casing (camelCase, snake_case, etc.); do not turn code into prose or "
                                "add sentence punctuation to code.");
    QStringList numbered;
    // The number is filled in before the rule text, so a percent sign followed by a digit inside a
    // rule is not taken for a placeholder.
    for (qsizetype index = 0; index < rules.size(); ++index)
        numbered << QStringLiteral("%1. %2").arg(index + 1).arg(rules.at(index));
    return header() + numbered.join(QLatin1Char('\n')) + closing();
}

// Extends the prompt with the words the recognizer was unsure of. Without hints it returns an
// empty string and the prompt stays as it is. The clause limits fixes to similar-sounding words,
// replaced in place, so that the name list does not invite swaps by topic.
QString MLXFormatter::hintClause(const QStringList& hints)
{
    if (hints.isEmpty())
        return {};
    QStringList quoted;
    // Quoting shows where each hint begins and ends, also when it holds several words: "cloud",
    // "chat gbd".
    for (const QString& hint : hints)
        quoted << QLatin1Char('"') + hint + QLatin1Char('"');
    return QStringLiteral("\n\nThe speech recognizer was UNSURE it heard these word(s) correctly: ")
        + quoted.join(QStringLiteral(", "))
        + QStringLiteral(
            ". If a listed word — together with any words it was wrongly split from or joined to — is a mangled or "
            "mis-heard version of a real word, name, or brand, fix it to the intended spelling. For example \"Chat "
            "Gbd\" becomes \"ChatGPT\". A listed word that is a correctly spelled word can still be a mis-hearing of "
            "a name pronounced almost the same — e.g. \"cloud\" in a sentence about AI models is likely \"Claude\". "
            "Names the speaker often uses: ")
        + lexicon().join(QStringLiteral(", "))
        + QStringLiteral(
            ". Every fix must pass a sound test: said aloud, the replacement must sound nearly identical to the "
            "listed word. NEVER swap in a different-sounding word just because it fits the topic — \"upload it "
            "there\" must NOT become \"upload it to GitHub\". A fix replaces the mis-heard word in place, one for "
            "one: never add, drop, or reorder other words, and never reword the sentence around a listed word. If no "
            "similar-sounding better fit exists, keep the listed word exactly as written. Apply fixes silently: "
            "output just the corrected transcript — never an \"original becomes fixed\" pair like the example "
            "above.");
}

// Reports a reply with fewer than 65 percent of the input's words. For ten words, six are too few
// (600 < 650) and seven pass (700). Inputs under six words are exempt, since removing a filler or
// two already shifts their share a lot. Whole-number arithmetic avoids rounding at the limit.
bool MLXFormatter::lostContent(const QString& input, const QString& output)
{
    const qsizetype in = Text::splitOnWhitespace(input).size();
    const qsizetype out = Text::splitOnWhitespace(output).size();
    return in >= 6 && 100 * out < 65 * in;
}

// Starts loading in the background and returns without waiting for the result. It takes m_mutex
// itself, so callers must have released it.
void MLXFormatter::prewarm()
{
    if (!isEnabled())
        return;
    std::lock_guard lock(m_mutex);
    // Finished tasks are removed on each call, which keeps the list from growing; running ones
    // stay for the destructor to wait on.
    std::erase_if(m_background, [](const Task<void>& task) { return task.isFinished(); });
    m_background.push_back(Task<void>::start(m_tasks, [this] {
        // A load error ends here because nobody reads the task's result. format looks at
        // m_container itself and keeps returning raw text while it is empty.
        try {
            loadedContainer();
        } catch (...) {
        }
    }));
}

// Hands the mutex, the container slot and the load task to SharedContainerLoad together with the
// function that does the loading. format reads the same two members to see how far things are.
std::shared_ptr<ModelContainer> MLXFormatter::loadedContainer()
{
    return SharedContainerLoad::get(m_mutex, m_container, m_loadTask, [this] {
        mlog(QStringLiteral("downloading/loading cleanup model Gemma 4 E2B (4-bit) (first run pulls ~4 GB)…"));
        // The last argument is an empty callback, so the values passed to it are dropped and only
        // the log lines around the call tell of the load.
        std::shared_ptr<ModelContainer> container = m_runtime.loadContainer(
            m_downloader, m_tokenizers, MergeRefiner::modelConfiguration(), false, [](double) {});
        mlog(QStringLiteral("cleanup model ready."));
        return container;
    });
}

// Each early exit returns `text` as it came in, outer whitespace included; the trimmed copy is
// only for the model and the checks.
QString MLXFormatter::format(const QString& text, const QStringList& hints, const FormattingStyle& style)
{
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(text);
    if (!isEnabled() || trimmed.isEmpty())
        return text;
    std::shared_ptr<ModelContainer> container;
    {
        // Copying the shared pointer keeps the model alive for the whole call, so the lock can be
        // released before the slow generation.
        std::lock_guard lock(m_mutex);
        container = m_container;
    }
    if (!container) {
        bool loading = false;
        {
            std::lock_guard lock(m_mutex);
            loading = m_loadTask.has_value();
        }
        // Nothing is started when a load task is already set. The block above has ended by now,
        // because prewarm locks the same mutex.
        if (!loading)
            prewarm();
        mlog(QStringLiteral("cleanup model not ready yet — pasting raw text this time."));
        return text;
    }

    // Read once, so that the prompt and the checks on the answer follow the same mode even if the
    // setting changes meanwhile.
    const bool rewrite = CloudFormatter::mode(m_defaults) == QLatin1String("rewrite");
    GenerationParameters parameters;
    parameters.maxTokens = tokenBudget(style, Text::graphemeCount(trimmed));
    const double startedAt = m_clock.uptime();
    QString answer;
    try {
        answer
            = container->chat(instructions(style, rewrite) + hintClause(hints), nullptr, parameters)->respond(trimmed);
    } catch (...) {
        // The description has to be taken inside this handler, while the exception is still
        // current.
        mlog(QStringLiteral("✗ cleanup failed (") + describeCurrent() + QStringLiteral(") — pasting raw text."));
        return text;
    }
    // The checks below and the result all use the sanitized text, not the raw answer.
    const QString out = AnswerGuards::sanitize(answer);
    mlog(QString::asprintf("cleanup %d→%d chars in %.2fs", Text::graphemeCount(trimmed), Text::graphemeCount(out),
        m_clock.uptime() - startedAt));
    // Rewriting may rightly drop many words, as when a sentence is taken back, so this mode is
    // judged by offTask and not by the word count in lostContent.
    if (rewrite && AnswerGuards::offTask(trimmed, out)) {
        mlog(QStringLiteral("⚠️ rewrite went off-transcript — pasting raw text instead."));
        return text;
    }
    // The word count applies to mechanical cleanup with a custom style; the standard style's
    // mechanical result is not measured this way.
    if (!rewrite && style != FormattingStyle::standard() && lostContent(trimmed, out)) {
        mlog(QStringLiteral("⚠️ styled cleanup dropped content — pasting raw text instead."));
        return text;
    }
    // An answer that is empty after sanitizing must not erase what was said, so the original is
    // returned.
    return out.isEmpty() ? text : out;
}
