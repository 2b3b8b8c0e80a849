/*
 * Parses a model file from front to back into tensors held in memory, then serves them by name. A
 * cursor hands out the fields in file order and throws on the first one that doesn't fit, so a
 * caller gets a complete model or an exception. While aliases are read, the names that use each
 * variable are counted. Lookup and release both go through the same name resolution, and release
 * counts those names down until the payload can be freed.
 */
#include "Platform/Speech/Whisper/WhisperModelFile.h"

#include "Platform/Speech/SpeechEngine.h"

#include <QFile>
#include <QFloat16>

#include <cstring>

namespace {

// The newest layout this reader knows.
constexpr std::uint32_t whisperNewestBinaryVersion = 6;
// Bounds the loop over dimensions before a corrupt rank byte, which could be as high as 255, is
// acted on.
constexpr int whisperMaxRank = 8;

// Bytes per stored item. The zero at the end is for values outside the enum; reading refuses such
// type codes before asking for a size.
int whisperItemSize(WhisperDataType type)
{
    switch (type) {
    case WhisperDataType::float32:
    case WhisperDataType::int32:
        return 4;
    case WhisperDataType::int16:
    case WhisperDataType::float16:
    case WhisperDataType::bfloat16:
        return 2;
    case WhisperDataType::int8:
        return 1;
    }
    return 0;
}

// Reads fields one after another, refusing to go past the end of the file.
class WhisperFileCursor
{
public:
    // Keeps references to the file and the path, so both must outlive it. The remaining count
    // starts at the full file size, which holds because the file has just been opened and nothing
    // has been read yet.
    WhisperFileCursor(QFile& file, const QString& path)
        : m_file(file)
        , m_path(path)
        , m_remaining(file.size())
    {
    }

    // Being noreturn, it can close a chain of branches without a value to return.
    [[noreturn]] void fail(const QString& what) const
    {
        throw SpeechEngineError(QStringLiteral("the model file “%1” is unusable: %2").arg(m_path, what));
    }

    qint64 remaining() const { return m_remaining; }

    // A size beyond the remaining bytes is reported as truncation before any read; a short read
    // within that bound is reported as an input error. The count goes down only after a complete
    // read.
    void readBytes(void* into, qint64 size, const char* what)
    {
        if (size > m_remaining)
            fail(QStringLiteral("it ends inside %1 (truncated)").arg(QLatin1String(what)));
        if (m_file.read(static_cast<char*>(into), size) != size)
            fail(QStringLiteral("it can't be read (%1)").arg(m_file.errorString()));
        m_remaining -= size;
    }

    // Copies the bytes as they stand, without swapping, so T must be a plain fixed-size number in
    // the machine's own byte order.
    template <typename T> T read(const char* what)
    {
        T value {};
        readBytes(&value, sizeof value, what);
        return value;
    }

    // The stored length includes the terminating zero: "abc" is stored with length 4 and returned
    // with 3 characters. Length 1 is a valid empty string, length 0 is refused.
    std::string readString(const char* what)
    {
        const auto length = read<std::uint16_t>(what);
        if (length == 0)
            fail(QStringLiteral("a string has length zero"));
        std::string text(length, '\0');
        readBytes(text.data(), length, what);
        if (text.back() != '\0')
            fail(QStringLiteral("a string lacks its terminating zero"));
        text.pop_back();
        return text;
    }

private:
    QFile& m_file;
    const QString& m_path;
    qint64 m_remaining;
};

} // namespace

// The product starts at 1, so a scalar with no dimensions has one item; {3, 4} has 12, and a zero
// dimension gives 0.
std::int64_t WhisperTensor::elements() const
{
    std::int64_t count = 1;
    for (const auto dimension : shape)
        count *= dimension;
    return count;
}

