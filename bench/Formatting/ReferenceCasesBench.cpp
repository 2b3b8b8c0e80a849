// Runs a folder of reference inverse-normalization cases ("spoken~written" lines, as the
// English test data of NVIDIA's NeMo text processing holds them; the files are read where
// they lie and never kept in this repository) through the formatter's digits style, and
// prints every case whose result differs once a final period and letter case are ignored.
// Run: build/bench/Formatting/bench_reference_cases <folder of *.txt>

#include "Engine/Formatting/DeterministicFormatter.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Eval/FormatSelfTest.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

QString comparable(QString text)
{
    text = text.trimmed().toLower();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of spoken~written case files>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    int total = 0;
    int same = 0;
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream lines(&file);
        while (!lines.atEnd()) {
            const QString line = lines.readLine();
            const qsizetype tilde = line.indexOf(QLatin1Char('~'));
            if (tilde < 0)
                continue;
            const QString spoken = line.left(tilde);
            const QString expected = line.mid(tilde + 1);
            const QString written = DeterministicFormatter::clean(spoken, FormatSelfTest::digits(), {}, false);
            ++total;
            if (comparable(written) == comparable(expected)) {
                ++same;
                continue;
            }
            std::printf(
                "%s\t%s\t%s\t%s\n", qPrintable(name), qPrintable(spoken), qPrintable(expected), qPrintable(written));
        }
    }
    std::printf("same %d of %d\n", same, total);
    return 0;
}
