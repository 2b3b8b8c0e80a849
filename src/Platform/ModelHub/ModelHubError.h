#pragma once

#include "Platform/Foundation/Error.h"

// A snapshot that could not be fetched: transport failure, an answer other than 200, a listing
// that cannot be read, or a file name that is not a plain relative path.
class ModelHubError : public MirvaneError
{
public:
    using MirvaneError::MirvaneError;
};
