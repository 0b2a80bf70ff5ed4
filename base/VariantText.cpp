#include "base/VariantText.h"

#include "base/Exception.h"
#include "base/Helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

QString DateToStr(const QDate& date)
{
    return date.toString(ShortDateFormat);
}

QString TimeToStr(const QTime& time)
{
    return time.toString(LongTimeFormat);
}

QString DateTimeToStr(const QDateTime& dateTime)
{
    const QString date = DateToStr(dateTime.date());
    const QTime time = dateTime.time();
    return time == QTime(0, 0) ? date : date + u' ' + TimeToStr(time);
}

namespace {

// out becomes the ASCII text, keeping its room when it has enough.
void AssignAscii(QString& out, std::string_view ascii)
{
    out.resize(qsizetype(ascii.size()));
    std::copy(ascii.begin(), ascii.end(), reinterpret_cast<char16_t*>(out.data()));
}

// Sign, significant digits without trailing zeros and the decimal exponent of the first digit, laid
// out as FloatToStr does: fixed while 15 digits show the value's magnitude, else "E" notation.
void LayOut(bool negative, std::string_view digits, int exponent10, QString& out)
{
    char text[48];
    char* p = text;
    if (negative)
        *p++ = '-';
    const auto put = [&p](std::string_view part) { p = std::copy(part.begin(), part.end(), p); };
    const int pointAt = exponent10 + 1; // digits before the decimal point
    if (pointAt > 15 || pointAt < -3) {
        put(digits.substr(0, 1));
        if (digits.size() > 1) {
            *p++ = '.';
            put(digits.substr(1));
        }
        *p++ = 'E';
        p = std::to_chars(p, std::end(text), exponent10).ptr;
    } else if (pointAt <= 0) {
        put("0.");
        p = std::fill_n(p, -pointAt, '0');
        put(digits);
    } else if (size_t(pointAt) >= digits.size()) {
        put(digits);
        p = std::fill_n(p, pointAt - int(digits.size()), '0');
    } else {
        put(digits.substr(0, size_t(pointAt)));
        *p++ = '.';
        put(digits.substr(size_t(pointAt)));
    }
    AssignAscii(out, std::string_view(text, size_t(p - text)));
}

// Significant digits without trailing zeros, and the decimal exponent of the first one.
struct Digits {
    char text[24];
    size_t size = 0;
    int exponent10 = 0;

    std::string_view View() const { return { text, size }; }

    // From a scientific text "d.ddde±x" or "de±x".
    explicit Digits(std::string_view scientific)
    {
        const size_t e = scientific.find_first_of("eE");
        text[size++] = scientific[0];
        for (size_t i = 2; i < e && size < sizeof text; ++i)
            text[size++] = scientific[i];
        while (size > 1 && text[size - 1] == '0')
            --size;
        const char* from = scientific.data() + e + 1;
        if (*from == '+')
            ++from;
        std::from_chars(from, scientific.data() + scientific.size(), exponent10);
    }
};

} // namespace

void FloatToStr(double value, QString& out)
{
    if (std::isnan(value))
        return AssignAscii(out, "NAN");
    if (std::isinf(value))
        return AssignAscii(out, value < 0 ? "-INF" : "INF");
    if (value == 0)
        return AssignAscii(out, "0");
    // The shortest digits that read back as the value are, when there are at most 15 of them,
    // also the value rounded to 15 digits: 15-digit steps are wider than a normal double's. Most
    // stored figures (prices, quantities) are such, and this way costs no allocation.
    char shortest[32];
    const auto written = std::to_chars(
        std::begin(shortest), std::end(shortest), std::fabs(value), std::chars_format::scientific);
    const Digits digits(std::string_view(shortest, size_t(written.ptr - shortest)));
    if (digits.size <= 15 && std::isnormal(value))
        return LayOut(value < 0, digits.View(), digits.exponent10, out);
    // Rounded to 15 digits as Qt rounds, ties away from zero.
    const QByteArray rounded = QByteArray::number(std::fabs(value), 'e', 14);
    const Digits fifteen(std::string_view(rounded.constData(), size_t(rounded.size())));
    LayOut(value < 0, fifteen.View(), fifteen.exponent10, out);
}

QString FloatToStr(double value)
{
    QString text;
    FloatToStr(value, text);
    return text;
}

QString VarToStr(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDate:
        return DateToStr(value.toDate());
    case QMetaType::QTime:
        return TimeToStr(value.toTime());
    case QMetaType::QDateTime:
        return DateTimeToStr(value.toDateTime());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(value.toDouble());
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

int VarToInt(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        return StrToInt(value.toString());
    case QMetaType::Double:
    case QMetaType::Float: {
        // rounded half to even, as the platform converts
        const double rounded = std::nearbyint(value.toDouble());
        if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(VarToStr(value)));
        return int(rounded);
    }
    default: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(VarToStr(value)));
        return int(number);
    }
    }
}
