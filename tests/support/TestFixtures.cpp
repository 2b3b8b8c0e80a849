/*
 * Puts the fixtures folder, fixed at compile time by MIRVANE_TEST_FIXTURES_DIR, before a relative
 * path.
 */
#include "support/TestFixtures.h"

QString TestFixtures::path(const QString& relative)
{
    return QStringLiteral(MIRVANE_TEST_FIXTURES_DIR "/") + relative;
}
