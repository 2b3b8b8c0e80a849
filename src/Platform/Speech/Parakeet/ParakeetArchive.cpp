/*
 * Maps a tar archive into memory and indexes its regular files by name, without copying their
 * contents. The constructor does all the parsing: it walks the headers from block to block, lets
 * extended headers override the name or size of the member that follows, and throws through fail
 * on the first thing it cannot accept. The lookups then only consult the finished map. The spans
 * they return point into the mapping, so they are valid only while the archive object lives.
 */
#include "Platform/Speech/Parakeet/ParakeetArchive.h"

#include "Platform/Speech/SpeechEngine.h"

#include <cstring>
#include <optional>

namespace {

constexpr std::size_t kTarBlock = 512;

// A tar number: octal digits (with spaces or NULs around them), or base-256 when the first byte's
// high bit is set.
std::optional<std::uint64_t> tarNumber(const std::byte* field, std::size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(field);
    std::uint64_t value = 0;
    // The first byte serves only as the marker here; the number is read big-endian from the second
    // byte on.
    if (bytes[0] & 0x80) {
        for (std::size_t i = 1; i < length; ++i) {
            // Checked before the shift, so the value stays below 2^63.
            if (value >> 55)
                return std::nullopt;
            value = (value << 8) | bytes[i];
        }
        return value;
    }
    // For example "00000001750" followed by a NUL gives 1000. A field with no digit at all is
    // refused rather than read as 0.
    std::size_t i = 0;
    while (i < length && bytes[i] == ' ')
        ++i;
    bool any = false;
    for (; i < length && bytes[i] >= '0' && bytes[i] <= '7'; ++i) {
        if (value >> 60)
            return std::nullopt;
        value = value * 8 + (bytes[i] - '0');
        any = true;
    }
    // Only padding may follow the digits: "12 4" is refused, not read as 12.
    for (; i < length; ++i)
        if (bytes[i] != ' ' && bytes[i] != 0)
            return std::nullopt;
    return any ? std::optional(value) : std::nullopt;
}

std::string tarText(const std::byte* field, std::size_t length)
{
    const char* text = reinterpret_cast<const char*>(field);
    // A name that fills its whole field has no terminating NUL, so the length bounds the search.
    return std::string(text, strnlen(text, length));
}

std::string memberName(std::string name)
{
    while (name.starts_with("./"))
        name.erase(0, 2);
    return name;
}

// The value of `key` in a PAX header's records ("<length> key=value\n"…); empty when absent.
std::optional<std::string> paxValue(std::span<const std::byte> records, const std::string& key)
{
    const std::string text(reinterpret_cast<const char*>(records.data()), records.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        if (space == std::string::npos)
            return std::nullopt;
        // The length counts the whole record: its own digits, the space and the newline. In "12
        // path=a.b\n" the space is at 2, so the record text is the 8 characters from 3 on, and the
        // next record starts at 12.
        std::size_t length = 0;
        for (std::size_t i = at; i < space; ++i) {
            if (text[i] < '0' || text[i] > '9' || length > text.size())
                return std::nullopt;
            length = length * 10 + std::size_t(text[i] - '0');
        }
        // Guarantees that the subtraction below cannot wrap, that the record lies inside the text,
        // and that each round moves forward.
        if (length <= space - at + 1 || at + length > text.size())
            return std::nullopt;
        const std::string record = text.substr(space + 1, at + length - space - 2);
        if (record.starts_with(key + "="))
            return record.substr(key.size() + 1);
        at += length;
    }
    return std::nullopt;
}

} // namespace

