#include "Platform/Speech/LetterToSound.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include <espeak-ng/speak_lib.h>

namespace {

// espeak-ng's IPA phoneme names (as it writes them for American English) → the phones of the
// CMU model. Stress and length marks carry no phone of their own.
const std::array<std::pair<const char*, const char*>, 56> kEspeakToCmuPhones {{
    {"p", "P"},
    {"b", "B"},
    {"t", "T"},
    {"d", "D"},
    {"k", "K"},
    {"ɡ", "G"},
    {"g", "G"},
    {"f", "F"},
    {"v", "V"},
    {"θ", "TH"},
    {"ð", "DH"},
    {"s", "S"},
    {"z", "Z"},
    {"ʃ", "SH"},
    {"ʒ", "ZH"},
    {"h", "HH"},
    {"tʃ", "CH"},
    {"dʒ", "JH"},
    {"m", "M"},
    {"n", "N"},
    {"ŋ", "NG"},
    {"l", "L"},
    {"ɹ", "R"},
    {"r", "R"},
    {"j", "Y"},
    {"w", "W"},
    {"ɾ", "D"},
    {"x", "K"},
    {"i", "IY"},
    {"iː", "IY"},
    {"ɪ", "IH"},
    {"ᵻ", "IH"},
    {"e", "EH"},
    {"eɪ", "EY"},
    {"ɛ", "EH"},
    {"æ", "AE"},
    {"a", "AE"},
    {"ɑ", "AA"},
    {"ɑː", "AA"},
    {"ɒ", "AA"},
    {"ɔ", "AO"},
    {"ɔː", "AO"},
    {"o", "OW"},
    {"oʊ", "OW"},
    {"əʊ", "OW"},
    {"ʊ", "UH"},
    {"u", "UW"},
    {"uː", "UW"},
    {"ʌ", "AH"},
    {"ə", "AH"},
    {"ɐ", "AH"},
    {"ɜː", "ER"},
    {"ɚ", "ER"},
    {"aɪ", "AY"},
    {"aʊ", "AW"},
    {"ɔɪ", "OY"},
}};

QString strippedMarks(QString name)
{
    for (const QChar mark : {QChar(0x02C8), QChar(0x02CC), QChar(0x0303)})
        name.remove(mark);
    return name;
}

std::once_flag initialized;
bool available = false;
// NOTE: espeak-ng keeps global state; one caller at a time.
std::mutex espeakMutex;

} // namespace

namespace LetterToSound {

QStringList phones(const QString& word)
{
    std::call_once(initialized, [] {
        available = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) > 0
            && espeak_SetVoiceByName("en-us") == EE_OK;
    });
    if (!available)
        return {};
    const QByteArray text = word.toUtf8();
    QString ipa;
    {
        std::lock_guard lock(espeakMutex);
        const void* cursor = text.constData();
        // IPA names, one space between phonemes.
        const int mode = 0x02 | (int(' ') << 8);
        while (cursor) {
            const char* piece = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, mode);
            if (!piece)
                break;
            ipa += QString::fromUtf8(piece) + QLatin1Char(' ');
        }
    }
    QStringList result;
    for (const QString& raw : ipa.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString name = strippedMarks(raw);
        // A name the table lacks is tried with its length mark dropped, then skipped.
        for (int attempt = 0; attempt < 2 && !name.isEmpty(); ++attempt) {
            const QByteArray key = name.toUtf8();
            const auto found = std::find_if(kEspeakToCmuPhones.begin(), kEspeakToCmuPhones.end(),
                [&key](const auto& entry) { return key == entry.first; });
            if (found != kEspeakToCmuPhones.end()) {
                result.append(QString::fromLatin1(found->second));
                break;
            }
            name.remove(QChar(0x02D0));
        }
    }
    return result;
}

} // namespace LetterToSound
