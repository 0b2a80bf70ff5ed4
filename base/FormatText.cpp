/*
 * Implements Format with a one-pass scanner. Formatter walks the format string and copies plain
 * characters, and it turns "%%" into a single percent sign. Each other specifier goes to
 * specifier(), which reads the index, alignment, width and precision before convert() renders the
 * next argument. FPos and FArg are the scanner's only state, and an "index:" prefix moves FArg, so
 * later specifiers carry on from there. A malformed specifier or an unsuitable argument throws
 * through invalid(), and running out of arguments throws from nextArg().
 */
#include "base/FormatText.h"

#include "base/Exception.h"
#include "base/VariantText.h"

#include <QLocale>
#include <algorithm>
#include <cstdlib>

namespace {

class Formatter {
public:
    // Only references are kept, so a Formatter must not outlive the format and arguments it was
    // given; Format builds one for a single call.
    Formatter(const QString& format, const QVariantList& args)
        : FFormat(format)
        , FArgs(args)
    {
    }

    QString run()
    {
        QString out;
        out.reserve(FFormat.size() + 16);
        while (FPos < FFormat.size()) {
            const QChar c = FFormat[FPos++];
            if (c != u'%') {
                out += c;
            } else if (peek() == u'%') {
                ++FPos;
                out += u'%';
            } else {
                out += specifier();
            }
        }
        return out;
    }

private:
    // Past the end this returns a null QChar, which matches no digit, '%', ':', '-', '.' or '*',
    // so the end of the text stops every lookahead.
    QChar peek() const { return FPos < FFormat.size() ? FFormat[FPos] : QChar(); }

    [[noreturn]] void invalid() const
    {
        throw Exception(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(FFormat));
    }

    const QVariant& nextArg()
    {
        if (FArg >= FArgs.size())
            throw Exception(QStringLiteral("No argument for format '%1'").arg(FFormat));
        return FArgs[FArg++];
    }

    // digits, "*" (taken from the arguments) or nothing (-1)
    int number()
    {
        if (peek() == u'*') {
            ++FPos;
            const QVariant& v = nextArg();
            if (!isInteger(v))
                invalid();
            return int(v.toLongLong());
        }
        int value = -1;
        // Only ASCII digits count, because isDigit alone would accept digits of other scripts. A
        // value over 1000000 is rejected, which also keeps value * 10 inside int.
        while (peek().isDigit() && peek().unicode() < 128) {
            value = (value < 0 ? 0 : value * 10) + (FFormat[FPos++].unicode() - u'0');
            if (value > 1000000)
                invalid();
        }
        return value;
    }

    QString specifier()
    {
        int width = number();
        if (peek() == u':') {
            ++FPos;
            // The number before ':' was an argument index, so "%1:s" takes args[1], and "%:s" with
            // no digits restarts at args[0]. Alignment and width are then parsed afresh.
            FArg = width < 0 ? 0 : width;
            width = -1;
        }
        bool left = false;
        if (width < 0 && peek() == u'-') {
            ++FPos;
            left = true;
        }
        if (width < 0)
            width = number();
        int precision = -1;
        if (peek() == u'.') {
            ++FPos;
            // A bare '.' with no digits gives precision 0, not -1.
            precision = std::max(number(), 0);
        }
        if (FPos >= FFormat.size())
            invalid();
        const char16_t type = FFormat[FPos++].toLower().unicode();
        QString text = convert(type, precision, nextArg());
        if (width > text.size())
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        return text;
    }

    static bool isInteger(const QVariant& v)
    {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return true;
        default:
            return false;
        }
    }

    static bool isNumber(const QVariant& v)
    {
        return isInteger(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
    }

    QString integer(qint64 value, int precision, bool unsignedForm, int base) const
    {
        QString digits;
        bool negative = false;
        if (unsignedForm || base == 16)
            digits = QString::number(quint64(value < 0 && value >= INT32_MIN ? quint32(value) : value), base);
        else {
            negative = value < 0;
            // The value is negated as a quint64, so that the magnitude of INT64_MIN still fits.
            digits = QString::number(negative ? -quint64(value) : quint64(value));
        }
        // Here precision is a minimum digit count: %.4d of -7 gives -0007, with the sign placed
        // before the zeros.
        if (precision > digits.size())
            digits = digits.rightJustified(precision, u'0');
        return (negative ? QStringLiteral("-") : QString()) + digits.toUpper();
    }

    QString convert(char16_t type, int precision, const QVariant& arg) const
    {
        switch (type) {
        case u's': {
            const QString text = VarToStr(arg);
            // For %s, precision is a maximum length: %.3s of "abcdef" gives "abc".
            return precision >= 0 ? text.left(precision) : text;
        }
        case u'd':
        case u'u':
        case u'x':
            if (!isInteger(arg))
                invalid();
            return integer(arg.toLongLong(), precision, type == u'u', type == u'x' ? 16 : 10);
        case u'f':
        case u'n':
        case u'e':
        case u'g':
            if (!isNumber(arg))
                invalid();
            return floating(type, precision, arg.toDouble());
        default:
            invalid();
        }
    }

    static QString floating(char16_t type, int precision, double value)
    {
        if (type == u'g')
            return precision < 0 || precision >= 15
                ? FloatToStr(value)
                : QString::number(value, 'g', std::max(precision, 1)).replace(u'e', u'E');
        if (type == u'e') {
            // -d.ddd…E+ddd with precision significant digits
            const int digits = precision < 0 ? 15 : std::clamp(precision, 1, 18);
            QString text = QString::number(value, 'e', digits - 1);
            const qsizetype e = text.indexOf(u'e');
            const int exponent = text.mid(e + 1).toInt();
            return text.left(e) + (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+"))
                + QString::number(std::abs(exponent)).rightJustified(3, u'0');
        }
        // %f and %n default to two decimals. %n uses the C locale with group separators switched
        // on, so 1234.5 gives 1,234.50.
        const int decimals = precision < 0 ? 2 : std::min(precision, 18);
        if (type == u'f')
            return QString::number(value, 'f', decimals);
        QLocale locale = QLocale::c();
        locale.setNumberOptions(QLocale::DefaultNumberOptions);
        return locale.toString(value, 'f', decimals);
    }

    const QString& FFormat;
    const QVariantList& FArgs;
    qsizetype FPos = 0;
    qsizetype FArg = 0;
};

} // namespace

QString Format(const QString& format, const QVariantList& args)
{
    return Formatter(format, args).run();
}
