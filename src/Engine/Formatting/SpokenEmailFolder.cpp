/*
 * Folds dictated e-mail addresses line by line. Each line becomes tokens, and from each token in
 * turn the code tries to read a local part, an at-phrase and a domain, one directly after the
 * other. A complete reading still needs evidence before its tokens are replaced by the written
 * address; other tokens go out as they came. Saved addresses are indexed once per call and can
 * both supply that evidence and pull the start of an address back over earlier words.
 */
#include "Engine/Formatting/SpokenEmailFolder.h"

#include "Engine/Formatting/WordPieces.h"
#include "Platform/Foundation/Regex.h"
#include "Platform/Foundation/Text.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <vector>

namespace SpokenEmailFolder {

namespace {

// A spoken form of "@". With explicitSign the phrase is evidence enough by itself; without it, as
// for plain "at", the address needs another proof.
struct AtMarker
{
    QStringList words;
    bool explicitSign;
};

const std::vector<AtMarker>& atMarkers()
{
    // Tried in this order: the longest readings first.
    static const std::vector<AtMarker> markers {{{"at", "the", "rate"}, true}, {{"at", "the", "red"}, false},
        {{"at", "sign"}, true}, {{"at", "symbol"}, true}, {{"at", "rate"}, true}, {{"at"}, false}};
    return markers;
}

const QHash<QString, QChar> kSeparators {{"dot", '.'}, {"underscore", '_'}, {"dash", '-'}, {"hyphen", '-'}};

const QSet<QString> kLeadIns {"email", "e-mail", "mail", "emailed", "mailing", "address", "addresses", "contact",
    "reach", "write", "id", "ids", "inbox", "cc", "bcc"};

// Only the last label of a domain is looked up here, so "yahoo.co.uk" passes on "uk". A domain
// with any other ending is not folded, even when the user saved an address there.
const QSet<QString> kTopLevelDomains {"com", "net", "org", "edu", "gov", "mil", "int", "io", "ai", "co", "me", "dev",
    "app", "xyz", "info", "biz", "tech", "online", "site", "store", "cloud", "email", "live", "in", "uk", "us", "ca",
    "au", "de", "fr", "es", "it", "nl", "se", "no", "jp", "cn", "br", "mx", "ru", "ch", "nz", "sg", "ae", "za", "ie",
    "pl", "pt", "dk", "fi", "be", "at", "cz", "gr", "il"};

// Compared with the whole domain, so a subdomain such as "mail.yahoo.com" is no evidence by
// itself.
const QSet<QString> kMailProviders {"gmail.com", "googlemail.com", "yahoo.com", "yahoo.co.uk", "ymail.com",
    "outlook.com", "hotmail.com", "hotmail.co.uk", "live.com", "msn.com", "icloud.com", "me.com", "mac.com", "aol.com",
    "proton.me", "protonmail.com", "gmx.com", "gmx.de", "mail.com", "zoho.com", "yandex.com"};

const QString kAt = QStringLiteral("at");

bool startsCore(char32_t c)
{
    return Text::isLetterOrNumber(c) || c == '.' || c == '-' || c == '_' || c == '@';
}

struct Token
{
    WordPiece piece;
    QString lower; // the core in lower case

    bool hasBareEdges() const { return piece.leading.isEmpty() && piece.trailing.isEmpty(); }
};

bool isPlainWord(const Token& token)
{
    const QString& core = token.piece.core;
    if (core.isEmpty() || core.contains(QLatin1Char('@')) || !Text::isLetterOrNumber(core.at(0).unicode()))
        return false;
    for (const QChar c : core) {
        // A character outside the basic plane takes two QChars that mean nothing one at a time, so
        // surrogates pass here unchecked.
        if (!Text::isAlphanumeric(c.unicode()) && !c.isSurrogate() && c != '.' && c != '-' && c != '_')
            return false;
    }
    return true;
}

// Keeps "at" and the spoken separators from being taken for names: in "mira dot at" the local part
// ends at "mira", no at-phrase follows it, and nothing is folded.
bool isLocalWord(const Token& token)
{
    return isPlainWord(token) && token.lower != kAt && !kSeparators.contains(token.lower);
}

// Expects lower case, since the lookup of the last label is case-sensitive. Empty labels are
// refused, so "gmail..com" is no domain.
bool isDomain(const QString& domain)
{
    const QStringList labels = domain.split(QLatin1Char('.'));
    if (labels.size() < 2 || !kTopLevelDomains.contains(labels.last()))
        return false;
    for (const QString& label : labels) {
        if (label.isEmpty())
            return false;
        for (const QChar c : label) {
            if (!Text::isLetterOrNumber(c.unicode()) && c != '-')
                return false;
        }
    }
    return true;
}

// Saved addresses in lower case, as sets of local parts keyed by domain. Entries without exactly
// one "@", or with nothing on one side of it, are ignored.
class SavedAddressIndex
{
public:
    explicit SavedAddressIndex(const QStringList& addresses)
    {
        static const Regex edges(QStringLiteral("^[ \\t]+|[ \\t]+$"));
        for (const QString& address : addresses) {
            const QStringList parts = edges.replaceAll(address.toLower(), QString()).split(QLatin1Char('@'));
            if (parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty())
                m_locals[parts[1]].insert(parts[0]);
        }
    }

