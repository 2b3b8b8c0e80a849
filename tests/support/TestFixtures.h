#pragma once

#include <QString>

namespace TestFixtures {

// The file or folder `relative` below tests/fixtures of the source tree.
QString path(const QString& relative);

} // namespace TestFixtures
