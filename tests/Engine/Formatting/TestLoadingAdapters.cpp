/*
 * Checks the thin layers that join model loading to a hub client and a tokenizer library. The hub
 * tests send requests through CurlHttpClient to a test server, then look at what the server saw.
 * The tokenizer tests put scripted objects behind TransformersLoader and TokenizerBridge, then
 * look at what was passed down and which error type comes back up. Each test builds its own
 * objects, so the order of the tests does not matter.
 */
#include "Engine/Formatting/HubBridge.h"
#include "Engine/Formatting/TokenizerBridge.h"
#include "Engine/Formatting/TransformersLoader.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/LanguageModel/TokenizerLibrary.h"
#include "Platform/LanguageModel/TokenizerLibraryUnavailable.h"
#include "Platform/ModelHub/ModelHubClient.h"
#include "Platform/ModelHub/ModelHubError.h"
#include "support/TestHttpServer.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// A library tokenizer whose chat template fails as the test says.
class ScriptedTokenizer final : public Tokenizer
{
public:
    // Picks the error that applyChatTemplate throws: true for the library's missing template
    // error, false for a plain LanguageModelError. Set it before the tokenizer is moved into a
    // bridge.
    bool missingTemplate = true;

    // The single token is the length of the text, so "abc" becomes {3} and a test can tell that
    // the call reached this object.
    QList<int> encode(const QString& text, bool) const override { return {int(text.size())}; }
    QString decode(const QList<int>& tokens, bool) const override { return QString::number(tokens.size()); }
    std::optional<int> tokenToId(const QString&) const override { return 7; }
    std::optional<QString> idToToken(int) const override { return QStringLiteral("<x>"); }
    std::optional<QString> bosToken() const override { return QStringLiteral("<bos>"); }
    std::optional<QString> eosToken() const override { return QStringLiteral("<eos>"); }
    std::optional<QString> unknownToken() const override { return std::nullopt; }
    QList<int> applyChatTemplate(
        const QList<QVariantMap>&, const QList<QJsonObject>&, const QVariantMap&) const override
    {
        if (missingTemplate)
            throw TokenizerLibraryMissingTemplate();
        throw LanguageModelError(QStringLiteral("template syntax error"));
    }
};

class ScriptedLibrary final : public TokenizerLibrary
{
public:
    QString folder;
    bool strict = false;

    std::unique_ptr<Tokenizer> load(const QString& modelFolder, bool strictMode) override
    {
        folder = modelFolder;
        strict = strictMode;
        return std::make_unique<ScriptedTokenizer>();
    }
};

} // namespace

// The three adapters between the runtime, the hub client and the tokenizer library.
class TestLoadingAdapters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void invalidRepositoryFailsBeforeFetching()
    {
        // The server is here only to prove, by its empty request list, that the identifier was
        // rejected before any traffic. The name used below has no owner part before a slash.
        TestHttpServer server([](const TestHttpServer::Request&) { return TestHttpServer::Response {}; });
        CurlHttpClient http;
        QTemporaryDir cache;
        ModelHubClient hub(http, cache.path(), server.baseUrl());
        HubBridge bridge(hub);
        try {
            bridge.download(QStringLiteral("gemma-4-e2b-it-4bit"), std::nullopt, {}, false, {});
            QFAIL("no error");
        } catch (const LanguageModelError& error) {
            QCOMPARE(error.description(), QStringLiteral("invalid repository identifier: gemma-4-e2b-it-4bit"));
        }
        QVERIFY(server.requests().isEmpty());
    }

    void revisionDefaultsToMain()
    {
        TestHttpServer server([](const TestHttpServer::Request&) {
            TestHttpServer::Response response;
            response.body = R"({"sha":"0123456789abcdef0123456789abcdef01234567","siblings":[]})";
            return response;
        });
        CurlHttpClient http;
        QTemporaryDir cache;
        ModelHubClient hub(http, cache.path(), server.baseUrl());
        // A repository of no files fails the download, after the listing.
        QVERIFY_THROWS_EXCEPTION(
            ModelHubError, HubBridge(hub).download(QStringLiteral("owner/name"), std::nullopt, {}, true, {}));
        // The revision passed was std::nullopt, so "main" in the path comes from the code under
        // test, and the question mark shows that the revision name ends there.
        QVERIFY(server.requests().first().path.startsWith("/api/models/owner/name/revision/main?"));
    }

    void loaderWrapsTheStrictLibraryTokenizer()
    {
        ScriptedLibrary library;
        TransformersLoader loader(library);
        std::unique_ptr<Tokenizer> tokenizer = loader.load(QStringLiteral("/models/tiny"));
        QCOMPARE(library.folder, QStringLiteral("/models/tiny"));
        QVERIFY(library.strict);
        QVERIFY(dynamic_cast<TokenizerBridge*>(tokenizer.get()));
        QCOMPARE(tokenizer->encode(QStringLiteral("abc"), true), QList<int> {3});
        QCOMPARE(tokenizer->eosToken(), std::optional<QString>(QStringLiteral("<eos>")));
        // The scripted tokenizer throws TokenizerLibraryMissingTemplate by default, so seeing
        // MissingChatTemplateError proves that the wrapper translated it.
        QVERIFY_THROWS_EXCEPTION(MissingChatTemplateError, tokenizer->applyChatTemplate({}, {}, {}));
    }

    void otherTemplateErrorsPassUnchanged()
    {
        auto upstream = std::make_unique<ScriptedTokenizer>();
        upstream->missingTemplate = false;
        TokenizerBridge bridge(std::move(upstream));
        try {
            bridge.applyChatTemplate({}, {}, {});
            QFAIL("no error");
        } catch (const MissingChatTemplateError&) {
            // The error must keep its type as well as its text. This handler stands before the
            // general one so that a wrong translation is not taken for the expected error.
            QFAIL("wrong error");
        } catch (const LanguageModelError& error) {
            QCOMPARE(error.description(), QStringLiteral("template syntax error"));
        }
    }

    void noTokenizerLibraryOnThisSystem()
    {
        TokenizerLibraryUnavailable library;
        TransformersLoader loader(library);
        QVERIFY_THROWS_EXCEPTION(LanguageModelError, loader.load(QStringLiteral("/models/tiny")));
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file. The
// guiless main gives the tests a QCoreApplication, so no display is required.
QTEST_GUILESS_MAIN(TestLoadingAdapters)
#include "TestLoadingAdapters.moc"
