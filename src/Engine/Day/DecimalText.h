#pragma once

#include <QString>

#include <optional>

// Numbers typed as text: an optional leading sign, then ASCII digits (and a point for the
// floating-point form). Nothing else, not even white space, is accepted.
namespace DecimalText {

std::optional<qint64> integer(const QString& text);
// Finite values only.
std::optional<double> floating(const QString& text);

} // namespace DecimalText
