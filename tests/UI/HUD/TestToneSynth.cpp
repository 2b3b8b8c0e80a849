/*
 * Checks tone synthesis from a list of notes to the bytes handed to a sound output. Expected
 * values are fixed numbers or a second render of related notes, so the checks rest on sample
 * counts, peaks and ratios at chosen positions. Small helpers read the WAV bytes back as
 * little-endian numbers, and the tests share no state. The last test puts the cache and player on
 * top, with a fake output that records its calls.
 */
#include "UI/HUD/HUDSoundVoice.h"
#include "UI/HUD/HUDSounds.h"
#include "UI/HUD/ToneSynth.h"

#include "Fakes/FakeSoundOutput.h"

#include <QTest>
#include <QtEndian>

#include <cmath>

// Lets the enum travel through the QVariant columns of a data-driven test.
Q_DECLARE_METATYPE(HUDSoundEffect)

namespace {

QList<qint16> samples(const QByteArray& wav)
{
    // Samples start after the 44-byte header. The bound on i + 1 keeps each two-byte read inside
    // the data, so an odd last byte is dropped.
    QList<qint16> out;
    for (qsizetype i = 44; i + 1 < wav.size(); i += 2)
        out << qFromLittleEndian<qint16>(wav.constData() + i);
    return out;
}

quint32 u32(const QByteArray& wav, int offset)
{
    return qFromLittleEndian<quint32>(wav.constData() + offset);
}

quint16 u16(const QByteArray& wav, int offset)
{
    return qFromLittleEndian<quint16>(wav.constData() + offset);
}

} // namespace

class TestToneSynth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rendersEachTonalEffectToItsLength_data();
    void rendersEachTonalEffectToItsLength();
    void writesTheWaveHeader();
    void secondNotesStartAtTheirOnset();
    void makesNoSoundFromNoNotes_data();
    void makesNoSoundFromNoNotes();
    void everyEffectHasAVoice();
    void soundsAreSynthesizedOnceAndPlayedOneAtATime();
};

void TestToneSynth::rendersEachTonalEffectToItsLength_data()
{
    QTest::addColumn<HUDSoundEffect>("effect");
    QTest::addColumn<int>("sampleCount");
    QTest::addColumn<int>("fileSize");
    // Both numbers follow from the length at 44100 samples a second: 5733 samples are 0.13 s, and
    // 5733 * 2 + 44 header bytes make 11510. lift ends at 0.055 + 0.19 = 0.245 s, or 10804.5
    // samples, of which 10804 are kept.
    QTest::newRow("soft") << HUDSoundEffect::soft << 5733 << 11510;
    QTest::newRow("deep") << HUDSoundEffect::deep << 8379 << 16802;
    QTest::newRow("lift") << HUDSoundEffect::lift << 10804 << 21652;
    QTest::newRow("settle") << HUDSoundEffect::settle << 11686 << 23416;
}

void TestToneSynth::rendersEachTonalEffectToItsLength()
{
    QFETCH(HUDSoundEffect, effect);
    QFETCH(int, sampleCount);
    QFETCH(int, fileSize);
    const QList<ToneSynth::Note> notes = HUDSoundVoice::notes(effect);
    const std::optional<QByteArray> wav = ToneSynth::render(notes);
    QVERIFY(wav);
    QCOMPARE(wav->size(), fileSize);
    const QList<qint16> pcm = samples(*wav);
    QCOMPARE(pcm.size(), sampleCount);

    int peak = 0;
    for (qint16 v : pcm)
        peak = std::max(peak, std::abs(int(v)));
    // The effects share one peak, about 0.8 of the 32767 a qint16 can hold, whatever their notes.
    QCOMPARE(peak, 26213);

    // The last sample keeps 1/176 of its value: compare with the same sound without the fade,
    // which a longer silent note leaves untouched at that index.
    QList<ToneSynth::Note> padded = notes;
    // This note ends 0.01 s, or 441 samples, after the last real one, which moves the fade past
    // the compared index. At level 0 it adds nothing to the mix or its peak.
    padded << ToneSynth::Note {440, 0, notes.last().start + notes.last().duration + 0.01, 0};
    const QList<qint16> unfaded = samples(*ToneSynth::render(padded));
    const double expected = unfaded.at(sampleCount - 1) / 176.0;
    QVERIFY2(
        std::abs(pcm.last() - expected) <= 1.0, qPrintable(QStringLiteral("%1 vs %2").arg(pcm.last()).arg(expected)));
}

