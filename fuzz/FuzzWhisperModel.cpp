// A Whisper model.bin (the first byte picks the precision): the reader and the loader refuse what
// is not a usable model, and a model they accept encodes and runs one decoder step whose logits hold
// no NaN.
#include "FuzzInput.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperModel.h"
#include "Platform/Speech/Whisper/WhisperSession.h"

#include <array>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto precision = data[0] & 1 ? WhisperPrecision::int8 : WhisperPrecision::float32;
    const QString folder = FuzzInput::emptyFolder();
    FuzzInput::writeFile(folder + QStringLiteral("/model.bin"), FuzzInput::bytes(data + 1, size - 1));
    try {
        const auto model = WhisperModel::load(folder, precision);
        const WhisperDimensions& d = model->dimensions();
        WhisperSession session(model, 1);
        std::vector<float> mel(std::size_t(d.melBins) * 3000);
        for (std::size_t i = 0; i < mel.size(); ++i)
            mel[i] = float(int(i % 7) - 3) * 0.4f;
        session.encode(mel, std::min(d.audioPositions, 1500));
        session.reset(1);
        const std::array tokens {d.vocabularySize - 1};
        for (const float logit : session.append(tokens, 1, std::array {0}))
            FuzzInput::require(!std::isnan(logit));
    } catch (const SpeechEngineError&) {
    }
    return 0;
}
