#include "controls/TSortKeys.h"

#include "controls/TMergeSort.h"

#include <QStringEncoder>
#include <QVarLengthArray>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// GBK code of each BMP character met so far: 0 unknown, below 0x100 one byte, else two.
// Looking characters up one by one is many times faster than handing each text to the
// converter, and gives the same bytes: code page 936 has no shift states.
quint16 GbkCode(char16_t c)
{
    static std::vector<quint16> table(0x10000, 0);
    quint16& code = table[c];
    if (code == 0) {
        QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
        const QChar ch(c);
        const QByteArray bytes = encoder.encode(QStringView(&ch, 1));
        if (encoder.hasError() || bytes.isEmpty() || bytes.size() > 2 || bytes[0] == 0)
            code = '?';
        else if (bytes.size() == 1)
            code = quint8(bytes[0]);
        else
            code = quint16(quint8(bytes[0]) << 8 | quint8(bytes[1]));
    }
    return code;
}

void AppendGbk(QStringView text, QByteArray& out)
{
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            out.append(char(c));
            continue;
        }
        const quint16 code = ch.isSurrogate() ? quint16('?') : GbkCode(c);
        if (code > 0xFF)
            out.append(char(code >> 8));
        out.append(char(code & 0xFF));
    }
}

// Powers of ten up to 10^27 are exact in the 64-bit mantissa of an extended value.
constexpr int MaxExactPower = 27;
const std::array<long double, MaxExactPower + 1>& PowersOfTen()
{
    static const std::array<long double, MaxExactPower + 1> powers = [] {
        std::array<long double, MaxExactPower + 1> p {};
        p[0] = 1;
        for (int k = 1; k <= MaxExactPower; ++k)
            p[size_t(k)] = p[size_t(k - 1)] * 10;
        return p;
    }();
    return powers;
}

long double ParseInCLocale(QStringView ascii)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    QVarLengthArray<char, 64> buffer;
    for (QChar ch : ascii)
        buffer.append(char(ch.unicode()));
    buffer.append('\0');
    return strtold_l(buffer.data(), nullptr, cLocale);
}

} // namespace

std::optional<long double> TSortKeys::ParseNumber(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const qsizetype start = i;

    // value = mantissa × 10^scale while the significant digits fit in 64 bits
    quint64 mantissa = 0;
    int significant = 0;
    long scale = 0;
    bool fits = true;
    qsizetype digits = 0;
    bool fraction = false;
    for (; i < n; ++i) {
        if (text[i] == u'.' && !fraction) {
            fraction = true;
            continue;
        }
        if (!IsDigit(text[i]))
            break;
        ++digits;
        const int digit = text[i].unicode() - u'0';
        if (significant == 0 && digit == 0) {
            scale -= fraction;
        } else if (significant < 19) {
            mantissa = mantissa * 10 + quint64(digit);
            ++significant;
            scale -= fraction;
        } else {
            fits = false;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            negativeExponent = text[i++] == u'-';
        const qsizetype expStart = i;
        long exponent = 0;
        for (; i < n && IsDigit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i].unicode() - u'0'), 1000000L);
        if (i == expStart)
            return std::nullopt;
        scale += negativeExponent ? -exponent : exponent;
    }
    if (i != n)
        return std::nullopt;

    long double value;
    if (mantissa == 0 && fits)
        value = 0;
    else if (fits && scale >= 0 && scale <= MaxExactPower)
        value = (long double)mantissa * PowersOfTen()[size_t(scale)]; // one correctly rounded step
    else if (fits && scale < 0 && -scale <= MaxExactPower)
        value = (long double)mantissa / PowersOfTen()[size_t(-scale)];
    else
        value = ParseInCLocale(text.mid(start)); // long or extreme numbers: rare, so the slow way
    return negative ? -value : value;
}

QByteArray TSortKeys::GbkBytes(QStringView text)
{
    QByteArray bytes;
    AppendGbk(text, bytes);
    return bytes;
}

TSortKeys::TSortKeys(int count)
    : FKeys(size_t(count))
{
}

void TSortKeys::Add(QStringView text)
{
    FKeys.emplace_back();
    Set(Count() - 1, text);
}

void TSortKeys::Set(int index, QStringView text)
{
    Key key {};
    key.index = index;
    if (const std::optional<long double> number = ParseNumber(text)) {
        key.isNumber = true;
        key.number = *number;
    }
    key.offset = quint32(FBytes.size());
    AppendGbk(text, FBytes);
    key.length = quint32(FBytes.size()) - key.offset;
    char head[16] = {};
    std::memcpy(head, FBytes.constData() + key.offset, std::min<size_t>(key.length, sizeof head));
    key.prefix = qFromBigEndian<quint64>(head);
    key.next = qFromBigEndian<quint64>(head + 8);
    FKeys[size_t(index)] = key;
}