    bool holds(const QString& local, const QString& domain) const
    {
        auto found = m_locals.find(domain);
        return found != m_locals.end() && found->contains(local);
    }

    // The longest saved local part for the domain that the plain words ending at `end` spell
    // when run together, with the index of its first word.
    std::optional<std::pair<QString, int>> extendLocal(
        const std::vector<Token>& tokens, int end, int floor, const QString& domain) const
    {
        auto found = m_locals.find(domain);
        if (found == m_locals.end())
            return std::nullopt;
        std::optional<std::pair<QString, int>> best;
        QString candidate;
        for (int k = end; k >= floor && end - k <= 11; --k) {
            const Token& token = tokens[size_t(k)];
            if (!isPlainWord(token) || !token.piece.leading.isEmpty() || (k != end && !token.piece.trailing.isEmpty()))
                break;
            candidate = token.lower + candidate;
            if (found->contains(candidate))
                best = std::make_pair(candidate, k);
        }
        return best;
    }

private:
    QHash<QString, QSet<QString>> m_locals;
};

// Returns the local part in its spoken case with the index of its last token: "Mira dot Stone"
// gives "Mira.Stone" and an index two past i. A separator is taken only together with a valid word
// after it.
std::optional<std::pair<QString, int>> readLocalPart(const std::vector<Token>& tokens, int i)
{
    if (!isLocalWord(tokens[size_t(i)]))
        return std::nullopt;
    QString local = tokens[size_t(i)].piece.core;
    int end = i;
    while (end + 2 < int(tokens.size())) {
        const Token& here = tokens[size_t(end)];
        const Token& separator = tokens[size_t(end + 1)];
        const Token& next = tokens[size_t(end + 2)];
        if (!here.piece.trailing.isEmpty() || !separator.hasBareEdges() || !kSeparators.contains(separator.lower)
            || !next.piece.leading.isEmpty() || !isLocalWord(next))
            break;
        local += kSeparators.value(separator.lower) + next.piece.core;
        end += 2;
    }
    return std::make_pair(local, end);
}

std::optional<std::pair<int, bool>> readAtMarker(const std::vector<Token>& tokens, int i)
{
    if (i >= int(tokens.size()) || tokens[size_t(i)].lower != kAt || !tokens[size_t(i)].hasBareEdges())
        return std::nullopt;
    // The first match wins, so plain "at" has to come last: tried earlier, it would match the
    // start of "at the rate" and leave "the" to be read as the domain.
    for (const AtMarker& marker : atMarkers()) {
        const int n = int(marker.words.size());
        if (i + n > int(tokens.size()))
            continue;
        bool matches = true;
        for (int k = 0; k < n && matches; ++k) {
            const Token& token = tokens[size_t(i + k)];
            // Punctuation may follow only the last word of a longer phrase, so "at sign, gmail dot
            // com" still counts.
            matches = token.lower == marker.words[k] && (k == 0 || token.piece.leading.isEmpty())
                && (k == n - 1 || token.piece.trailing.isEmpty());
        }
        if (matches)
            return std::make_pair(i + n - 1, marker.explicitSign);
    }
    return std::nullopt;
}

std::optional<std::pair<QString, int>> readDomain(const std::vector<Token>& tokens, int i)
{
    if (i >= int(tokens.size()) || !tokens[size_t(i)].piece.leading.isEmpty())
        return std::nullopt;
    const QString& first = tokens[size_t(i)].lower;
    // A token such as "gmail.com" is complete by itself. "mail.acme" is not, as "acme" is no known
    // ending, but it can still grow through a following "dot com".
    if (first.contains(QLatin1Char('.')) && isDomain(first))
        return std::make_pair(first, i);
    if (!isLocalWord(tokens[size_t(i)]))
        return std::nullopt;
    QStringList labels {first};
    int j = i;
    while (j + 2 < int(tokens.size())) {
        const Token& here = tokens[size_t(j)];
        const Token& dot = tokens[size_t(j + 1)];
        const Token& next = tokens[size_t(j + 2)];
        // Later labels need only be plain words, because "at" is also a top-level domain: "acme
        // dot at" reads as "acme.at". Punctuation after a label ends the domain there.
        if (!here.piece.trailing.isEmpty() || !dot.hasBareEdges() || dot.lower != QLatin1String("dot")
            || !next.piece.leading.isEmpty() || !isPlainWord(next))
            break;
        labels << next.lower;
        j += 2;
    }
    // A spoken label can hold dots of its own, as in "yahoo dot co.uk", so the joined text is
    // split and checked again as a whole.
    const QString domain = labels.join(QLatin1Char('.'));
    if (labels.size() < 2 || !isDomain(domain))
        return std::nullopt;
    return std::make_pair(domain, j);
}

// Looks at up to four tokens before s, ignoring their punctuation. In "email this to mira at acme
// dot com" the word "email" is three tokens before "mira" and counts.
bool hasLeadIn(const std::vector<Token>& tokens, int s)
{
    for (int k = std::max(0, s - 4); k < s; ++k) {
        if (kLeadIns.contains(tokens[size_t(k)].lower))
            return true;
    }
    return false;
}

struct Match
{
    QString address;
    int start;
    int end;
};

// Reads an address whose local part begins at s. The match may start before s when a saved address
// covers earlier words, but not before floor.
std::optional<Match> matchAddress(const std::vector<Token>& tokens, int s, int floor, const SavedAddressIndex& saved)
{
    const auto local = readLocalPart(tokens, s);
    if (!local || !tokens[size_t(local->second)].piece.trailing.isEmpty())
        return std::nullopt;
    const auto marker = readAtMarker(tokens, local->second + 1);
    if (!marker)
        return std::nullopt;
    const auto domain = readDomain(tokens, marker->first + 1);
    if (!domain)
        return std::nullopt;

    QString localPart = local->first;
    int start = s;
    bool evidence = kMailProviders.contains(domain->first) || marker->second || hasLeadIn(tokens, s);
    // Dictation may split a saved name into several words, so the saved spelling replaces what was
    // read, in lower case, and the start moves with it.
    if (const auto extended = saved.extendLocal(tokens, local->second, floor, domain->first)) {
        localPart = extended->first;
        start = extended->second;
        // Catches saved local parts with punctuation: "mira dot stone" was read as "mira.stone",
        // whereas running the words together gives "miradotstone".
        evidence = true;
    } else if (saved.holds(localPart.toLower(), domain->first)) {
        evidence = true;
    }
    if (!evidence)
        return std::nullopt;
    return Match {localPart + QLatin1Char('@') + domain->first, start, domain->second};
}

QString fold(const QString& line, const SavedAddressIndex& saved)
{
    std::vector<Token> tokens;
    for (const QString& piece : WordPieces::splitAtSpaces(line)) {
        Token token {WordPieces::cut(piece, startsCore, Text::isLetterOrNumber), {}};
        token.lower = token.piece.core.toLower();
        tokens.push_back(std::move(token));
    }
    // The shortest address takes three tokens, as in "mira at gmail.com".
    if (tokens.size() < 3)
        return line;

    std::vector<std::pair<int, QString>> output; // (first token index, piece)
    int floor = 0;
    int i = 0;
    while (i < int(tokens.size())) {
        if (const auto match = matchAddress(tokens, i, floor, saved)) {
            // A match can reach back over words already written out. In the "mira stone" case
            // "mira" was emitted before the match at "stone" was found, and would otherwise stand
            // in front of the address as well.
            while (!output.empty() && output.back().first >= match->start)
                output.pop_back();
            output.emplace_back(match->start,
                tokens[size_t(match->start)].piece.leading + match->address
                    + tokens[size_t(match->end)].piece.trailing);
            floor = match->end + 1;
            i = match->end + 1;
        } else {
            output.emplace_back(i, tokens[size_t(i)].piece.text);
            ++i;
        }
    }
    QStringList pieces;
    for (const auto& entry : output)
        pieces << entry.second;
    return pieces.join(QLatin1Char(' '));
}

} // namespace

QString apply(const QString& text, const QStringList& savedAddresses)
{
    static const Regex standaloneAt(QStringLiteral("(?i)\\bat\\b"));
    // Every at-phrase begins with the word "at", so a text without it cannot change and skips the
    // splitting and indexing.
    if (!standaloneAt.contains(text))
        return text;
    const SavedAddressIndex saved(savedAddresses);
    // Lines are folded separately, so no address spans a line break and a lead-in word on the line
    // above does not count.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = fold(line, saved);
    return lines.join(QLatin1Char('\n'));
}

} // namespace SpokenEmailFolder
