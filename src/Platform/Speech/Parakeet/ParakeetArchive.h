#pragma once

#include <QFile>
#include <QString>

#include <cstddef>
#include <map>
#include <span>
#include <string>

// A .nemo file: an uncompressed tar of model_config.yaml, model_weights.ckpt and the tokenizer's
// files, mapped into memory so that the weights are read in place. Every header is checked against
// the file's size before its member is used, so a truncated or damaged archive is refused.
class ParakeetArchive
{
public:
    // Throws SpeechEngineError naming the file and what is wrong with it.
    explicit ParakeetArchive(const QString& path);
    ParakeetArchive(const ParakeetArchive&) = delete;
    ParakeetArchive& operator=(const ParakeetArchive&) = delete;

    const QString& path() const { return m_path; }
    // The member of that name (without a leading "./"); empty when absent.
    std::span<const std::byte> member(const std::string& name) const;
    // The first member whose name ends with `suffix`; empty when none does.
    std::span<const std::byte> memberEndingWith(const std::string& suffix) const;
    // Throws SpeechEngineError when absent.
    std::span<const std::byte> require(const std::string& name) const;

    [[noreturn]] void fail(const QString& what) const;

private:
    QString m_path;
    QFile m_file;
    const std::byte* m_data = nullptr;
    std::size_t m_size = 0;
    std::map<std::string, std::span<const std::byte>> m_members;
};
