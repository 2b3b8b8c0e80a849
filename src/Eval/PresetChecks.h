#pragma once

#include <QString>

#include <vector>

class QTextStream;

// Facts about the writing-style model that the formatter cases cannot see: the presets
// recognise their own styles, the catalog is well formed, old stored profiles still load,
// every category has a tab, and a moved profile survives a JSON round trip. The last stage
// of the format self-test.
namespace PresetChecks {

struct Check
{
    QString name;
    bool ok = false;
};

struct Counts
{
    int checked = 0;
    int failures = 0;
};

// The fifteen checks, in order.
std::vector<Check> collect();
// Prints "✓ <name>" or "✗ <name>" for each check and returns how many ran and failed.
Counts run(QTextStream& out);

} // namespace PresetChecks
