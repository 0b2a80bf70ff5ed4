/*
 * Draws every test random number from one generator. The generator is seeded on the first call
 * from NS_TEST_SEED when that parses as an unsigned number, or else from the system generator, and
 * the seed is logged.
 */
#include "tests/support/TestRandom.h"

#include <QByteArray>
#include <QRandomGenerator>

int TestRandom::bounded(int highest)
{
    static QRandomGenerator generator = [] {
        bool given = false;
        const quint32 seed = qgetenv("NS_TEST_SEED").toUInt(&given);
        const quint32 used = given ? seed : QRandomGenerator::system()->generate();
        qInfo("random seed %u (NS_TEST_SEED=%u repeats this run)", used, used);
        return QRandomGenerator(used);
    }();
    return int(generator.bounded(highest));
}
