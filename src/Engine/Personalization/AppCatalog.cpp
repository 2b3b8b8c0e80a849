/*
 * Builds the tables of known applications and websites and answers lookups in them. Each row is
 * assembled by app() or site(), which copy one of five shared styles into it. entries() joins the
 * two tables and entry() searches the joined list, while seedProfiles() walks the application rows
 * alone and turns the marked ones into profiles with new ids.
 */
#include "Engine/Personalization/AppCatalog.h"

namespace {

using Capitalization = FormattingStyle::Capitalization;
using Punctuation = FormattingStyle::Punctuation;

// Sets six fields; the rest of the style keeps the defaults of FormattingStyle. The four flags
// share the type bool, so the compiler does not notice when a call passes them in the wrong order.
FormattingStyle recipe(Capitalization capitalization, Punctuation punctuation, bool codeMode, bool spokenCommands,
    bool numbersAsDigits, bool spokenSymbols)
{
    FormattingStyle style;
    style.capitalization = capitalization;
    style.punctuation = punctuation;
    style.codeMode = codeMode;
    style.spokenCommands = spokenCommands;
    style.numbersAsDigits = numbersAsDigits;
    style.spokenSymbols = spokenSymbols;
    return style;
}

// Lets a table row pick its style by a short tag; styleOf() maps each tag to the accessor of the
// same name in AppCatalog::Recipe. A new recipe needs a tag here, a case there and an accessor.
enum class R { chat, write, code, lowercase, prompt };

const FormattingStyle& styleOf(R recipe)
{
    switch (recipe) {
    case R::chat:
        return AppCatalog::Recipe::chat();
    case R::write:
        return AppCatalog::Recipe::write();
    case R::code:
        return AppCatalog::Recipe::code();
    case R::lowercase:
        return AppCatalog::Recipe::lowercase();
    case R::prompt:
        break;
    }
    return AppCatalog::Recipe::prompt();
}

AppCatalog::Entry app(const char* name, const char* desktopId, StyleCategory category, R recipe, bool seeds)
{
    // The row's name doubles as the appName of its match, and the host stays absent.
    const QString title = QString::fromUtf8(name);
    return {title, {QString::fromUtf8(desktopId), title, std::nullopt}, category, styleOf(recipe), seeds};
}

// The match holds a host alone, so namesSameTarget() pairs the row only with matches that carry no
// application id. Website rows are never marked for seeding.
AppCatalog::Entry site(const char* name, const char* host, StyleCategory category, R recipe)
{
    return {QString::fromUtf8(name), {std::nullopt, std::nullopt, QString::fromUtf8(host)}, category, styleOf(recipe),
        false};
}

} // namespace

