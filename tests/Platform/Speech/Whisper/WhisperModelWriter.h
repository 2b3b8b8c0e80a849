/*
 * Collects variables and aliases in memory and serialises them into one model file whose layout
 * depends on the version number. The constructor writes the header at once, the adding methods
 * only queue entries, and bytes() joins header, variables and aliases in the order they were
 * added. Numbers are copied straight from memory, so they have the byte order of the machine.
 * Names, shapes and sizes are not checked against each other, which lets a test describe an
 * inconsistent file.
 */
#pragma once

#include "Platform/Speech/Whisper/WhisperModelFile.h"

#include <QByteArray>
#include <QFile>
#include <QFloat16>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Writes model.bin files byte by byte, as the converter lays them out, so tests control every field.
class WhisperModelWriter
{
public:
    explicit WhisperModelWriter(std::uint32_t version = 6, std::string spec = "WhisperSpec", std::uint32_t revision = 3)
        : m_version(version)
    {
        put<std::uint32_t>(version);
        // Version 1 has no spec name or revision, so both arguments are ignored there.
        if (version >= 2) {
            putString(spec);
            put<std::uint32_t>(revision);
        }
    }

    // `declaredBytes` replaces the payload size written in the header.
    void add(const std::string& name, const std::vector<std::uint32_t>& shape, WhisperDataType type,
        const QByteArray& payload, std::optional<std::uint32_t> declaredBytes = {})
    {
        Variable variable {name, shape, type, payload, declaredBytes};
        m_variables.push_back(variable);
    }

    void addFloats(const std::string& name, const std::vector<std::uint32_t>& shape, const std::vector<float>& values,
        WhisperDataType type = WhisperDataType::float32)
    {
        QByteArray payload;
        // Only float16 is converted, to two bytes a value; otherwise the floats are copied as they
        // are, four bytes each.
        if (type == WhisperDataType::float16) {
            std::vector<qfloat16> halves(values.size());
            qFloatToFloat16(halves.data(), values.data(), qsizetype(values.size()));
            payload = QByteArray(reinterpret_cast<const char*>(halves.data()), qsizetype(halves.size() * 2));
        } else {
            payload = QByteArray(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * 4));
        }
        add(name, shape, type, payload);
    }

    // A scalar has an empty shape: rank 0, no dimensions, and a payload of one two-byte item.
    void addScalar(const std::string& name, std::int16_t value)
    {
        add(name, {}, WhisperDataType::int16, QByteArray(reinterpret_cast<const char*>(&value), 2));
    }

    void alias(const std::string& alias, const std::string& target) { m_aliases.emplace_back(alias, target); }

    // The whole file; `cut` bytes are dropped from its end.
    QByteArray bytes(int cut = 0) const
    {
        QByteArray out = m_header;
        // The type of the argument decides how many bytes are written, hence the explicit casts at
        // the calls.
        auto append = [&out](const auto& value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); };
        auto appendString = [&](const std::string& text) {
            // The stored length counts the closing zero byte: "WhisperSpec" has 11 characters and
            // is written with length 12.
            append(std::uint16_t(text.size() + 1));
            out.append(text.data(), qsizetype(text.size()));
            out.append('\0');
        };
        append(std::uint32_t(m_variables.size()));
        for (const auto& variable : m_variables) {
            appendString(variable.name);
            append(std::uint8_t(variable.shape.size()));
            for (const auto dimension : variable.shape)
                append(dimension);
            // From version 4 on a variable carries a type tag and its size in bytes; before that,
            // the item size and the number of items. Six float32 values give 24 in the first
            // layout, and 4 and 6 in the second.
            if (m_version >= 4) {
                append(std::uint8_t(variable.type));
                append(variable.declaredBytes.value_or(std::uint32_t(variable.payload.size())));
            } else {
                const int item = itemSize(variable.type);
                append(std::uint8_t(item));
                append(variable.declaredBytes.value_or(std::uint32_t(variable.payload.size() / item)));
            }
            // The payload goes out whole even when the declared size differs, so a reader that
            // trusts the header loses its place.
            out.append(variable.payload);
        }
        if (m_version >= 3) {
            append(std::uint32_t(m_aliases.size()));
            for (const auto& [alias, target] : m_aliases) {
                appendString(alias);
                appendString(target);
            }
        }
        // From version 3 on the file ends with the aliases or, without any, their four-byte count,
        // so a small cut hits that part first.
        out.chop(cut);
        return out;
    }

    bool write(const QString& path, int cut = 0) const
    {
        QFile file(path);
        // A short write counts as failure, as does a file that can't be opened.
        return file.open(QIODevice::WriteOnly) && file.write(bytes(cut)) == bytes(cut).size();
    }

private:
    struct Variable
    {
        std::string name;
        std::vector<std::uint32_t> shape;
        WhisperDataType type;
        QByteArray payload;
        std::optional<std::uint32_t> declaredBytes;
    };

    static int itemSize(WhisperDataType type)
    {
        switch (type) {
        case WhisperDataType::float32:
        case WhisperDataType::int32:
            return 4;
        case WhisperDataType::int8:
            return 1;
        // Covers the two-byte types, such as float16 and int16.
        default:
            return 2;
        }
    }

    template <typename T> void put(T value) { m_header.append(reinterpret_cast<const char*>(&value), sizeof value); }

    void putString(const std::string& text)
    {
        put(std::uint16_t(text.size() + 1));
        m_header.append(text.data(), qsizetype(text.size()));
        m_header.append('\0');
    }

    std::uint32_t m_version;
    QByteArray m_header;
    std::vector<Variable> m_variables;
    std::vector<std::pair<std::string, std::string>> m_aliases;
};
