/*
 * Reads a PyTorch checkpoint in place. zipMembers maps the names in the zip's directory to views
 * of their stored bytes, PickleMachine interprets data.pkl into a tree of PickleObject, and the
 * constructor copies the named tensors of the resulting dict into m_tensors. Tensor bytes stay
 * views into the caller's zip, so that memory must outlive the checkpoint and the tensors taken
 * from it. Errors go to `fail`, which has to throw, since the code after such a call relies on the
 * check having held.
 */
#include "Platform/Speech/Parakeet/ParakeetCheckpoint.h"

#include <cstring>
#include <memory>
#include <optional>
#include <variant>

namespace {

// Copies the bytes because zip and pickle fields sit at arbitrary, possibly unaligned addresses.
// The value is taken in the host's byte order, so the host must be little-endian, and the caller
// must have checked that sizeof(T) bytes are there.
template <typename T> T littleEndian(const std::byte* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The stored (uncompressed) files of a zip, by name.
std::map<std::string, std::span<const std::byte>> zipMembers(
    std::span<const std::byte> zip, const ParakeetCheckpoint::Failure& fail)
{
    const std::size_t size = zip.size();
    const std::byte* data = zip.data();
    // The end-of-directory record takes at least 22 bytes; checking this first keeps the
    // subtraction below from wrapping.
    if (size < 22)
        fail(QStringLiteral("model_weights.ckpt is not a zip archive"));
    std::size_t end = size - 22;
    // A comment of up to 65535 bytes may follow the end record, so its signature is sought
    // backwards from the last place where the record fits. For a zip of 1000 bytes the search runs
    // from 978 down to 0, for one of 100000 bytes from 99978 down to 34443.
    const std::size_t lowest = size > 22 + 65535 ? size - 22 - 65535 : 0;
    while (littleEndian<std::uint32_t>(data + end) != 0x06054b50) {
        if (end == lowest)
            fail(QStringLiteral("model_weights.ckpt is not a zip archive"));
        --end;
    }
    std::uint64_t count = littleEndian<std::uint16_t>(data + end + 10);
    std::uint64_t directory = littleEndian<std::uint32_t>(data + end + 16);
    // A field filled with ones says that the real value did not fit and stands in the zip64
    // record. The 20-byte locator right before the end record gives the offset of that record.
    if ((count == 0xffff || directory == 0xffffffff) && end >= 20
        && littleEndian<std::uint32_t>(data + end - 20) == 0x07064b50) {
        const std::uint64_t record = littleEndian<std::uint64_t>(data + end - 20 + 8);
        // 56 bytes is the fixed part of the zip64 record, which covers the two fields read from it
        // below.
        if (record > size - 56 || littleEndian<std::uint32_t>(data + record) != 0x06064b50)
            fail(QStringLiteral("model_weights.ckpt has a damaged zip64 directory"));
        count = littleEndian<std::uint64_t>(data + record + 32);
        directory = littleEndian<std::uint64_t>(data + record + 48);
    }
    std::map<std::string, std::span<const std::byte>> members;
    std::size_t at = std::size_t(directory);
    for (std::uint64_t i = 0; i < count; ++i) {
        // `at > size` is tested first so that `size - at` cannot wrap; 46 bytes is the fixed part
        // of a directory entry.
        if (at > size || size - at < 46 || littleEndian<std::uint32_t>(data + at) != 0x02014b50)
            fail(QStringLiteral("model_weights.ckpt has a damaged zip directory"));
        const auto method = littleEndian<std::uint16_t>(data + at + 10);
        std::uint64_t stored = littleEndian<std::uint32_t>(data + at + 20);
        const auto nameLength = littleEndian<std::uint16_t>(data + at + 28);
        const auto extraLength = littleEndian<std::uint16_t>(data + at + 30);
        const auto commentLength = littleEndian<std::uint16_t>(data + at + 32);
        std::uint64_t offset = littleEndian<std::uint32_t>(data + at + 42);
        // The three variable parts follow the fixed part, so this check covers the name, the extra
        // fields and the step to the next entry.
        if (size - at - 46 < std::size_t(nameLength) + extraLength + commentLength)
            fail(QStringLiteral("model_weights.ckpt has a damaged zip directory"));
        const std::string name(reinterpret_cast<const char*>(data + at + 46), nameLength);
        // zip64 sizes and offset, in this order, for the fields that overflowed.
        const std::byte* extra = data + at + 46 + nameLength;
        // Extra fields are a chain of id, length and data. One that claims to run past the extra
        // area ends the walk without an error, leaving the 32-bit values as they are.
        for (std::size_t e = 0; e + 4 <= extraLength;) {
            const auto id = littleEndian<std::uint16_t>(extra + e);
            const auto length = littleEndian<std::uint16_t>(extra + e + 2);
            if (e + 4 + length > extraLength)
                break;
            if (id == 0x0001) {
                std::size_t field = e + 4;
                // Takes the next 8-byte value only for a field that holds the overflow mark, since
                // the zip64 block leaves out the others. If just the offset overflowed, the first
                // 8 bytes are the offset.
                const auto next = [&](std::uint64_t& value) {
                    if (value == 0xffffffff && field + 8 <= e + 4 + length) {
                        value = littleEndian<std::uint64_t>(extra + field);
                        field += 8;
                    }
                };
                // The uncompressed size is not used afterwards; it is read because, when it
                // overflowed, its value comes first and has to be stepped over.
                std::uint64_t uncompressed = littleEndian<std::uint32_t>(data + at + 24);
                next(uncompressed);
                next(stored);
                next(offset);
            }
            e += 4 + length;
        }
        // Members are handed out as views of the zip's own bytes, which works only for entries
        // stored without compression.
        if (method != 0)
            fail(QStringLiteral("model_weights.ckpt holds a compressed entry, %1").arg(QString::fromStdString(name)));
        if (offset > size || size - offset < 30 || littleEndian<std::uint32_t>(data + offset) != 0x04034b50)
            fail(QStringLiteral("model_weights.ckpt has a damaged entry, %1").arg(QString::fromStdString(name)));
        // The data begins after the local header, whose name and extra lengths are its own and may
        // differ from the directory's. With an offset of 0, a name of 20 bytes and an extra area
        // of 10, it begins at 60.
        const std::size_t begin = std::size_t(offset) + 30 + littleEndian<std::uint16_t>(data + offset + 26)
            + littleEndian<std::uint16_t>(data + offset + 28);
        // Compared by subtraction, so that a huge `stored` from a zip64 field cannot overflow a
        // sum.
        if (begin > size || stored > size - begin)
            fail(QStringLiteral("model_weights.ckpt is truncated at %1").arg(QString::fromStdString(name)));
        // If a name occurs twice, the later directory entry wins.
        members[name] = zip.subspan(begin, std::size_t(stored));
        at += 46 + std::size_t(nameLength) + extraLength + commentLength;
    }
    return members;
}

// What the restricted pickle machine works with.
struct PickleObject;
using Pickled = std::shared_ptr<PickleObject>;

// A reference to one storage: the name of its file under the archive's data folder and the type of
// its items. The bytes are looked up when a tensor is rebuilt from it.
struct PickleStorage
{
    std::string key;
    ParakeetDataType type = ParakeetDataType::float32;
};

// One value of the pickle. `kind` decides which of the other fields mean something; the rest keep
// their defaults. Values are shared by pointer, so a list or dict that was memoized while empty
// shows the items added later through each reference, as pickle requires.
struct PickleObject
{
    enum class Kind { none, boolean, integer, real, text, tuple, list, dict, global, storage, tensor };
    Kind kind = Kind::none;
    // Also holds a boolean's value, as 0 or 1.
    std::int64_t integer = 0;
    std::string text; // a text, or a global's "module name"
    std::vector<Pickled> items; // a tuple's or list's items; a dict's keys and values in turn
    PickleStorage storage;
    ParakeetTensor tensor;
};

Pickled pickled(PickleObject::Kind kind)
{
    auto object = std::make_shared<PickleObject>();
    object->kind = kind;
    return object;
}

// The complete list of globals a pickle may name, keyed by module and name with one space between.
// A new entry without an item type also needs a branch in reduce(), which refuses callables it
// does not handle.
const std::map<std::string, std::optional<ParakeetDataType>>& allowedGlobals()
{
    // The storage types name their item type; the other globals are callables.
    static const std::map<std::string, std::optional<ParakeetDataType>> globals {
        {"collections OrderedDict", std::nullopt},
        {"torch._utils _rebuild_tensor_v2", std::nullopt},
        {"torch._utils _rebuild_parameter", std::nullopt},
        {"torch FloatStorage", ParakeetDataType::float32},
        {"torch LongStorage", ParakeetDataType::int64},
    };
    return globals;
}

// Counts each type other than float32 as 8 bytes, so a new ParakeetDataType of another size has to
// be added here as well.
std::size_t itemSize(ParakeetDataType type)
{
    return type == ParakeetDataType::float32 ? 4 : 8;
}

// A stack machine for one pickle program: run() reads an opcode, then its operands through take(),
// and moves objects between the stack, the marks and the memo. `files` and `fail` are kept by
// reference and must outlive the machine. A damaged or unexpected program ends in bad().
class PickleMachine
{
public:
    PickleMachine(std::span<const std::byte> program, const std::map<std::string, std::span<const std::byte>>& files,
        std::string storagePrefix, const ParakeetCheckpoint::Failure& fail)
        : m_program(program)
        , m_files(files)
        , m_storagePrefix(std::move(storagePrefix))
        , m_fail(fail)
    {
    }

    // Returns the single object left at STOP. Each round of the loop handles one opcode, and m_at
    // has to stand right behind its operands afterwards, or the next operand byte would be taken
    // for an opcode.
    Pickled run()
    {
        for (;;) {
            const auto op = std::uint8_t(take(1)[0]);
            switch (op) {
            case 0x80: // PROTO
                // The protocol version is skipped, as the opcodes accepted below decide what can
                // be read.
                take(1);
                break;
            case 0x95: // FRAME
                // A frame's 8-byte length only helps readers that buffer a stream; the program is
                // already in memory as a whole.
                take(8);
                break;
            case '.': // STOP
                if (m_stack.size() != 1)
                    bad("it ends with a damaged stack");
                return m_stack.back();
            case 'c': { // GLOBAL
                // Read in a statement of its own because the operands of + have no fixed order of
                // evaluation, and the module's line comes before the name's.
                const std::string module = line();
                push(global(module + " " + line()));
                break;
            }
            case 0x93: { // STACK_GLOBAL
                // The name was pushed last and so is popped first; the two declarators are
                // evaluated from left to right.
                const Pickled name = pop(), module = pop();
                if (name->kind != PickleObject::Kind::text || module->kind != PickleObject::Kind::text)
                    bad("it names a global by something other than text");
                push(global(module->text + " " + name->text));
                break;
            }
            case 'q': // BINPUT
                m_memo[std::uint8_t(take(1)[0])] = top();
                break;
            case 'r': // LONG_BINPUT
                m_memo[littleEndian<std::uint32_t>(take(4))] = top();
                break;
            case 0x94: // MEMOIZE
                // The key is the number of entries so far: with 0 and 1 written, the next object
                // gets 2. The object stays on the stack.
                m_memo[std::uint32_t(m_memo.size())] = top();
                break;
            case 'h': // BINGET
                push(memo(std::uint8_t(take(1)[0])));
                break;
            case 'j': // LONG_BINGET
                push(memo(littleEndian<std::uint32_t>(take(4))));
                break;
            case '}': // EMPTY_DICT
                push(pickled(PickleObject::Kind::dict));
                break;
            case ']': // EMPTY_LIST
                push(pickled(PickleObject::Kind::list));
                break;
            case ')': // EMPTY_TUPLE
                push(pickled(PickleObject::Kind::tuple));
                break;
            case '(': // MARK
                // A mark is kept as the stack's height, not as an object on the stack, so it needs
                // no kind of its own.
                m_marks.push_back(m_stack.size());
                break;
            case 'X': // BINUNICODE
            case 'T': // BINSTRING
                pushText(littleEndian<std::uint32_t>(take(4)));
                break;
            case 0x8c: // SHORT_BINUNICODE
            case 'U': // SHORT_BINSTRING
                pushText(std::uint8_t(take(1)[0]));
                break;
            case 'J': // BININT
                pushInteger(littleEndian<std::int32_t>(take(4)));
                break;
            case 'K': // BININT1
                pushInteger(std::uint8_t(take(1)[0]));
                break;
            case 'M': // BININT2
                pushInteger(littleEndian<std::uint16_t>(take(2)));
                break;
            case 0x8a: { // LONG1
                const std::size_t length = std::uint8_t(take(1)[0]);
                // Eight bytes fill a std::int64_t; a longer number could not be represented.
                if (length > 8)
                    bad("it holds an integer too large for a shape");
                const std::byte* bytes = take(length);
                std::uint64_t value = 0;
                for (std::size_t i = 0; i < length; ++i)
                    value |= std::uint64_t(std::uint8_t(bytes[i])) << (8 * i);
                // The number is little-endian two's complement, so a set top bit in its last byte
                // means a negative value and the higher bytes are filled with ones. The single
                // byte 0xff becomes −1, while 0xff 0x00 stays 255. A length of 8 has nothing to
                // fill, and a shift by 64 would be undefined; a length of 0 gives 0.
                if (length > 0 && length < 8 && (std::uint8_t(bytes[length - 1]) & 0x80))
                    value |= ~std::uint64_t(0) << (8 * length);
                pushInteger(std::int64_t(value));
                break;
            }
            case 'G': { // BINFLOAT: big-endian, only carried along
                take(8);
                push(pickled(PickleObject::Kind::real));
                break;
            }
            case 'N':
                push(pickled(PickleObject::Kind::none));
                break;
            case 0x88:
            case 0x89: {
                auto value = pickled(PickleObject::Kind::boolean);
                // 0x88 is true and 0x89 is false.
                value->integer = op == 0x88;
                push(value);
                break;
            }
            case 't': // TUPLE
                push(sequence(PickleObject::Kind::tuple, popToMark()));
                break;
            case 0x85:
            case 0x86:
            case 0x87: { // TUPLE1..3
                // The opcode carries the length: 0x85 gives 1, 0x86 gives 2 and 0x87 gives 3. The
                // items keep the order in which they were pushed.
                const std::size_t length = op - 0x84u;
                if (m_stack.size() < length)
                    bad("it pops an empty stack");
                std::vector<Pickled> items(m_stack.end() - std::ptrdiff_t(length), m_stack.end());
                m_stack.resize(m_stack.size() - length);
                push(sequence(PickleObject::Kind::tuple, std::move(items)));
                break;
            }
            case 'a': { // APPEND
                // The item lies above its list, so it has to be popped before container() looks at
                // the top. The list itself stays on the stack.
                const Pickled item = pop();
                container(PickleObject::Kind::list)->items.push_back(item);
                break;
            }
            case 'e': { // APPENDS
                auto items = popToMark();
                auto& list = container(PickleObject::Kind::list)->items;
                list.insert(list.end(), items.begin(), items.end());
                break;
            }
            case 's': { // SETITEM
                // The value lies above its key. Pairs are appended without looking for an equal
                // key, so duplicates stay in order and the constructor lets the last one win.
                const Pickled value = pop(), key = pop();
                auto& dict = container(PickleObject::Kind::dict)->items;
                dict.push_back(key);
                dict.push_back(value);
                break;
            }
            case 'u': { // SETITEMS
                auto items = popToMark();
                // Keys and values alternate in a dict's items; an odd count would shift each later
                // pair by one.
                if (items.size() % 2 != 0)
                    bad("it sets a dict from an odd number of items");
                auto& dict = container(PickleObject::Kind::dict)->items;
                dict.insert(dict.end(), items.begin(), items.end());
                break;
            }
            case 'Q': // BINPERSID
                push(storage(pop()));
                break;
            case 'R': { // REDUCE
                const Pickled arguments = pop(), callable = pop();
                push(reduce(callable, arguments));
                break;
            }
            case 'b': // BUILD: a state dict's metadata, not needed
                // Drops the state and leaves the object below it unchanged; top() is called just
                // to refuse a stack with no such object.
                pop();
                top();
                break;
            default:
                bad(QStringLiteral("it uses the pickle opcode 0x%1, which a state dict of tensors never needs")
                        .arg(op, 2, 16, QLatin1Char('0')));
            }
        }
    }

private:
    [[noreturn]] void bad(const QString& what) const
    {
        // `fail` is expected to throw. The abort keeps the promise of [[noreturn]] if it returns
        // after all, as callers go on to use what they have just checked.
        m_fail(QStringLiteral("model_weights.ckpt's data.pkl is refused: %1").arg(what));
        std::abort();
    }

    // The single way to move forward in the program. m_at never exceeds the program's size, so the
    // subtraction cannot wrap, and the returned pointer is good for `count` bytes.
    const std::byte* take(std::size_t count)
    {
        if (m_program.size() - m_at < count)
            bad(QStringLiteral("it is truncated"));
        const std::byte* at = m_program.data() + m_at;
        m_at += count;
        return at;
    }

    std::string line()
    {
        std::string text;
        for (char c; (c = char(take(1)[0])) != '\n';)
            text.push_back(c);
        return text;
    }

    void push(Pickled object) { m_stack.push_back(std::move(object)); }

    Pickled pop()
    {
        // Objects below the latest mark belong to what was being built before it, so a pop may not
        // reach past the mark. With a mark at 3 and three objects on the stack, it is refused.
        if (m_stack.empty() || (!m_marks.empty() && m_stack.size() <= m_marks.back()))
            bad("it pops an empty stack");
        Pickled object = m_stack.back();
        m_stack.pop_back();
        return object;
    }

    Pickled top() const
    {
        if (m_stack.empty())
            bad("it reads an empty stack");
        return m_stack.back();
    }

    Pickled memo(std::uint32_t key) const
    {
        const auto found = m_memo.find(key);
        if (found == m_memo.end())
            bad("it reads a memo entry it never wrote");
        return found->second;
    }

    // Closes the latest mark and returns what was pushed since, oldest first; nothing pushed gives
    // an empty vector. With a, b, a mark, then c, d, it returns c, d and leaves a, b.
    std::vector<Pickled> popToMark()
    {
        if (m_marks.empty())
            bad("it closes a mark it never opened");
        const std::size_t mark = m_marks.back();
        m_marks.pop_back();
        std::vector<Pickled> items(m_stack.begin() + std::ptrdiff_t(mark), m_stack.end());
        m_stack.resize(mark);
        return items;
    }

    // The returned pointer owns nothing. It stays good because the stack still holds the object,
    // so callers use it before they change the stack.
    PickleObject* container(PickleObject::Kind kind) const
    {
        const Pickled object = top();
        if (object->kind != kind)
            bad("it adds items to something that is not a container of that kind");
        return object.get();
    }

    void pushText(std::size_t length)
    {
        auto value = pickled(PickleObject::Kind::text);
        const std::byte* bytes = take(length);
        value->text.assign(reinterpret_cast<const char*>(bytes), length);
        push(value);
    }

    void pushInteger(std::int64_t number)
    {
        auto value = pickled(PickleObject::Kind::integer);
        value->integer = number;
        push(value);
    }

    static Pickled sequence(PickleObject::Kind kind, std::vector<Pickled> items)
    {
        auto value = pickled(kind);
        value->items = std::move(items);
        return value;
    }

    // Refuses a name when it is read, not when it is called, so each object of kind global has a
    // name that is in allowedGlobals().
    Pickled global(const std::string& name) const
    {
        if (!allowedGlobals().contains(name))
            bad(QStringLiteral("it names “%1”, which is not part of a state dict of tensors")
                    .arg(QString::fromStdString(name)));
        auto value = pickled(PickleObject::Kind::global);
        value->text = name;
        return value;
    }

    // ('storage', storage type, key, location, size)
    Pickled storage(const Pickled& id) const
    {
        // The kinds are checked before use because the id comes straight from the pickle. The
        // location and the size are not read; tensor() measures the storage's file instead.
        if (id->kind != PickleObject::Kind::tuple || id->items.size() != 5
            || id->items[0]->kind != PickleObject::Kind::text || id->items[0]->text != "storage"
            || id->items[1]->kind != PickleObject::Kind::global || id->items[2]->kind != PickleObject::Kind::text)
            bad("it refers to something other than a tensor storage");
        // at() finds the name because global() has checked it; an empty type means a callable was
        // given in place of a storage type.
        const auto type = allowedGlobals().at(id->items[1]->text);
        if (!type)
            bad("a storage's type is not a storage type");
        auto value = pickled(PickleObject::Kind::storage);
        value->storage = {id->items[2]->text, *type};
        return value;
    }

    // Stands in for calling a function: each supported callable is imitated here by building its
    // result directly.
    Pickled reduce(const Pickled& callable, const Pickled& arguments) const
    {
        if (callable->kind != PickleObject::Kind::global || arguments->kind != PickleObject::Kind::tuple)
            bad("it calls something that is not a known function");
        const auto& items = arguments->items;
        if (callable->text == "collections OrderedDict") {
            if (!items.empty())
                bad("it builds an ordered dict from arguments");
            // Starts empty; the pickle fills it afterwards with SETITEM or SETITEMS.
            return pickled(PickleObject::Kind::dict);
        }
        if (callable->text == "torch._utils _rebuild_parameter") {
            if (items.empty() || items[0]->kind != PickleObject::Kind::tensor)
                bad("it rebuilds a parameter from something that is not a tensor");
            // A parameter is treated as the tensor it wraps; its remaining arguments are ignored.
            return items[0];
        }
        if (callable->text == "torch._utils _rebuild_tensor_v2")
            return tensor(items);
        // Reached when a storage type is called, as that is an allowed global without a branch
        // above.
        bad(QStringLiteral("it calls “%1”").arg(QString::fromStdString(callable->text)));
    }

    // Reads a shape or strides. An empty tuple is valid and gives an empty vector, the shape of a
    // scalar.
    std::vector<std::int64_t> integers(const Pickled& tuple) const
    {
        if (tuple->kind != PickleObject::Kind::tuple)
            bad("a tensor's shape or strides are not a tuple");
        std::vector<std::int64_t> values;
        for (const auto& item : tuple->items) {
            if (item->kind != PickleObject::Kind::integer || item->integer < 0)
                bad("a tensor's shape or strides hold something other than a count");
            values.push_back(item->integer);
        }
        return values;
    }

    // (storage, offset, shape, strides, requires_grad, hooks[, metadata])
    Pickled tensor(const std::vector<Pickled>& items) const
    {
        if (items.size() < 4 || items[0]->kind != PickleObject::Kind::storage
            || items[1]->kind != PickleObject::Kind::integer || items[1]->integer < 0)
            bad("it rebuilds a tensor from arguments of the wrong kinds");
        auto value = pickled(PickleObject::Kind::tensor);
        ParakeetTensor& tensor = value->tensor;
        tensor.shape = integers(items[2]);
        tensor.type = items[0]->storage.type;
        const auto strides = integers(items[3]);
        if (strides.size() != tensor.shape.size())
            bad("a tensor's strides do not match its shape");
        // Walks from the last dimension to the first, with `expected` as the stride a row-major
        // tensor has there. A shape of 2, 3, 4 needs strides 12, 4, 1. The stride of a dimension
        // of size 1 is never stepped over, so its value does not matter.
        std::int64_t expected = 1, elements = 1;
        for (std::size_t i = tensor.shape.size(); i-- > 0;) {
            if (tensor.shape[i] != 1 && strides[i] != expected)
                bad("a tensor is not stored contiguously");
            // Divides before multiplying, which holds the product to 2^40 items and keeps it from
            // overflowing; the max avoids a division by zero after an empty dimension.
            if (tensor.shape[i] > (std::int64_t(1) << 40) / std::max<std::int64_t>(elements, 1))
                bad("a tensor is larger than any model's");
            expected *= tensor.shape[i];
            elements *= tensor.shape[i];
        }
        // Storages are files named by their key: with the prefix “model/data/”, key “7” is
        // “model/data/7”.
        const auto file = m_files.find(m_storagePrefix + items[0]->storage.key);
        if (file == m_files.end())
            bad(QStringLiteral("the storage “%1” is missing").arg(QString::fromStdString(items[0]->storage.key)));
        const std::size_t size = itemSize(tensor.type);
        const auto offset = std::uint64_t(items[1]->integer);
        // Counted in whole items and by subtraction, so that neither side can overflow. A float
        // file of 40 bytes holds 10 items: from offset 4, 6 elements fit and 7 do not.
        if (offset > file->second.size() / size || std::uint64_t(elements) > file->second.size() / size - offset)
            bad(QStringLiteral("the storage “%1” is shorter than its tensor")
                    .arg(QString::fromStdString(items[0]->storage.key)));
        // Several tensors may view the same storage; none of them copies it.
        tensor.bytes = file->second.subspan(std::size_t(offset) * size, std::size_t(elements) * size);
        return value;
    }

    std::span<const std::byte> m_program;
    // The offset of the next unread byte in m_program.
    std::size_t m_at = 0;
    const std::map<std::string, std::span<const std::byte>>& m_files;
    std::string m_storagePrefix;
    const ParakeetCheckpoint::Failure& m_fail;
    std::vector<Pickled> m_stack;
    // The stack's height at each MARK still open, the latest last.
    std::vector<std::size_t> m_marks;
    std::map<std::uint32_t, Pickled> m_memo;
};

} // namespace

// An empty shape gives 1, since a scalar has one element; a dimension of 0 gives 0.
std::int64_t ParakeetTensor::elements() const
{
    std::int64_t count = 1;
    for (const std::int64_t dimension : shape)
        count *= dimension;
    return count;
}

std::vector<float> ParakeetTensor::toFloats() const
{
    // Copied with memcpy because a tensor's bytes can start at any address within the zip.
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

ParakeetCheckpoint::ParakeetCheckpoint(std::span<const std::byte> zip, const Failure& fail)
{
    const auto files = zipMembers(zip, fail);
    std::string prefix;
    std::span<const std::byte> program;
    for (const auto& [name, data] : files) {
        const std::size_t slash = name.find('/');
        // Matches data.pkl directly inside a top-level folder whose name is left open.
        // “model/data.pkl” makes the prefix “model/data/”, under which the storages of the same
        // archive lie.
        if (slash != std::string::npos && name.substr(slash) == "/data.pkl") {
            prefix = name.substr(0, slash) + "/data/";
            program = data;
        }
    }
    if (program.empty())
        fail(QStringLiteral("model_weights.ckpt holds no data.pkl"));
    const Pickled root = PickleMachine(program, files, prefix, fail).run();
    // NeMo saves the state dict itself; Lightning checkpoints hold it under "state_dict".
    Pickled dict = root;
    // Goes over root's items, not dict's, because dict is replaced inside the loop. If no such key
    // is found, the root itself is taken as the state dict.
    if (dict->kind == PickleObject::Kind::dict)
        for (std::size_t i = 0; i + 1 < root->items.size(); i += 2)
            if (root->items[i]->kind == PickleObject::Kind::text && root->items[i]->text == "state_dict")
                dict = root->items[i + 1];
    if (dict->kind != PickleObject::Kind::dict)
        fail(QStringLiteral("model_weights.ckpt does not hold a state dict"));
    for (std::size_t i = 0; i + 1 < dict->items.size(); i += 2) {
        const auto& key = dict->items[i];
        const auto& value = dict->items[i + 1];
        if (key->kind != PickleObject::Kind::text || value->kind != PickleObject::Kind::tensor)
            fail(QStringLiteral("model_weights.ckpt's state dict holds something other than named tensors"));
        // Copies the shape and the view, not the data, so the pickle's objects can go once the
        // constructor ends. A repeated name keeps its last tensor.
        m_tensors[key->text] = value->tensor;
    }
}

// Returns null for an unknown name. The pointer leads into m_tensors and must not outlive the
// checkpoint.
const ParakeetTensor* ParakeetCheckpoint::find(const std::string& name) const
{
    const auto found = m_tensors.find(name);
    return found == m_tensors.end() ? nullptr : &found->second;
}
