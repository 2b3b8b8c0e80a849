/*
 * Checks the style presets, the app catalog, the style tabs and the decoding of saved profiles
 * against each other, without a model or user data. One function evaluates all checks into a list
 * of names and outcomes, and another prints that list and counts the failures. A failed check does
 * not stop the ones after it, so each guards its own preconditions, such as a decode that gave
 * nothing.
 */
#include "Eval/PresetChecks.h"

#include "Engine/Personalization/AppCatalog.h"
#include "Engine/Personalization/FormattingProfile.h"
#include "Engine/Personalization/PersonalizationStore.h"
#include "Engine/Personalization/StylePreset.h"
#include "Engine/Personalization/StyleTab.h"
#include "Platform/Foundation/JsonCoding.h"

#include <QJsonDocument>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace {

// A saved profile with no category key. Its false keepEmoji and removeFillers and its casual tone
// matter as well: the last check in collect() relies on them.
const char* const legacyDocument = R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Old","isEnabled":true,
"match":{"bundleID":"org.gnome.Evolution"},"style":{"capitalization":"sentence","punctuation":"full",
"keepEmoji":false,"removeFillers":false,"codeMode":false,"spokenCommands":false,"paragraphs":"singleBlock",
"detectLists":false,"tone":"casual","numbersAsDigits":false,"spokenSymbols":false,"customExample":""}}])";

// Only the id is filled in, so style() has nothing else to go by.
FormattingStyle presetStyle(const char* id)
{
    return StylePreset {QString::fromLatin1(id), {}, {}}.style();
}

// Tabs without a category add nothing and duplicates collapse, so a caller that cares about a
// particular tab must search the list itself.
QSet<StyleCategory> tabCategories(const std::vector<StyleTab>& tabs)
{
    QSet<StyleCategory> categories;
    for (const StyleTab tab : tabs) {
        if (const auto category = StyleTabs::category(tab))
            categories.insert(*category);
    }
    return categories;
}

std::optional<std::vector<FormattingProfile>> decodeLegacy()
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(legacyDocument));
    // Text that fails to parse gives a null document, which is not an array, so it ends here too.
    if (!document.isArray())
        return std::nullopt;
    return FormattingProfile::decodeList(document.array());
}

// Builds a catalog app's profile under the code category, then saves and reloads it. Only category
// and style are compared.
bool movedProfileSurvives()
{
    const auto claude = std::find_if(AppCatalog::apps().begin(), AppCatalog::apps().end(),
        [](const AppCatalog::Entry& row) { return row.name == QLatin1String("Claude"); });
    // A catalog without this entry fails the check instead of dereferencing the end iterator.
    if (claude == AppCatalog::apps().end())
        return false;
    const FormattingProfile moved {QUuid::createUuid(), QStringLiteral("Claude"), true,
        {claude->match.bundleID, std::nullopt, std::nullopt}, AppCatalog::Recipe::prompt(), StyleCategory::code};
    // Goes through real bytes, not just the JSON object, so writing and parsing the text are
    // covered as well.
    const QByteArray bytes = JsonCoding::compact(QJsonDocument(moved.toJson()));
    const auto decoded = FormattingProfile::fromJson(QJsonDocument::fromJson(bytes).object());
    return decoded && decoded->category == StyleCategory::code && decoded->style == moved.style;
}

} // namespace

