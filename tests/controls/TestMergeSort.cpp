/*
 * Checks MergeSort against std::stable_sort on items that carry both a key and their input index,
 * so equal keys must come out in their input order. A second test feeds a cyclic comparison, for
 * which no sorted order exists, and checks only that the output is still a permutation of the
 * input.
 */
#include "controls/TMergeSort.h"

#include <QTest>
#include <algorithm>
#include <random>

namespace {

// Pairs the sort key with the item's index in the input, so comparing positions after sorting
// reveals any reordering of equal keys.
struct Item {
    int key;
    int position;
};

// Tags each key with its index; for example, {2, 1} becomes {2, 0}, {1, 1}.
QList<Item> Numbered(const QList<int>& keys)
{
    QList<Item> items;
    for (int i = 0; i < keys.size(); ++i)
        items.append({ keys[i], i });
    return items;
}

}

// The grid's stable sort: it must order like std::stable_sort where that is defined, and stay a
// permutation of its input where the comparison is not a strict weak order.
class TestMergeSort : public QObject {
    Q_OBJECT

private slots:
    void sortsStably_data();
    void sortsStably();
    void nonTransitiveOrderKeepsEveryElement_data();
    void nonTransitiveOrderKeepsEveryElement();
};

void TestMergeSort::sortsStably_data()
{
    QTest::addColumn<QList<int>>("keys");

    std::mt19937 random(14);
    QList<int> many;
    // The fixed seed makes the row reproducible; 1000 values over 50 keys means each key repeats
    // about 20 times on average.
    for (int i = 0; i < 1000; ++i)
        many.append(int(random() % 50));
    QList<int> descending;
    // Integer division by 3 gives descending triples: 200, 199 and 198 all give 66, then 197 to
    // 195 give 65, and so on down to 0.
    for (int i = 200; i > 0; --i)
        descending.append(i / 3);

    QTest::newRow("empty") << QList<int>();
    QTest::newRow("one") << QList<int> { 5 };
    QTest::newRow("two out of order") << QList<int> { 2, 1 };
    QTest::newRow("all equal") << QList<int>(40, 7);
    QTest::newRow("descending with ties, across runs") << descending;
    QTest::newRow("random with many ties") << many;
}

void TestMergeSort::sortsStably()
{
    QFETCH(QList<int>, keys);
    const auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };
    QList<Item> expected = Numbered(keys);
    std::stable_sort(expected.begin(), expected.end(), byKey);
    QList<Item> items = Numbered(keys);
    MergeSort(items.begin(), items.end(), byKey);
    // Comparing positions as well as keys catches an order that sorts the keys correctly but swaps
    // equal ones.
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items[i].key, expected[i].key);
        QCOMPARE(items[i].position, expected[i].position);
    }
}

void TestMergeSort::nonTransitiveOrderKeepsEveryElement_data()
{
    QTest::addColumn<int>("size");

    QTest::newRow("within one run") << 30;
    QTest::newRow("across merges") << 1000;
}

void TestMergeSort::nonTransitiveOrderKeepsEveryElement()
{
    QFETCH(int, size);
    // Rock, paper, scissors: each beats the next, so no order can satisfy it.
    const auto beats = [](const Item& a, const Item& b) { return (a.key + 1) % 3 == b.key; };
    QList<int> keys;
    for (int i = 0; i < size; ++i)
        keys.append(i * 7 % 3);
    QList<Item> items = Numbered(keys);
    MergeSort(items.begin(), items.end(), beats);
    QList<int> positions;
    for (const Item& item : items)
        positions.append(item.position);
    // The result's order is not checked. Sorting the positions and matching them to 0..size-1
    // proves that every element appears exactly once.
    std::sort(positions.begin(), positions.end());
    for (int i = 0; i < size; ++i)
        QCOMPARE(positions[i], i);
}

QTEST_APPLESS_MAIN(TestMergeSort)
#include "TestMergeSort.moc"