ParakeetArchive::ParakeetArchive(const QString& path)
    : m_path(path)
    , m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("it cannot be opened (%1)").arg(m_file.errorString()));
    m_size = std::size_t(m_file.size());
    // Also keeps the gzip test below within the mapping.
    if (m_size < kTarBlock)
        fail(QStringLiteral("it is too short to be a .nemo archive"));
    m_data = reinterpret_cast<const std::byte*>(m_file.map(0, qint64(m_size)));
    if (!m_data)
        fail(QStringLiteral("it cannot be mapped (%1)").arg(m_file.errorString()));
    const auto* head = reinterpret_cast<const unsigned char*>(m_data);
    if (head[0] == 0x1f && head[1] == 0x8b)
        fail(QStringLiteral("it is a gzip-compressed .nemo; unpack it once with gunzip, the program reads the tar"));

    // Names announced by an extended header, held until the member they belong to is reached.
    std::optional<std::string> longName, paxName;
    // A PAX header's size for the next member (0 when none).
    std::uint64_t paxSize = 0;
    std::size_t at = 0;
    while (at + kTarBlock <= m_size) {
        const std::byte* header = m_data + at;
        // A block of zeros marks the end of a tar; what follows is not read.
        if (std::all_of(header, header + kTarBlock, [](std::byte b) { return b == std::byte {0}; }))
            break;
        // Five bytes only, because the POSIX and GNU forms of the magic differ after "ustar".
        if (std::memcmp(header + 257, "ustar", 5) != 0)
            fail(QStringLiteral("a member header at byte %1 is not a tar header").arg(at));
        const auto headerSize = tarNumber(header + 124, 12);
        if (!headerSize)
            fail(QStringLiteral("a member size at byte %1 is not a number").arg(at));
        const std::uint64_t size = paxSize > 0 ? paxSize : *headerSize;
        const std::size_t dataAt = at + kTarBlock;
        // The loop condition keeps dataAt within the file, so this subtraction cannot wrap, while
        // dataAt + size could for a huge size.
        if (size > m_size - dataAt)
            fail(QStringLiteral("it is truncated: a member of %1 bytes runs past its end").arg(size));
        const std::span<const std::byte> data(m_data + dataAt, std::size_t(size));
        const char type = char(header[156]);
        if (type == 'L') {
            longName = tarText(data.data(), data.size());
        } else if (type == 'x') {
            paxName = paxValue(data, "path");
            if (const auto text = paxValue(data, "size")) {
                std::uint64_t value = 0;
                for (const char digit : *text) {
                    // The limit is tested before multiplying, so the value stays far below 64
                    // bits.
                    if (digit < '0' || digit > '9' || value > (std::uint64_t(1) << 56))
                        fail(QStringLiteral("an extended header at byte %1 holds a bad size").arg(at));
                    value = value * 10 + std::uint64_t(digit - '0');
                }
                paxSize = value;
            }
        } else {
            // An extended name wins over a long name, and both win over the header's own fields,
            // which hold at most 155 bytes of prefix and 100 of name.
            std::string name = paxName ? *paxName : longName ? *longName : std::string();
            if (name.empty()) {
                const std::string prefix = tarText(header + 345, 155);
                name = (prefix.empty() ? std::string() : prefix + "/") + tarText(header, 100);
            }
            // Directories and other types are not indexed, but they still use up the pending names
            // below. When a name occurs twice, the later member replaces the earlier one.
            if (type == '0' || type == '\0')
                m_members[memberName(name)] = data;
            longName.reset();
            paxName.reset();
        }
        if (type != 'x')
            paxSize = 0;
        // Data is padded to whole blocks: 1000 bytes advance by 1024, and an empty member by
        // nothing beyond its header.
        at = dataAt + (std::size_t(size) + kTarBlock - 1) / kTarBlock * kTarBlock;
    }
    if (m_members.empty())
        fail(QStringLiteral("it holds no files"));
}

std::span<const std::byte> ParakeetArchive::member(const std::string& name) const
{
    // The same normalisation as when the map was filled, so "./a" and "a" find the same member. An
    // empty span can also mean a member of zero bytes; require tells the two apart.
    const auto found = m_members.find(memberName(name));
    return found == m_members.end() ? std::span<const std::byte>() : found->second;
}

std::span<const std::byte> ParakeetArchive::memberEndingWith(const std::string& suffix) const
{
    // The map is sorted, so the first match is the first by name, not by place in the archive.
    for (const auto& [name, data] : m_members)
        if (name.ends_with(suffix))
            return data;
    return {};
}

std::span<const std::byte> ParakeetArchive::require(const std::string& name) const
{
    const auto found = m_members.find(memberName(name));
    if (found == m_members.end())
        fail(QStringLiteral("it has no %1").arg(QString::fromStdString(name)));
    return found->second;
}

void ParakeetArchive::fail(const QString& what) const
{
    throw SpeechEngineError(QStringLiteral("the Parakeet model “%1” is unusable: %2").arg(m_path, what));
}