namespace PresetChecks {

// The order of the pushes is the order in which results are printed.
std::vector<Check> collect()
{
    std::vector<Check> checks;
    // Turns each preset into a style and back into an id. Two presets with the same style would
    // fail here, since identify() can return only one of their ids.
    for (const StylePreset& preset : StylePreset::all())
        checks.push_back({QStringLiteral("preset “%1” identifies as itself").arg(preset.label),
            StylePreset::identify(preset.style()) == std::optional(preset.id)});

    checks.push_back({QStringLiteral("Neutral is the untouched default"),
        StylePreset::equal(presetStyle("neutral"), FormattingStyle::standard())});

    // Sets three fields away from neutral use and still expects "neutral", so identify() has to
    // ignore tone, detectLists and customExample.
    FormattingStyle dormant;
    dormant.tone = FormattingStyle::Tone::casual;
    dormant.detectLists = true;
    dormant.customExample = QStringLiteral("hi");
    checks.push_back({QStringLiteral("dormant cloud fields don't disturb the preset match"),
        StylePreset::identify(dormant) == std::optional(QStringLiteral("neutral"))});

    // One changed field must leave no match at all. This relies on the code preset having
    // removeFillers on; otherwise the assignment changes nothing and the check fails.
    FormattingStyle tuned = presetStyle("code");
    tuned.removeFillers = false;
    checks.push_back({QStringLiteral("a tuned preset reads as Custom"), !StylePreset::identify(tuned).has_value()});

    const std::vector<FormattingProfile> starters = FormattingProfile::starterPresets();
    int appRules = 0;
    bool allHaveIds = true;
    for (const FormattingProfile& profile : starters) {
        // Website rules have no bundle id to look for, so they are left out of both tallies.
        if (profile.match.host)
            continue;
        ++appRules;
        allHaveIds = allHaveIds && profile.match.bundleID.has_value();
    }
    // The count is needed because allHaveIds stays true when there are no app rules at all.
    checks.push_back({QStringLiteral("starter seeding is app-rules-only"), appRules > 0 && allHaveIds});

    const auto& entries = AppCatalog::entries();
    checks.push_back({QStringLiteral("every catalog style actually changes something"),
        std::all_of(entries.begin(), entries.end(),
            [](const AppCatalog::Entry& row) { return !StylePreset::equal(row.style, FormattingStyle::standard()); })});

    QSet<QString> keys;
    for (const AppCatalog::Entry& row : entries)
        keys.insert(row.id());
    // A set drops repeats, so two rows with one id make it smaller than the list.
    checks.push_back({QStringLiteral("catalog targets are unique"), keys.size() == qsizetype(entries.size())});

    // Kept for two checks: the category default here and the hidden options at the end.
    const std::optional<std::vector<FormattingProfile>> legacy = decodeLegacy();
    checks.push_back({QStringLiteral("a profile saved before categories still decodes"),
        legacy && legacy->size() == 1 && legacy->front().category == StyleCategory::other});

    const std::vector<StyleTab> tabs(StyleTabs::all().begin(), StyleTabs::all().end());
    const QSet<StyleCategory> allCategories(allStyleCategories().begin(), allStyleCategories().end());
    // Set equality works both ways: a category without a tab fails, and so does a tab whose
    // category is not listed.
    checks.push_back({QStringLiteral("every category has a tab"), tabCategories(tabs) == allCategories});

    bool leavable = true;
    for (const StyleCategory category : allStyleCategories()) {
        const std::vector<StyleTab> destinations = StyleTabs::destinations(category);
        // From each category, the destinations must cover all the others but not itself. The
        // everywhere tab is searched for separately, because the category sets can't show a tab
        // that has no category.
        QSet<StyleCategory> expected = tabCategories(tabs);
        expected.remove(category);
        leavable = leavable && tabCategories(destinations) == expected
            && std::find(destinations.begin(), destinations.end(), StyleTab::everywhere) == destinations.end();
    }
    checks.push_back({QStringLiteral("every shelf can be left for any other"), leavable});

    checks.push_back(
        {QStringLiteral("a moved profile keeps its style and lands on its new shelf"), movedProfileSurvives()});

    // Stays false when the old profile didn't decode, so that failure shows up in this check too.
    bool normalized = false;
    if (legacy && !legacy->empty()) {
        const FormattingStyle style = PersonalizationStore::withHiddenOptions(legacy->front().style);
        // The first two were saved as false and must come back true, while the casual tone must be
        // kept.
        normalized = style.keepEmoji && style.removeFillers && style.tone == FormattingStyle::Tone::casual;
    }
    checks.push_back({QStringLiteral("hidden options normalize to their defaults"), normalized});
    return checks;
}

// Returns the tallies and leaves it to the caller to decide what a failure means.
Counts run(QTextStream& out)
{
    const std::vector<Check> checks = collect();
    Counts counts;
    for (const Check& check : checks) {
        out << (check.ok ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) << check.name << '\n';
        ++counts.checked;
        if (!check.ok)
            ++counts.failures;
    }
    out.flush();
    return counts;
}

} // namespace PresetChecks
