/*
 * Checks how a formatting profile is read from JSON and written back. The rows start from one
 * valid object and add, drop or spoil a field, which shows which faults are forgiven and which
 * make the whole profile unreadable. Further tests cover an empty match, a full round trip, and a
 * list in which one unreadable profile costs the whole result.
 */
#include "Engine/Personalization/FormattingProfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Text that isn't valid JSON yields an empty object here rather than an error, so a slip in a
// test's literal shows up as missing fields.
QJsonValue parse(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

const char* const base
    = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Mail","match":{"bundleID":"org.gnome.Evolution"},"style":{}})";

// Cuts the closing brace off the base object, appends the extra text and closes it again. The
// extra must therefore start with a comma, as in ,"isEnabled":false, or be empty.
QByteArray with(const char* extra)
{
    QByteArray json(base);
    json.chop(1);
    return json + extra + "}";
}

} // namespace

class TestFormattingProfile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("category");
        QTest::newRow("minimal") << with("") << true << true << "other";
        QTest::newRow("disabled") << with(R"(,"isEnabled":false)") << true << false << "other";
        // A null flag reads like a missing one, which means enabled.
        QTest::newRow("enabled null") << with(R"(,"isEnabled":null)") << true << true << "other";
        QTest::newRow("category work") << with(R"(,"category":"work")") << true << true << "work";
        // Category is the forgiving field: an unknown word, wrong capitals or a number all read as
        // "other" and leave the profile readable.
        QTest::newRow("category capitalised") << with(R"(,"category":"Work")") << true << true << "other";
        QTest::newRow("category number") << with(R"(,"category":3)") << true << true << "other";
        // An id in lower case is accepted on reading, although writing uses upper case.
        QTest::newRow("lower-case id") << QByteArray(
            R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"x","match":{},"style":{}})")
                                       << true << true << "other";
        // Unlike the category, a flag of the wrong type makes the profile unreadable.
        QTest::newRow("enabled as text") << with(R"(,"isEnabled":"yes")") << false << false << "";
        QTest::newRow("no style") << QByteArray(
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","match":{}})")
                                  << false << false << "";
        // A fault inside the nested style or match is passed up and fails the whole profile.
        QTest::newRow("bad style value") << QByteArray(
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","match":{},
            "style":{"punctuation":"some"}})")
                                         << false << false << "";
        QTest::newRow("no id") << QByteArray(R"({"name":"x","match":{},"style":{}})") << false << false << "";
        QTest::newRow("malformed id") << QByteArray(R"({"id":"E621E1F8","name":"x","match":{},"style":{}})") << false
                                      << false << "";
        QTest::newRow("no name") << QByteArray(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","match":{},"style":{}})")
                                 << false << false << "";
        QTest::newRow("no match") << QByteArray(
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","style":{}})")
                                  << false << false << "";
        QTest::newRow("host as number") << QByteArray(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x",
            "match":{"host":7},"style":{}})")
                                        << false << false << "";
    }

    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(bool, enabled);
        QFETCH(QString, category);
        const auto profile = FormattingProfile::fromJson(parse(json));
        QCOMPARE(profile.has_value(), readable);
        // Unreadable rows end here; their remaining columns are only placeholders.
        if (!profile)
            return;
        QCOMPARE(profile->isEnabled, enabled);
        QCOMPARE(toString(profile->category), category);
        // Every readable row has an empty style object, which must read as the standard style.
        QCOMPARE(profile->style, FormattingStyle::standard());
    }

    void emptyMatchStaysEmpty()
    {
        const auto match = FormattingProfile::Match::fromJson(parse(R"({"appName":null})"));
        QVERIFY(match);
        QCOMPARE(*match, FormattingProfile::Match());
        // A null name is read as absent and is then left out on writing, so the object comes back
        // empty.
        QCOMPARE(match->toJson(), QJsonObject());
    }

    void roundTripKeepsEveryField()
    {
        // The values differ from the defaults where they can, with the profile disabled and in a
        // category other than "other", so a field lost on the way would break the equality.
        FormattingProfile profile {QUuid::createUuid(), QStringLiteral("Docs"), false,
            {std::nullopt, QStringLiteral("Browser"), QStringLiteral("docs.example.com")}, FormattingStyle::standard(),
            StyleCategory::personal};
        profile.style.numbersAsDigits = true;
        const QJsonObject json = profile.toJson();
        QCOMPARE(json.value(QStringLiteral("id")).toString(), profile.id.toString(QUuid::WithoutBraces).toUpper());
        // An absent id is written as no key at all, not as null.
        QVERIFY(!json.value(QStringLiteral("match")).toObject().contains(QStringLiteral("bundleID")));
        QCOMPARE(FormattingProfile::fromJson(json), std::optional(profile));

        FormattingProfile renamed = profile;
        renamed.match.appName = QStringLiteral("Other");
        QVERIFY(!(renamed == profile));
    }

    void oneBadProfileSpoilsTheList()
    {
        const QByteArray good = with("");
        // The same profile twice is accepted: the list neither rejects nor merges repeated ids.
        QCOMPARE(FormattingProfile::decodeList(parse("[" + good + "," + good + "]"))->size(), size_t(2));
        QVERIFY(!FormattingProfile::decodeList(parse("[" + good + R"(,{"name":"x"}])")));
        // A single profile object is not taken as a list of one.
        QVERIFY(!FormattingProfile::decodeList(parse(good)));
    }
};

QTEST_GUILESS_MAIN(TestFormattingProfile)
#include "TestFormattingProfile.moc"