namespace AppCatalog {

QString Entry::id() const
{
    if (match.bundleID)
        return *match.bundleID;
    // The prefix keeps the two kinds of row apart: Slack the application gives "slack", Slack the
    // website "site:app.slack.com".
    return QStringLiteral("site:") + match.host.value_or(QString());
}

namespace Recipe {

const FormattingStyle& chat()
{
    static const FormattingStyle style
        = recipe(Capitalization::sentence, Punctuation::minimal, false, false, false, false);
    return style;
}

const FormattingStyle& write()
{
    static const FormattingStyle style = recipe(Capitalization::sentence, Punctuation::full, false, true, false, false);
    return style;
}

// The only recipe with codeMode or spokenSymbols on. FormattingStyle::summary() describes it as
// "As spoken · minimal punctuation · digits & symbols · code mode".
const FormattingStyle& code()
{
    static const FormattingStyle style
        = recipe(Capitalization::asSpoken, Punctuation::minimal, true, false, true, true);
    return style;
}

const FormattingStyle& lowercase()
{
    static const FormattingStyle style
        = recipe(Capitalization::lowercase, Punctuation::minimal, false, false, false, false);
    return style;
}

const FormattingStyle& prompt()
{
    static const FormattingStyle style = recipe(Capitalization::sentence, Punctuation::full, false, false, true, false);
    return style;
}

} // namespace Recipe

// NOTE: the ids are desktop-entry ids. Applications that exist on Linux carry their usual
// desktop id; the desktop's own counterparts stand in for the built-in macOS applications;
// applications without a Linux build keep their original identifier, which no installed
// desktop entry has, so they are never seeded.
const std::vector<Entry>& apps()
{
    using C = StyleCategory;
    // The last argument marks the rows that seedProfiles() may turn into profiles; a row without
    // the mark is still found by entry(). Row order matters twice: seeded profiles follow it, and
    // entry() stops at the first match, so a second row with the same id, ignoring case, would not
    // be reached.
    static const std::vector<Entry> rows {
        app("Slack", "slack", C::work, R::chat, true),
        app("Mail", "org.gnome.Evolution", C::work, R::write, true),
        app("Outlook", "com.microsoft.Outlook", C::work, R::write, true),
        app("Spark", "com.readdle.smartemail-Mac", C::work, R::write, false),
        app("Notion", "notion.id", C::work, R::write, true),
        app("Linear", "com.linear", C::work, R::chat, true),
        app("Figma", "com.figma.Desktop", C::work, R::chat, false),
        app("Zoom", "Zoom", C::work, R::chat, false),
        app("ChatGPT", "com.openai.chat", C::work, R::prompt, true),
        app("Claude", "com.anthropic.claudefordesktop", C::work, R::prompt, true),
        app("VS Code", "code", C::code, R::code, true),
        app("Cursor", "cursor", C::code, R::code, true),
        app("Terminal", "org.gnome.Terminal", C::code, R::code, true),
        app("iTerm", "com.googlecode.iterm2", C::code, R::code, true),
        app("Warp", "dev.warp.Warp", C::code, R::code, true),
        app("Ghostty", "com.mitchellh.ghostty", C::code, R::code, true),
        app("Zed", "dev.zed.Zed", C::code, R::code, true),
        app("Xcode", "com.apple.dt.Xcode", C::code, R::code, true),
        app("Android Studio", "jetbrains-studio", C::code, R::code, false),
        app("IntelliJ IDEA", "jetbrains-idea", C::code, R::code, false),
        app("PyCharm", "jetbrains-pycharm", C::code, R::code, false),
        app("Messages", "sm.puri.Chatty", C::social, R::chat, true),
        app("WhatsApp", "net.whatsapp.WhatsApp", C::social, R::chat, true),
        app("Discord", "discord", C::social, R::chat, true),
        app("Telegram", "org.telegram.desktop", C::social, R::chat, true),
        app("Signal", "signal-desktop", C::social, R::chat, false),
        app("Notes", "org.gnome.Notes", C::personal, R::write, true),
        app("Obsidian", "obsidian", C::personal, R::write, true),
        app("Bear", "net.shinyfrog.bear", C::personal, R::write, true),
        app("Reminders", "org.gnome.Todo", C::personal, R::chat, true),
        app("Things", "com.culturedcode.ThingsMac", C::personal, R::chat, true),
        app("Text Editor", "org.gnome.TextEditor", C::personal, R::write, false),
    };
    return rows;
}

const std::vector<Entry>& sites()
{
    using C = StyleCategory;
    static const std::vector<Entry> rows {
        site("Gmail", "mail.google.com", C::work, R::write),
        site("Google Docs", "docs.google.com", C::work, R::write),
        site("Outlook", "outlook.office.com", C::work, R::write),
        site("Slack", "app.slack.com", C::work, R::chat),
        site("Notion", "notion.so", C::work, R::write),
        site("Linear", "linear.app", C::work, R::chat),
        site("ChatGPT", "chatgpt.com", C::work, R::prompt),
        site("Claude", "claude.ai", C::work, R::prompt),
        site("GitHub", "github.com", C::code, R::code),
        site("X", "x.com", C::social, R::lowercase),
        site("LinkedIn", "linkedin.com", C::social, R::write),
        site("Reddit", "reddit.com", C::social, R::write),
        site("Instagram", "instagram.com", C::social, R::chat),
        site("Discord", "discord.com", C::social, R::chat),
        site("WhatsApp Web", "web.whatsapp.com", C::social, R::chat),
        site("Substack", "substack.com", C::personal, R::write),
        site("Medium", "medium.com", C::personal, R::write),
    };
    return rows;
}

const std::vector<Entry>& entries()
{
    // Calling apps() and sites() here makes sure both tables exist before they are joined. The
    // rows are copies, so an address taken from entries() differs from that of the same row in
    // apps().
    static const std::vector<Entry> all = [] {
        std::vector<Entry> rows = apps();
        rows.insert(rows.end(), sites().begin(), sites().end());
        return rows;
    }();
    return all;
}

const QSet<QString>& legacyTargets()
{
    static const QSet<QString> targets {
        QStringLiteral("code"), QStringLiteral("cursor"), QStringLiteral("org.gnome.Terminal")};
    return targets;
}

std::optional<Entry> entry(const FormattingProfile::Match& match)
{
    // A match with both an application id and a non-empty host finds no row, since application
    // rows have no host and website rows no id.
    for (const Entry& row : entries()) {
        if (row.match.namesSameTarget(match))
            return row;
    }
    return std::nullopt;
}

std::vector<FormattingProfile> seedProfiles(const std::function<bool(const QString&)>& isAppInstalled)
{
    std::vector<FormattingProfile> profiles;
    for (const Entry& row : apps()) {
        // The mark is tested first, so isAppInstalled is asked only about rows that could be
        // seeded.
        if (!row.seeds || !isAppInstalled(row.match.bundleID.value_or(QString())))
            continue;
        // The values follow the field order of FormattingProfile, the third being isEnabled. New
        // ids are made on each call, so calling twice yields separate profiles for the same
        // application.
        profiles.push_back({QUuid::createUuid(), row.name, true, row.match, row.style, row.category});
    }
    return profiles;
}

} // namespace AppCatalog