// The count comes from the shape, not from the bytes held, so this must run before release empties
// the payload. Integers are converted as stored; no "_scale" or "_zero" companion is applied.
std::vector<float> WhisperTensor::toFloats() const
{
    const auto count = static_cast<std::size_t>(elements());
    std::vector<float> values(count);
    const auto* data = bytes.data();
    switch (type) {
    case WhisperDataType::float32:
        std::memcpy(values.data(), data, count * sizeof(float));
        break;
    case WhisperDataType::float16:
        qFloatFromFloat16(values.data(), reinterpret_cast<const qfloat16*>(data), static_cast<qsizetype>(count));
        break;
    // A bfloat16 is the upper half of a float32, so shifting it into place is enough: 0x3F80
    // becomes 0x3F800000, which is 1.0. Copying with memcpy avoids any demand on the payload's
    // alignment.
    case WhisperDataType::bfloat16:
        for (std::size_t i = 0; i < count; ++i) {
            std::uint16_t half;
            std::memcpy(&half, data + 2 * i, 2);
            const std::uint32_t word = std::uint32_t(half) << 16;
            std::memcpy(&values[i], &word, 4);
        }
        break;
    // std::byte is unsigned, so the cast to int8_t restores the sign: 0xFF becomes -1.
    case WhisperDataType::int8:
        for (std::size_t i = 0; i < count; ++i)
            values[i] = static_cast<float>(static_cast<std::int8_t>(data[i]));
        break;
    case WhisperDataType::int16:
        for (std::size_t i = 0; i < count; ++i) {
            std::int16_t item;
            std::memcpy(&item, data + 2 * i, 2);
            values[i] = item;
        }
        break;
    // A float holds integers exactly up to 2^24; larger values are rounded.
    case WhisperDataType::int32:
        for (std::size_t i = 0; i < count; ++i) {
            std::int32_t item;
            std::memcpy(&item, data + 4 * i, 4);
            values[i] = static_cast<float>(item);
        }
        break;
    }
    return values;
}

WhisperModelFile WhisperModelFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SpeechEngineError(
            QStringLiteral("the model file “%1” can't be opened: %2").arg(path, file.errorString()));
    WhisperFileCursor cursor(file, path);

    WhisperModelFile model;
    model.m_path = path;
    // The version comes first because it decides which of the later fields exist.
    const auto version = cursor.read<std::uint32_t>("the header");
    if (version == 0 || version > whisperNewestBinaryVersion)
        cursor.fail(QStringLiteral("its binary version %1 is not one this program reads (1 to %2)")
                        .arg(version)
                        .arg(whisperNewestBinaryVersion));
    model.m_binaryVersion = static_cast<int>(version);
    // A version 1 file has no kind or revision, so the name stays empty and the revision keeps its
    // default of 1.
    if (version >= 2) {
        model.m_specName = QString::fromStdString(cursor.readString("the header"));
        model.m_specRevision = static_cast<int>(cursor.read<std::uint32_t>("the header"));
    }

    const auto variables = cursor.read<std::uint32_t>("the header");
    for (std::uint32_t index = 0; index < variables; ++index) {
        auto name = cursor.readString("a variable's name");
        WhisperTensor tensor;
        const auto rank = cursor.read<std::uint8_t>("a variable's shape");
        if (rank > whisperMaxRank)
            cursor.fail(QStringLiteral("“%1” has rank %2").arg(QString::fromStdString(name)).arg(rank));
        std::int64_t elements = 1;
        for (int axis = 0; axis < rank; ++axis) {
            const auto dimension = cursor.read<std::uint32_t>("a variable's shape");
            tensor.shape.push_back(dimension);
            // Held at a count beyond what any file can hold, checked before the product so that it
            // cannot overflow.
            const std::int64_t beyondAnyFile = std::int64_t(1) << 40;
            // For three dimensions of 65536 the count reaches 2^32, which exceeds 2^40 / 65536 =
            // 2^24, so it is held at 2^40. No 32-bit size field can match that, and the variable
            // is refused below.
            elements = dimension != 0 && elements > beyondAnyFile / dimension
                ? beyondAnyFile
                : std::min<std::int64_t>(elements * dimension, beyondAnyFile);
        }
        std::int64_t payloadBytes = 0;
        // From version 4 a variable carries a type code and a byte count, before that an item size
        // and an item count. A {2, 3} float32 tensor is announced as code 0 with 24 bytes, or as
        // size 4 with 6 items.
        if (version >= 4) {
            const auto code = cursor.read<std::uint8_t>("a variable's type");
            if (code > static_cast<std::uint8_t>(WhisperDataType::bfloat16))
                cursor.fail(
                    QStringLiteral("“%1” has the unknown type code %2").arg(QString::fromStdString(name)).arg(code));
            tensor.type = static_cast<WhisperDataType>(code);
            payloadBytes = cursor.read<std::uint32_t>("a variable's size");
            if (payloadBytes != elements * whisperItemSize(tensor.type))
                cursor.fail(QStringLiteral("“%1” announces %2 bytes for %3 items of %4 bytes")
                                .arg(QString::fromStdString(name))
                                .arg(payloadBytes)
                                .arg(elements)
                                .arg(whisperItemSize(tensor.type)));
        } else {
            // The item size is all that is known of the type here, so four-byte items are taken as
            // float32 and two-byte ones as int16.
            const auto itemSize = cursor.read<std::uint8_t>("a variable's type");
            if (itemSize == 4)
                tensor.type = WhisperDataType::float32;
            else if (itemSize == 2)
                tensor.type = WhisperDataType::int16;
            else if (itemSize == 1)
                tensor.type = WhisperDataType::int8;
            else
                cursor.fail(QStringLiteral("“%1” has the unknown item size %2")
                                .arg(QString::fromStdString(name))
                                .arg(itemSize));
            const auto count = cursor.read<std::uint32_t>("a variable's size");
            if (count != elements)
                cursor.fail(QStringLiteral("“%1” announces %2 items for a shape of %3")
                                .arg(QString::fromStdString(name))
                                .arg(count)
                                .arg(elements));
            payloadBytes = elements * itemSize;
        }
        // Checked before the resize, so a false size can't trigger a huge allocation.
        if (payloadBytes > cursor.remaining())
            cursor.fail(QStringLiteral("it ends inside variable %1 of %2, “%3” (truncated)")
                            .arg(index + 1)
                            .arg(variables)
                            .arg(QString::fromStdString(name)));
        tensor.bytes.resize(static_cast<std::size_t>(payloadBytes));
        cursor.readBytes(tensor.bytes.data(), payloadBytes, "a variable's payload");
        // A repeated name replaces the earlier tensor.
        model.m_tensors.insert_or_assign(std::move(name), std::move(tensor));
    }

    // Aliases follow all variables, so each target can be checked against the finished map.
    if (version >= 3) {
        const auto aliases = cursor.read<std::uint32_t>("the aliases");
        for (std::uint32_t index = 0; index < aliases; ++index) {
            auto alias = cursor.readString("an alias");
            auto target = cursor.readString("an alias");
            // An alias names a stored variable, never another alias: a chain or a loop is refused.
            if (!model.m_tensors.contains(target) || model.m_tensors.contains(alias))
                cursor.fail(QStringLiteral("the alias “%1” does not name a variable of the file")
                                .arg(QString::fromStdString(alias)));
            // The empty suffix stands for the variable itself. Its count starts at 1 for its own
            // name, so the first alias makes it 2 and the second 3; companions that exist are
            // counted the same way.
            for (const std::string suffix : {"", "_scale", "_zero"}) {
                if (model.m_tensors.contains(target + suffix))
                    ++model.m_readers.try_emplace(target + suffix, 1).first->second;
            }
            model.m_aliases.insert_or_assign(std::move(alias), std::move(target));
        }
    }
    return model;
}

