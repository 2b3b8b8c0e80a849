/*
 * Writes small model files, intact or damaged in one chosen way, and checks what the reader, the
 * model loader and the engine router make of them. The lower tests look at the binary format
 * through WhisperModelFile, the next ones load a folder through WhisperModel, and the last goes
 * through the router to its fallback. A refusal has to be a SpeechEngineError whose description
 * contains the row's reason, so a file turned down for another cause fails the test too.
 */
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/SpeechEngineRouter.h"
#include "Platform/Speech/Whisper/WhisperModel.h"
#include "Platform/Speech/Whisper/WhisperModelFile.h"
#include "WhisperModelWriter.h"
#include "WhisperTinyModel.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

// Qt's meta-type system has to know these types before table columns can carry them.
Q_DECLARE_METATYPE(WhisperDataType)
Q_DECLARE_METATYPE(std::function<void(WhisperTinyModel&)>)

namespace {

// Copies the items byte for byte in the machine's own order. The template argument fixes the
// width: rawBytes<std::uint32_t>({6}) is four bytes, the same 6 as std::uint16_t only two.
// QByteArray takes its own copy, so the local vector may go.
template <typename T> QByteArray rawBytes(std::initializer_list<T> values)
{
    const std::vector<T> items(values);
    return QByteArray(reinterpret_cast<const char*>(items.data()), qsizetype(items.size() * sizeof(T)));
}

} // namespace

class TestWhisperModelFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEveryItemType_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<WhisperDataType>("type");
        QTest::addColumn<QByteArray>("payload");

        // In half precision 0x3C00 has exponent 15 with a bias of 15, which is 1, and 0x3800 has
        // exponent 14, which is 0.5. The bits 0xC000 mean −2 in both 16-bit formats, so the first
        // and third values are what tells the two decoders apart.
        const std::uint16_t halfOne = 0x3C00, halfMinusTwo = 0xC000, halfHalf = 0x3800;
        const std::uint16_t bfOne = 0x3F80, bfMinusTwo = 0xC000, bfHalf = 0x3F00;
        QTest::newRow("float32") << 6 << WhisperDataType::float32 << rawBytes<float>({1.0f, -2.0f, 0.5f});
        QTest::newRow("float16") << 6 << WhisperDataType::float16
                                 << rawBytes<std::uint16_t>({halfOne, halfMinusTwo, halfHalf});
        QTest::newRow("bfloat16") << 6 << WhisperDataType::bfloat16
                                  << rawBytes<std::uint16_t>({bfOne, bfMinusTwo, bfHalf});
        QTest::newRow("int8") << 6 << WhisperDataType::int8 << rawBytes<std::int8_t>({1, -2, 0});
        QTest::newRow("int16") << 6 << WhisperDataType::int16 << rawBytes<std::int16_t>({1, -2, 0});
        QTest::newRow("int32") << 6 << WhisperDataType::int32 << rawBytes<std::int32_t>({1, -2, 0});
        // The older version is given by item size instead of a type code, so sizes 4, 2 and 1 have
        // to come back as float32, int16 and int8.
        QTest::newRow("version 3, item size 4")
            << 3 << WhisperDataType::float32 << rawBytes<float>({1.0f, -2.0f, 0.5f});
        QTest::newRow("version 3, item size 2") << 3 << WhisperDataType::int16 << rawBytes<std::int16_t>({1, -2, 0});
        QTest::newRow("version 3, item size 1") << 3 << WhisperDataType::int8 << rawBytes<std::int8_t>({1, -2, 0});
    }

    void readsEveryItemType()
    {
        QFETCH(int, version);
        QFETCH(WhisperDataType, type);
        QFETCH(QByteArray, payload);
        WhisperModelWriter writer(version);
        writer.add("a/weight", {3}, type, payload);
        writer.addScalar("a/num_heads", 8);
        const QString path = m_dir.filePath(QStringLiteral("types.bin"));
        QVERIFY(writer.write(path));

        const auto file = WhisperModelFile::read(path);
        QCOMPARE(file.binaryVersion(), version);
        QCOMPARE(file.specName(), QStringLiteral("WhisperSpec"));
        // The weight and the scalar each count as a variable.
        QCOMPARE(file.variableCount(), std::size_t(2));
        const auto& tensor = file.require("a/weight");
        QCOMPARE(tensor.type, type);
        const auto values = tensor.toFloats();
        // The integer rows store 0 in third place, as 0.5 has no integer form.
        const bool integral
            = type == WhisperDataType::int8 || type == WhisperDataType::int16 || type == WhisperDataType::int32;
        QCOMPARE(values, (std::vector<float> {1.0f, -2.0f, integral ? 0.0f : 0.5f}));
        const auto& scalar = file.require("a/num_heads");
        // A scalar has no dimensions at all, which differs from a shape of {1}, yet it still
        // yields one value.
        QVERIFY(scalar.shape.empty());
        QCOMPARE(scalar.toFloats(), std::vector<float> {8.0f});
    }

    // The writer aliases the weight but not its scale. Asking for the scale under the alias's name
    // must still lead to the embedding's scale, since a weight read without the scale that belongs
    // to it would give wrong numbers.
    void followsAnAliasAndItsScale()
    {
        WhisperModelWriter writer;
        writer.addFloats("decoder/embeddings/weight", {2, 2}, {1, 2, 3, 4});
        writer.addFloats("decoder/embeddings/weight_scale", {2}, {10, 20});
        writer.alias("decoder/projection/weight", "decoder/embeddings/weight");
        const QString path = m_dir.filePath(QStringLiteral("alias.bin"));
        QVERIFY(writer.write(path));

        const auto file = WhisperModelFile::read(path);
        // Equal results mean that both names lead to one stored tensor and not to two copies.
        QCOMPARE(file.find("decoder/projection/weight"), file.find("decoder/embeddings/weight"));
        QCOMPARE(file.require("decoder/projection/weight_scale").toFloats(), (std::vector<float> {10, 20}));
        // The alias covers the weight, so another name under the same prefix stays absent.
        QVERIFY(!file.find("decoder/projection/bias"));
    }

    void refusesABrokenFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");

        WhisperModelWriter good;
        good.addFloats("a/weight", {4}, {1, 2, 3, 4});
        // The argument counts bytes dropped from the end. Ten bytes take the four after the
        // payload and six of the payload's own sixteen; the next row leaves three bytes, too few
        // even for the four-byte version.
        QTest::newRow("truncated payload") << good.bytes(4 + 6) << QStringLiteral("truncated");
        QTest::newRow("truncated header") << good.bytes(int(good.bytes().size()) - 3) << QStringLiteral("truncated");

        WhisperModelWriter mismatch;
        // Four float32 items need 16 bytes, and the payload has them, but the size field says 12.
        mismatch.add("a/weight", {4}, WhisperDataType::float32, rawBytes<float>({1, 2, 3, 4}), 12);
        QTest::newRow("num_bytes mismatch") << mismatch.bytes() << QStringLiteral("announces 12 bytes");

        WhisperModelWriter hugeCount;
        // The shape asks for about 2^64 items, or 2^66 bytes, which wraps in 64-bit arithmetic.
        // The row expects a refusal that speaks of the announced size, not a failed allocation.
        hugeCount.add("a/weight", {0xFFFFFFFFu, 0xFFFFFFFFu}, WhisperDataType::float32, {}, 0xFFFFFFF0u);
        QTest::newRow("corrupt shape") << hugeCount.bytes() << QStringLiteral("announces");

        // Built by hand: the four-byte version, then a two-byte string length of 0 where the first
        // name would start.
        QByteArray zeroLength = rawBytes<std::uint32_t>({6});
        zeroLength.append(rawBytes<std::uint16_t>({0}));
        QTest::newRow("zero string length") << zeroLength << QStringLiteral("length zero");

        WhisperModelWriter unknownType;
        // Payload and announced size agree at four bytes, so the type code is the one thing wrong.
        unknownType.add("a/weight", {1}, WhisperDataType(9), QByteArray(4, '\0'), 4);
        QTest::newRow("unknown type code") << unknownType.bytes() << QStringLiteral("unknown type code 9");

        QTest::newRow("newer version") << WhisperModelWriter(7).bytes() << QStringLiteral("binary version 7");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("truncated");
    }

    void refusesABrokenFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(QStringLiteral("broken.bin"));
        QFile file(path);
        // Opening for writing empties the file, so nothing of the previous row's bytes is left
        // behind.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Flushes the bytes to disk before the reader opens the same path.
        file.close();
        try {
            WhisperModelFile::read(path);
            // QFAIL records the failure and returns from the slot; it does not throw a
            // SpeechEngineError, so the handler below cannot mistake it for a refusal.
            QFAIL("a broken file was read");
        } catch (const SpeechEngineError& error) {
            QVERIFY2(error.description().contains(reason), qPrintable(error.description()));
            // The path has to be in the text as well, so that a user can tell which file is
            // broken.
            QVERIFY(error.description().contains(path));
        }
    }

    void refusesAFolderThatIsNotAWhisperModel_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("foreign spec") << WhisperModelWriter(6, "TransformerSpec").bytes()
                                      << QStringLiteral("not a Whisper model");
        QTest::newRow("newer revision") << WhisperModelWriter(6, "WhisperSpec", 4).bytes()
                                        << QStringLiteral("revision 4");
        // The header is right but there are no variables, so the refusal names a weight the loader
        // needs.
        QTest::newRow("no encoder") << WhisperModelWriter().bytes() << QStringLiteral("encoder/conv1/weight");
        // Empty bytes tell the test to write no file at all, unlike the empty file of the previous
        // test.
        QTest::newRow("no model.bin") << QByteArray() << QStringLiteral("can't be opened");
    }

    void refusesAFolderThatIsNotAWhisperModel()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // A new folder for each row, or the row without a model.bin would find the one written
        // before it.
        QTemporaryDir folder;
        if (!bytes.isEmpty()) {
            // The file object ends with this block and thereby closes and flushes the file before
            // the load.
            QFile file(folder.filePath(QStringLiteral("model.bin")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        try {
            WhisperModel::load(folder.path(), WhisperPrecision::float32);
            QFAIL("a foreign folder was loaded");
        } catch (const SpeechEngineError& error) {
            QVERIFY2(error.description().contains(reason), qPrintable(error.description()));
        }
    }

    // Each damage is refused at load with a line that names it, in both precisions, whatever the
    // numbers would have made the program allocate or compute.
    void refusesADamagedModel_data()
    {
        using Damage = std::function<void(WhisperTinyModel&)>;
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("reason");
        // The lambdas capture this pointer by value because they run after this function has
        // returned; the string literal it points to lives as long as the program.
        const auto gamma = "encoder/layer_0/ffn/layer_norm/gamma";
        QTest::newRow("intact") << Damage([](WhisperTinyModel&) {}) << 0 << QString();
        QTest::newRow("truncated") << Damage([](WhisperTinyModel&) {}) << 100 << QStringLiteral("truncated");
        QTest::newRow("NaN in a norm") << Damage([gamma](WhisperTinyModel& m) { m.variables[gamma].values[3] = NAN; })
                                       << 0 << QStringLiteral("layer_norm/gamma holds a value that is not a finite");
        QTest::newRow("infinite embedding")
            << Damage([](WhisperTinyModel& m) { m.variables["decoder/embeddings/weight"].values[0] = INFINITY; }) << 0
            << QStringLiteral("decoder/embeddings/weight holds");
        QTest::newRow("NaN weight") << Damage([](WhisperTinyModel& m) {
            m.variables["decoder/layer_0/ffn/linear_1/weight"].values[5] = NAN;
        }) << 0 << QStringLiteral("linear_1/weight holds");
        QTest::newRow("scalar where a vector belongs") << Damage([gamma](WhisperTinyModel& m) {
            // An empty shape with one value, where the loader expects one gamma for each column of
            // the width.
            m.variables[gamma] = {{}, {1.0f}};
        }) << 0 << QStringLiteral("layer_norm/gamma has the wrong shape");
        QTest::newRow("heads 1e30") << Damage([](WhisperTinyModel& m) {
            // Far outside the range of int, where C++ leaves the conversion from float undefined,
            // so the value must be judged while it is still a float.
            m.variables["decoder/num_heads"].values = {1e30f};
        }) << 0 << QStringLiteral("decoder/num_heads is 1e+30");
        QTest::newRow("heads NaN") << Damage([](WhisperTinyModel& m) {
            // NaN compares false with both ends of a range, so a check written as "too small or
            // too large" would let it pass.
            m.variables["encoder/num_heads"].values = {NAN};
        }) << 0 << QStringLiteral("encoder/num_heads is nan");
        QTest::newRow("heads a vector") << Damage([](WhisperTinyModel& m) {
            // One value in a shape of {1} is a vector, and is refused although its number would
            // do.
            m.variables["encoder/num_heads"] = {{1}, {2.0f}};
        }) << 0 << QStringLiteral("not a scalar");
        QTest::newRow("width not a multiple of the heads")
            << Damage([](WhisperTinyModel& m) { m.variables["encoder/num_heads"].values = {3.0f}; }) << 0
            << QStringLiteral("not a multiple of its heads");
        // Replaces the whole model by one whose tables are consistently one position too long, so
        // the limit itself is what refuses it.
        QTest::newRow("enlarged audio positions") << Damage([](WhisperTinyModel& m) { m = WhisperTinyModel(1501); })
                                                  << 0 << QStringLiteral("the audio positions is 1501, not 1 to 1500");
        QTest::newRow("enlarged text positions") << Damage([](WhisperTinyModel& m) { m = WhisperTinyModel(30, 449); })
                                                 << 0 << QStringLiteral("the text positions is 449");
        QTest::newRow("position table of another width") << Damage([](WhisperTinyModel& m) {
            auto& table = m.variables["encoder/position_encodings/encodings"];
            // Changes the shape and leaves the values as they were.
            table.shape = {15, 16};
        }) << 0 << QStringLiteral("encodings has the wrong shape");
        // The converter aliases equal variables, such as the zero biases of an untrained model: one
        // payload read under several names, the first of them read before the rest.
        QTest::newRow("equal biases aliased") << Damage([](WhisperTinyModel& m) {
            // The variables go first because a name may not be both a variable and an alias, as
            // the last row shows.
            m.variables.erase("encoder/conv2/bias");
            m.variables.erase("decoder/layer_0/ffn/linear_1/bias");
            m.aliases.push_back({"encoder/conv2/bias", "encoder/conv1/bias"});
            m.aliases.push_back({"decoder/layer_0/ffn/linear_1/bias", "encoder/conv1/bias"});
        }) << 0 << QString();
        QTest::newRow("alias loop") << Damage([](WhisperTinyModel& m) {
            // Following a to b and back to a would never end, so an alias has to name a stored
            // variable.
            m.aliases = {{"a", "b"}, {"b", "a"}};
        }) << 0 << QStringLiteral("the alias “a” does not name a variable");
        QTest::newRow("alias over a variable") << Damage([](WhisperTinyModel& m) {
            m.aliases = {{"decoder/embeddings/weight", "encoder/conv1/weight"}};
        }) << 0 << QStringLiteral("does not name a variable");
    }

    void refusesADamagedModel()
    {
        QFETCH(std::function<void(WhisperTinyModel&)>, damage);
        QFETCH(int, cut);
        QFETCH(QString, reason);
        WhisperTinyModel model;
        damage(model);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("model.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(model.bytes(cut));
        file.close();
        // Both precisions read the same file, so a check made in just one of the two load paths
        // would show up here.
        for (const auto precision : {WhisperPrecision::float32, WhisperPrecision::int8}) {
            try {
                WhisperModel::load(folder.path(), precision);
                // An empty reason marks a model that has to load. For such a row reaching this
                // line is the success, and an exception fails it in the handler.
                QVERIFY2(reason.isEmpty(), "a damaged model was loaded");
            } catch (const SpeechEngineError& error) {
                QVERIFY2(!reason.isEmpty() && error.description().contains(reason), qPrintable(error.description()));
            }
        }
    }

    // A model that is there but unusable stands aside like a missing one: PocketSphinx runs.
    void aDamagedWhisperModelFallsBackToPocketSphinx()
    {
        // Without this model there is nothing to fall back to, and the load below could not
        // succeed.
        if (!QFileInfo::exists(PocketSphinxEngine::defaultSourceFolder()))
            QSKIP("PocketSphinx's model is not installed");
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("openai_whisper-base"));
        QVERIFY(QDir().mkpath(folder));
        WhisperTinyModel model;
        model.variables["encoder/layer_norm/gamma"].values[0] = NAN;
        QFile file(folder + QStringLiteral("/model.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(model.bytes());
        file.close();

        SpeechEngineRouter router;
        // Checked before the load, so that the later true is known to come from it.
        QVERIFY(!router.modelNeedsRepair());
        QVERIFY(router.loadRecognizer(folder, QStringLiteral("openai_whisper-base"), ComputeUnits::cpuOnly));
        QVERIFY(router.modelNeedsRepair());
        // The same folder without a fallback: the error has to reach the caller.
        SpeechEngineRouter strict(SpeechEngineRouter::Fallback::none);
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError,
            strict.loadRecognizer(folder, QStringLiteral("openai_whisper-base"), ComputeUnits::cpuOnly));
    }

private:
    // Shared by the tests that read a bare file; each uses a file name of its own.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestWhisperModelFile)
#include "TestWhisperModelFile.moc"
