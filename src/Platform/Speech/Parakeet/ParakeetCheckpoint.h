#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

enum class ParakeetDataType { float32, int64 };

// One tensor of the state dict, read in place: row-major, contiguous.
struct ParakeetTensor
{
    std::vector<std::int64_t> shape;
    ParakeetDataType type = ParakeetDataType::float32;
    std::span<const std::byte> bytes;

    std::int64_t elements() const;
    // Only for float32 tensors.
    std::vector<float> toFloats() const;
};

// The state dict in a PyTorch checkpoint (a zip of data.pkl and one file per storage), read
// without running anything: the pickle is interpreted by a small machine that knows only the
// opcodes and the few globals a state dict of tensors uses (an ordered dict, the tensor rebuild
// functions, the storage types), and refuses any other. `fail` throws with the reason.
class ParakeetCheckpoint
{
public:
    using Failure = std::function<void(const QString&)>;

    ParakeetCheckpoint(std::span<const std::byte> zip, const Failure& fail);

    const std::map<std::string, ParakeetTensor>& tensors() const { return m_tensors; }
    const ParakeetTensor* find(const std::string& name) const;

private:
    std::map<std::string, ParakeetTensor> m_tensors;
};