// One step is enough, since reading refuses an alias of an alias. If "b" is an alias of "a",
// "b_scale" becomes "a_scale". A name that matches no alias comes back unchanged, whether or not
// it is stored.
std::string WhisperModelFile::resolve(const std::string& name) const
{
    if (const auto alias = m_aliases.find(name); alias != m_aliases.end())
        return alias->second;
    for (const std::string suffix : {"_scale", "_zero"}) {
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            const auto base = m_aliases.find(name.substr(0, name.size() - suffix.size()));
            if (base != m_aliases.end())
                return base->second + suffix;
        }
    }
    return name;
}

// The pointer leads into this model's map and must not outlive it. A released variable is still
// found, with its shape but no bytes.
const WhisperTensor* WhisperModelFile::find(const std::string& name) const
{
    const auto found = m_tensors.find(resolve(name));
    return found == m_tensors.end() ? nullptr : &found->second;
}

const WhisperTensor& WhisperModelFile::require(const std::string& name) const
{
    if (const auto* tensor = find(name))
        return *tensor;
    throw SpeechEngineError(
        QStringLiteral("the model file “%1” lacks the variable “%2”").arg(m_path, QString::fromStdString(name)));
}

// Call it once for each name that reads the variable, as the count doesn't record which name was
// released. With one alias, the first call leaves 1 and the second frees the payload. Companions
// are released separately, under their own names; an absent name is ignored.
void WhisperModelFile::release(const std::string& name)
{
    const auto found = m_tensors.find(resolve(name));
    if (found == m_tensors.end())
        return;
    // Each alias reads its variable once more than the variable's own name.
    int& readers = m_readers.try_emplace(found->first, 1).first->second;
    // The count stops at zero, so a further call does nothing. Swapping with an empty vector gives
    // the memory back, where clear() would keep the capacity.
    if (readers > 0 && --readers == 0)
        std::vector<std::byte>().swap(found->second.bytes);
}
