#pragma once

#include <QString>

// Turns spoken numbers, amounts and (optionally) symbols into written form with the
// normalization library, guarding the words the library must not touch. A line whose
// guards did not survive the library comes back exactly as it went in.
namespace InverseTextNormalizer {

// Callable from any thread; never fails. Line count and order never change.
QString apply(const QString& text, bool convertSymbols);

} // namespace InverseTextNormalizer