int TSortKeys::CompareKeys(const Key& a, const Key& b, const char* bytes)
{
    if (a.isNumber && b.isNumber)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    const quint32 common = std::min(a.length, b.length);
    if (common > 8) {
        const int c = std::memcmp(bytes + a.offset + 8, bytes + b.offset + 8, common - 8);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
}

int TSortKeys::Compare(int a, int b) const
{
    return CompareKeys(FKeys[size_t(a)], FKeys[size_t(b)], FBytes.constData());
}

// A column mixing numbers and texts is merge sorted: a merge sort only ever compares elements
// inside the range, so it stays in bounds even where the order is not transitive; std::sort may
// not. It moves what it sorts many times over, so it sorts small stand-ins that settle most
// comparisons and fall back to the full keys on a tie: rounding to double never reverses an
// order, and equal prefixes leave the rest of the bytes.
std::vector<int> TSortKeys::StableOrder(bool ascending) const
{
    const auto isNumber = [](const Key& key) { return key.isNumber; };
    if (std::all_of(FKeys.begin(), FKeys.end(), isNumber)
        || std::none_of(FKeys.begin(), FKeys.end(), isNumber))
        return RadixOrder(ascending);
    struct Item {
        double approx;
        quint64 prefix;
        int index;
        bool isNumber;
    };
    std::vector<Item> items;
    items.reserve(FKeys.size());
    for (const Key& key : FKeys)
        items.push_back({ double(key.number), key.prefix, key.index, key.isNumber });
    const auto order = [this](const Item& a, const Item& b) {
        if (a.isNumber && b.isNumber) {
            if (a.approx != b.approx)
                return a.approx < b.approx ? -1 : 1;
        } else if (a.prefix != b.prefix) {
            return a.prefix < b.prefix ? -1 : 1;
        }
        return Compare(a.index, b.index);
    };
    if (ascending)
        MergeSort(
            items.begin(), items.end(), [&order](const Item& a, const Item& b) { return order(a, b) < 0; });
    else
        MergeSort(
            items.begin(), items.end(), [&order](const Item& a, const Item& b) { return order(a, b) > 0; });
    std::vector<int> result;
    result.reserve(items.size());
    for (const Item& item : items)
        result.push_back(item.index);
    return result;
}

// Texts of one stand-in share their first 8 bytes. Their next 8 bytes and their lengths, side by
// side, order most of them without going back to the keys (a name of up to 16 bytes is all there);
// only longer texts that agree that far compare their bytes.
template <class Item> void TSortKeys::SortTextRun(Item* first, Item* last, bool ascending) const
{
    struct Tail {
        quint64 next;
        quint32 length;
        int index;
    };
    std::vector<Tail> tails;
    tails.reserve(size_t(last - first));
    for (const Item* item = first; item != last; ++item) {
        const Key& key = FKeys[size_t(item->index)];
        tails.push_back({ key.next, key.length, key.index });
    }
    const auto order = [this](const Tail& a, const Tail& b) {
        if (a.next != b.next)
            return a.next < b.next ? -1 : 1;
        if (a.length <= 16 && b.length <= 16)
            return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
        return Compare(a.index, b.index);
    };
    if (ascending)
        std::stable_sort(
            tails.begin(), tails.end(), [&order](const Tail& a, const Tail& b) { return order(a, b) < 0; });
    else
        std::stable_sort(
            tails.begin(), tails.end(), [&order](const Tail& a, const Tail& b) { return order(a, b) > 0; });
    for (const Tail& tail : tails)
        (first++)->index = tail.index;
}

// All numbers or all texts: the order is total, so a stable radix sort on a 64-bit stand-in (the
// value rounded to double, or the first 8 bytes) does most of the work in a few linear passes;
// runs of equal stand-ins are then ordered by the full keys.
std::vector<int> TSortKeys::RadixOrder(bool ascending) const
{
    struct Item {
        quint64 radix;
        int index;
    };
    std::vector<Item> items;
    items.reserve(FKeys.size());
    for (const Key& key : FKeys) {
        quint64 radix = key.prefix;
        if (key.isNumber) {
            const double approx = key.number == 0 ? 0.0 : double(key.number); // -0 equals 0
            std::memcpy(&radix, &approx, sizeof radix);
            radix = radix >> 63 ? ~radix : radix | 1ULL << 63; // IEEE order as unsigned order
        }
        items.push_back({ ascending ? radix : ~radix, key.index });
    }
    std::vector<Item> buffer(items.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 257> start {};
        for (const Item& item : items)
            ++start[((item.radix >> shift) & 0xFF) + 1];
        if (std::find(start.begin(), start.end(), items.size()) != start.end())
            continue; // every item has the same byte here
        for (size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        for (const Item& item : items)
            buffer[start[(item.radix >> shift) & 0xFF]++] = item;
        items.swap(buffer);
    }
    const auto before = [this, ascending](const Item& a, const Item& b) {
        const int c = Compare(a.index, b.index);
        return ascending ? c < 0 : c > 0;
    };
    const bool numbers = !FKeys.empty() && FKeys.front().isNumber;
    for (auto run = items.begin(); run != items.end();) {
        const auto end
            = std::find_if(run, items.end(), [&](const Item& item) { return item.radix != run->radix; });
        const auto unequal = [&](const Item& item) { return Compare(run->index, item.index) != 0; };
        // Numbers of one stand-in are nearly always equal (records sharing a price): such a run is
        // left as it is rather than compared log n times over.
        if (end - run > 1) {
            if (!numbers)
                SortTextRun(&*run, &*run + (end - run), ascending);
            else if (std::any_of(run + 1, end, unequal))
                std::stable_sort(run, end, before);
        }
        run = end;
    }
    std::vector<int> result;
    result.reserve(items.size());
    for (const Item& item : items)
        result.push_back(item.index);
    return result;
}
