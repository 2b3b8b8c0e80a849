// What a peer sends the instance socket. Any bytes: read without trusting their counts, and a
// complete request is what encode() of its items gives.
#include "App/InstanceRequest.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzInput::bytes(data, size);
    const InstanceRequest::Decoded decoded = InstanceRequest::decode(bytes);
    if (decoded.status != InstanceRequest::Status::complete)
        return 0;
    FuzzInput::require(
        decoded.size > 0 && decoded.size <= bytes.size() && decoded.size <= InstanceRequest::maximumBytes);
    const QByteArray encoded = InstanceRequest::encode(decoded.items);
    const InstanceRequest::Decoded again = InstanceRequest::decode(encoded);
    FuzzInput::require(again.status == InstanceRequest::Status::complete && again.items == decoded.items);
    // A prefix of a complete request is never complete on its own.
    FuzzInput::require(
        InstanceRequest::decode(bytes.left(decoded.size - 1)).status != InstanceRequest::Status::complete);
    return 0;
}
