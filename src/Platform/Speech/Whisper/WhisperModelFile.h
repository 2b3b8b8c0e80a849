#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The item types of a model.bin variable, numbered as the file numbers them.
enum class WhisperDataType : std::uint8_t { float32 = 0, int8 = 1, int16 = 2, int32 = 3, float16 = 4, bfloat16 = 5 };

struct WhisperTensor
{
    std::vector<std::int64_t> shape; // empty for a scalar
    WhisperDataType type = WhisperDataType::float32;
    std::vector<std::byte> bytes; // row-major, as stored

    std::int64_t elements() const;
    // Every item widened to float32.
    std::vector<float> toFloats() const;
};

// The variables of one CTranslate2 model.bin: a header (binary version, model kind and its revision),
// named tensors in name order, then aliases. Every count is checked against what is left of the
// file before anything is reserved for it, so a truncated or corrupt file is refused, never read
// past its end.
class WhisperModelFile
{
public:
    // Throws SpeechEngineError naming the file and what is wrong with it.
    static WhisperModelFile read(const QString& path);

    int binaryVersion() const { return m_binaryVersion; }
    const QString& specName() const { return m_specName; }
    int specRevision() const { return m_specRevision; }
    std::size_t variableCount() const { return m_tensors.size(); }

    // The variable of that name, through an alias (and an alias's "_scale" / "_zero" companions);
    // null when absent.
    const WhisperTensor* find(const std::string& name) const;
    // Throws SpeechEngineError when absent.
    const WhisperTensor& require(const std::string& name) const;
    // Frees a variable's payload once it has been converted under every name that reads it: the
    // converter aliases equal variables (equal biases too), so one payload may serve several.
    void release(const std::string& name);

private:
    std::string resolve(const std::string& name) const;

    QString m_path;
    int m_binaryVersion = 0;
    QString m_specName;
    int m_specRevision = 1;
    std::map<std::string, WhisperTensor> m_tensors;
    std::map<std::string, std::string> m_aliases;
    // Per stored variable, the names not yet released that read it.
    std::map<std::string, int> m_readers;
};