void TestToneSynth::writesTheWaveHeader()
{
    // Six data bytes give 44 + 6 = 50 in all. The RIFF size leaves out its own first 8 bytes,
    // hence 42; one channel of 16 bits makes 44100 * 2 = 88200 bytes a second.
    const QByteArray wav = ToneSynth::wav(QByteArray(6, '\1'));
    QCOMPARE(wav.size(), 50);
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    QCOMPARE(u32(wav, 4), 42u);
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(u32(wav, 16), 16u);
    QCOMPARE(u16(wav, 20), quint16(1));
    QCOMPARE(u16(wav, 22), quint16(1));
    QCOMPARE(u32(wav, 24), 44100u);
    QCOMPARE(u32(wav, 28), 88200u);
    QCOMPARE(u16(wav, 32), quint16(2));
    QCOMPARE(u16(wav, 34), quint16(16));
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    QCOMPARE(u32(wav, 40), 6u);
}

void TestToneSynth::secondNotesStartAtTheirOnset()
{
    // lift: the second note alone is silent before sample 2425 and sounds from 2426 on.
    const QList<ToneSynth::Note> second {{261.63, 0.055, 0.19, 1.0}};
    // The onset of 0.055 s falls at 2425.5 samples, so 2426 is the first index past it. The
    // silence before it counts towards the length.
    const QList<qint16> pcm = samples(*ToneSynth::render(second));
    QCOMPARE(pcm.size(), 10804);
    for (int i = 0; i <= 2425; ++i)
        QCOMPARE(pcm.at(i), qint16(0));
    QVERIFY(pcm.at(2426) != 0);

    // deep: the overtone (0.11 s) ends at sample 4850; after it, the sound is the first note.
    const QList<qint16> deep = samples(*ToneSynth::render(HUDSoundVoice::notes(HUDSoundEffect::deep)));
    const QList<qint16> first = samples(*ToneSynth::render({{130.81, 0.0, 0.19, 1.0}}));
    // The mix and the single note may be scaled differently, so their ratio is taken at 6000,
    // where the overtone is over. It must hold at 7000 and fail at 4000, where the overtone still
    // sounds.
    const double ratio = double(deep.at(6000)) / first.at(6000);
    QVERIFY(std::abs(deep.at(7000) - first.at(7000) * ratio) <= 2);
    QVERIFY(std::abs(deep.at(4000) - first.at(4000) * ratio) > 2);
}

void TestToneSynth::makesNoSoundFromNoNotes_data()
{
    QTest::addColumn<QList<ToneSynth::Note>>("notes");
    QTest::newRow("no notes") << QList<ToneSynth::Note> {};
    QTest::newRow("zero length") << QList<ToneSynth::Note> {{440, 0, 0, 1}};
    QTest::newRow("silent") << QList<ToneSynth::Note> {{440, 0, 0.1, 0}};
}

void TestToneSynth::makesNoSoundFromNoNotes()
{
    QFETCH(QList<ToneSynth::Note>, notes);
    // Notes without length or level give an empty result, not a silent file.
    QVERIFY(!ToneSynth::render(notes));
}

void TestToneSynth::everyEffectHasAVoice()
{
    QCOMPARE(HUDSoundVoice::tonal().size() + HUDSoundVoice::classic().size(), allHUDSoundEffects().size());
    QCOMPARE(HUDSoundVoice::classic().first(), HUDSoundEffect::blow);
    QCOMPARE(HUDSoundVoice::classic().last(), HUDSoundEffect::tink);
    for (HUDSoundEffect effect : allHUDSoundEffects()) {
        QVERIFY2(ToneSynth::render(HUDSoundVoice::notes(effect)), qPrintable(label(effect)));
        QVERIFY(!HUDSoundVoice::detail(effect).isEmpty());
    }
}

void TestToneSynth::soundsAreSynthesizedOnceAndPlayedOneAtATime()
{
    // Declared before the player that uses it, so it is destroyed after it.
    FakeSoundOutput output;
    HUDSounds sounds(output);
    sounds.preload(HUDSoundEffect::deep);
    sounds.preload(HUDSoundEffect::deep);
    // The second preload of the same effect adds no entry, and neither reaches the output.
    QCOMPARE(sounds.cachedCount(), 1);
    QVERIFY(output.calls.isEmpty());

    sounds.play(HUDSoundEffect::lift, 0.7);
    sounds.play(HUDSoundEffect::lift, 0.7);
    // Each play first stops what is sounding. 21652 is the byte size of the lift file.
    QCOMPARE(output.calls, QStringList({"stop", "play 21652 0.7", "stop", "play 21652 0.7"}));
    QCOMPARE(output.played.first(), *ToneSynth::render(HUDSoundVoice::notes(HUDSoundEffect::lift)));
    QCOMPARE(sounds.cachedCount(), 2);
}

QTEST_GUILESS_MAIN(TestToneSynth)
#include "TestToneSynth.moc"
