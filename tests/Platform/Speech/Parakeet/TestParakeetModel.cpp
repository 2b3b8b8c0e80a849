/*
 * Loads the fixture archive and checks its configuration and tensor shapes, then feeds
 * ParakeetModel damaged copies and checks the reason given for each refusal. Most copies start as
 * fixtureMembers(), are edited in memory and packed again by tarOf(); a few rows supply raw bytes
 * instead. Each row carries a closure that makes the bytes, which the test writes to a temporary
 * file and loads. The last test takes ParakeetEngine from a missing model to an installed and
 * loaded one.
 */
#include "ParakeetFixture.h"
#include "Platform/Speech/Parakeet/ParakeetArchive.h"
#include "Platform/Speech/Parakeet/ParakeetEngine.h"
#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/SpeechModelNotInstalledError.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

namespace {

using Members = std::map<std::string, QByteArray>;

// The fixture archive's members, to be changed and written again.
Members fixtureMembers()
{
    const ParakeetArchive archive(ParakeetFixture::archive());
    Members members;
    const auto copy = [&](const std::string& name) {
        const auto bytes = archive.member(name);
        // This QByteArray constructor copies the bytes, so the members outlive the archive, which
        // is local to this function.
        members[name] = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    };
    copy("model_config.yaml");
    copy("model_weights.ckpt");
    const QByteArray config = members["model_config.yaml"];
    // The tokenizer's member name is not fixed, so it is read from the configuration: 26 is the
    // length of the searched prefix, and the name runs from there to the end of the line.
    const qsizetype at = config.indexOf("spe_tokenizer_vocab: nemo:") + 26;
    copy(config.mid(at, config.indexOf('\n', at) - at).toStdString());
    return members;
}

// A ustar archive of the members, as NeMo writes one.
QByteArray tarOf(const Members& members)
{
    QByteArray tar;
    for (const auto& [name, data] : members) {
        QByteArray header(512, '\0');
        const QByteArray path = "./" + QByteArray::fromStdString(name);
        // Replacing as many bytes as are written keeps the header at 512. The name field is 100
        // bytes, so "./" and the name must fit in it.
        header.replace(0, path.size(), path);
        header.replace(100, 7, "0000644");
        // Sizes are octal text, zero-filled to 11 digits: 1000 bytes become 00000001750.
        header.replace(124, 11, QByteArray::number(data.size(), 8).rightJustified(11, '0'));
        header[156] = '0';
        // The length is given because the magic includes its NUL, which a plain C string would
        // lose.
        header.replace(257, 6, QByteArray("ustar\0", 6));
        // Data is padded to whole 512-byte blocks: 1000 bytes get 24 more. The outer remainder
        // makes the padding 0, not 512, when the size is already a multiple.
        tar += header + data + QByteArray((512 - data.size() % 512) % 512, '\0');
    }
    // Two zero blocks mark the end of a tar archive.
    return tar + QByteArray(1024, '\0');
}

// Changes every occurrence of the text. A missing text fails the row, so a renamed key in the
// fixture cannot turn an edit into a silent no-op; QVERIFY2 returns from this helper only, and the
// caller carries on.
void replaceIn(Members& members, const std::string& member, const QByteArray& from, const QByteArray& to)
{
    QVERIFY2(members[member].contains(from), from.constData());
    members[member].replace(from, to);
}

} // namespace

using ArchiveChange = std::function<QByteArray()>;
// Lets a test data column hold the closure.
Q_DECLARE_METATYPE(ArchiveChange)

class TestParakeetModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFixtureLoadsWithItsConfiguration()
    {
        const auto model = ParakeetModel::load(ParakeetFixture::archive(), WhisperPrecision::float32);
        const ParakeetConfig& c = model->config();
        QCOMPARE(c.layers, 2);
        QCOMPARE(c.width, 64);
        QCOMPARE(c.melBins, 128);
        QCOMPARE(c.windowLength, 400);
        QCOMPARE(c.hopLength, 160);
        QCOMPARE(c.subsamplingLayers, 3);
        QCOMPARE(c.durations, (std::vector<int> {0, 1, 2, 3, 4}));
        // Three halvings make one encoder frame 8 hops, or 8 × 160 = 1280 samples, which is 80 ms
        // at 16 kHz.
        QCOMPARE(c.secondsPerEncoderFrame(), 0.08);
        QCOMPARE(int(model->pieces().size()), c.vocabularySize);
        QCOMPARE(model->pieces().front(), QStringLiteral("<unk>"));
        QCOMPARE(int(model->encoderLayers().size()), 2);
        QCOMPARE(int(model->lstmLayers().size()), 2);
        // One output for each piece, one for the blank and one for each of the 5 durations: 128 +
        // 1 + 5 = 134.
        QCOMPARE(model->jointOut().rows, c.vocabularySize + 1 + 5);
        // The model's own Hann window (symmetric, 400 samples) and Slaney-normalized mel filters.
        QCOMPARE(model->window().front(), 0.0f);
        QVERIFY(std::abs(model->window()[200] - 0.99998f) < 1e-4f);
        QCOMPARE(int(model->melFilters().size()), 128 * 257);
    }

    void aDamagedArchiveIsRefusedWithItsReason_data()
    {
        QTest::addColumn<ArchiveChange>("change");
        QTest::addColumn<QString>("reason");
        // Wraps an edit so that the archive is read and packed when the row runs, not when the
        // table is built. The edit is captured by value because the parameter is gone by then.
        const auto changed = [](std::function<void(Members&)> edit) {
            return ArchiveChange([edit] {
                Members members = fixtureMembers();
                edit(members);
                return tarOf(members);
            });
        };
        QTest::newRow("truncated") << ArchiveChange([] {
            QFile file(ParakeetFixture::archive());
            file.open(QIODevice::ReadOnly);
            return file.read(file.size() / 2);
        }) << QStringLiteral("it is truncated");
        // 4096 bytes are 8 whole blocks, so the header's content is at fault and not the length.
        QTest::newRow("not a tar") << ArchiveChange([] { return QByteArray(4096, 'x'); })
                                   << QStringLiteral("is not a tar header");
        QTest::newRow("gzip-compressed") << ArchiveChange([] {
            return QByteArray("\x1f\x8b\x08\x00", 4) + QByteArray(2048, '\0');
        }) << QStringLiteral("gzip-compressed");
        QTest::newRow("no configuration") << changed([](Members& m) { m.erase("model_config.yaml"); })
                                          << QStringLiteral("it has no model_config.yaml");
        QTest::newRow("configuration not YAML")
            << changed([](Members& m) { m["model_config.yaml"] = "encoder: [unclosed"; })
            << QStringLiteral("model_config.yaml is not YAML");
        // The weights keep their 64 rows, so the first tensor that depends on the width disagrees
        // with the configuration.
        QTest::newRow("wider than its weights")
            << changed([](Members& m) { replaceIn(m, "model_config.yaml", "d_model: 64", "d_model: 96"); })
            << QStringLiteral("encoder.pre_encode.out.weight is [64, 256], not [96, 256] as its configuration says");
        // Layers count from 0, so the third layer asked for is encoder.layers.2.
        QTest::newRow("a layer its weights lack")
            << changed([](Members& m) { replaceIn(m, "model_config.yaml", "n_layers: 2", "n_layers: 3"); })
            << QStringLiteral("its weights lack encoder.layers.2.norm_feed_forward1.weight");
        // Both counts are raised together, leaving the tokenizer's 128 pieces as the mismatch to
        // be reported.
        QTest::newRow("more tokens than its tokenizer") << changed([](Members& m) {
            replaceIn(m, "model_config.yaml", "vocab_size: 128", "vocab_size: 130");
            replaceIn(m, "model_config.yaml", "num_classes: 128", "num_classes: 130");
        }) << QStringLiteral("its tokenizer has 128 pieces, its decoder 130");
        QTest::newRow("another attention") << changed([](Members& m) {
            replaceIn(m, "model_config.yaml", "self_attention_model: rel_pos", "self_attention_model: abs_pos");
        }) << QStringLiteral("encoder.self_attention_model “abs_pos”; this program computes only “rel_pos”");
        // Only the member is cut; tarOf() writes its new size, so the tar itself is still whole.
        QTest::newRow("weights truncated")
            << changed([](Members& m) { m["model_weights.ckpt"].truncate(m["model_weights.ckpt"].size() / 2); })
            << QStringLiteral("model_weights.ckpt");
        // The weights' pickle may name only what a state dict of tensors needs: nothing it names is run.
        QTest::newRow("a pickle naming another global") << changed([](Members& m) {
            // Both names have the length of those they replace, so the offsets inside the
            // checkpoint's zip container still hold.
            replaceIn(m, "model_weights.ckpt", "collections\nOrderedDict", "__builtin__\nclassmethod");
        }) << QStringLiteral("it names “__builtin__ classmethod”, which is not part of a state dict of tensors");
        // PK begins the next zip record, so this matches the entry name only where a record
        // follows it directly. The length stays the same here too.
        QTest::newRow("a tensor's storage missing")
            << changed([](Members& m) { replaceIn(m, "model_weights.ckpt", "/data/0PK", "/data/XPK"); })
            << QStringLiteral("the storage “0” is missing");
    }

    void aDamagedArchiveIsRefusedWithItsReason()
    {
        QFETCH(ArchiveChange, change);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("model.nemo"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(change());
        // Closing flushes the bytes to disk before the loader opens the same path.
        file.close();
        try {
            ParakeetModel::load(path, WhisperPrecision::float32);
            QFAIL("the damaged archive loaded");
        } catch (const SpeechEngineError& error) {
            QVERIFY2(error.description().contains(reason), qPrintable(error.description()));
            // The message must also tell the user which file was refused.
            QVERIFY2(error.description().contains(path), qPrintable(error.description()));
        }
    }

    // The model is found under its name in the download base, then in the engine's cache; a folder
    // without an archive is not a model.
    void theEngineFindsAModelFolderByItsName()
    {
        QTemporaryDir base;
        ParakeetEngine engine;
        const QString name = QString::fromLatin1(ParakeetEngine::englishModel);
        QVERIFY_THROWS_EXCEPTION(SpeechModelNotInstalledError, engine.downloadModel(name, base.path()));
        // The name becomes part of a path, so one that would lead out of the download base is
        // refused.
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, engine.downloadModel(QStringLiteral("../elsewhere"), base.path()));
        const QString folder = ParakeetEngine::folderFor(base.path(), name);
        QVERIFY(QDir().mkpath(folder));
        // The folder now exists but is empty, which must count as not installed both here and in
        // the list below.
        QVERIFY_THROWS_EXCEPTION(SpeechModelNotInstalledError, engine.downloadModel(name, base.path()));
        QVERIFY(engine.installedModels(base.path()).isEmpty());
        QVERIFY(QFile::copy(ParakeetFixture::archive(), folder + QStringLiteral("/parakeet-tdt-0.6b-v2.nemo")));
        // With an archive in place the same call succeeds and returns the folder already there.
        QCOMPARE(engine.downloadModel(name, base.path()), folder);
        QCOMPARE(engine.installedModels(base.path()), QStringList {name});
        const auto recognizer = engine.loadRecognizer(folder, name, ComputeUnits::all);
        QCOMPARE(recognizer->engineName(), QStringLiteral("parakeet"));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestParakeetModel)
#include "TestParakeetModel.moc"
