/*
 * Keeps a result set's cells in flat parallel lists: FKinds holds one Kind byte per cell and
 * FSlots one 64-bit slot, with text in the single FText arena and blobs in FBytes. Cells are
 * appended row by row, field by field, so a cell's index is row × field count + field. The field
 * names may arrive after the cells, through setFields, and only then give the cells their row
 * shape. Value, Text, TextView and Integer decode a slot according to its Kind byte. Reset or
 * Clear must come before a new fill, since appending never drops earlier cells.
 */
#include "data/TRecordStore.h"

#include "base/Exception.h"
#include "base/VariantText.h"

#include <bit>
#include <limits>

void TRecordStore::Reset(const QStringList& fieldNames)
{
    FFieldNames = fieldNames;
    // Assigning empty lists releases their storage, so a reused store does not keep the memory of
    // a large earlier result.
    FKinds = {};
    FSlots = {};
    FText = QString();
    // clear() alone keeps a vector's capacity; shrink_to_fit asks for it back.
    FBytes.clear();
    FBytes.shrink_to_fit();
}

void TRecordStore::setFields(const QStringList& names)
{
    FFieldNames = names;
    // Runs once the cells are in: squeeze drops the spare capacity that growth left, so BytesUsed
    // afterwards is close to what is actually held.
    FKinds.squeeze();
    FSlots.squeeze();
    FText.squeeze();
}

void TRecordStore::AppendNull()
{
    FKinds.push_back(quint8(Kind::Null));
    // Every Append pushes exactly one kind byte and one slot, so FKinds and FSlots always have the
    // same length.
    FSlots.push_back(0);
}

void TRecordStore::AppendInteger(qint64 value)
{
    FKinds.push_back(quint8(Kind::Integer));
    FSlots.push_back(quint64(value));
}

void TRecordStore::AppendReal(double value)
{
    FKinds.push_back(quint8(Kind::Real));
    // The double's bits are kept unchanged and restored by the reverse bit_cast in the readers.
    FSlots.push_back(std::bit_cast<quint64>(value));
}

void TRecordStore::AppendBoolean(bool value)
{
    FKinds.push_back(quint8(Kind::Boolean));
    FSlots.push_back(value ? 1 : 0);
}

void TRecordStore::AppendText(QStringView value)
{
    const size_t offset = FText.size();
    // The offset has to fit the slot's upper 32 bits and the length its lower 32. The check covers
    // their sum, so the end of every stored string stays addressable.
    if (offset + size_t(value.size()) > std::numeric_limits<quint32>::max())
        throw Exception(QStringLiteral("查询结果过大，无法装入数据集"));
    FText.append(value);
    FKinds.push_back(quint8(Kind::Text));
    // Example: text of length 3 appended when the arena holds 5 characters gives slot 5 << 32 | 3.
    // The arena text is not terminated, so only this pair delimits it.
    FSlots.push_back(quint64(offset) << 32 | quint64(value.size()));
}

void TRecordStore::AppendBytes(const QByteArray& value)
{
    FKinds.push_back(quint8(Kind::Bytes));
    // The slot is the blob's index in FBytes, taken before the push, so the first blob gets 0.
    FSlots.push_back(FBytes.size());
    FBytes.push_back(value);
}

void TRecordStore::AppendValue(const QVariant& value)
{
    // A null variant becomes Null whatever its type, because this is checked before the type
    // switch.
    if (value.isNull()) {
        AppendNull();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        AppendInteger(value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        AppendReal(value.toDouble());
        break;
    case QMetaType::Bool:
        AppendBoolean(value.toBool());
        break;
    case QMetaType::QByteArray:
        AppendBytes(value.toByteArray());
        break;
    case QMetaType::QString:
        AppendText(value.toString());
        break;
    // Any other type, including unsigned 64-bit integers and the lists that addList passes, is
    // stored as the text VarToStr gives.
    default:
        AppendText(VarToStr(value));
        break;
    }
}

int TRecordStore::RowCount() const
{
    // Only whole rows count: 25 cells under 10 fields give 2 rows, and the trailing 5 cells are
    // ignored. With no field names there are no rows.
    return FFieldNames.isEmpty() ? 0 : int(FKinds.size() / size_t(FFieldNames.size()));
}

bool TRecordStore::Complete() const
{
    // With no field names the store is complete only when it holds no cells. Otherwise the cell
    // count must be a multiple of the field count, which 25 cells under 10 fields is not.
    return FFieldNames.isEmpty() ? FKinds.empty() : FKinds.size() % size_t(FFieldNames.size()) == 0;
}

QVariant TRecordStore::Value(int row, int field) const
{
    // Row and field are not range-checked here; callers keep them below RowCount and FieldCount.
    const qsizetype cell = Cell(row, field);
    const quint64 slot = FSlots[cell];
    switch (Kind(FKinds[cell])) {
    case Kind::Null:
        return {};
    case Kind::Integer: {
        const auto v = qint64(slot);
        // Integers that fit in int come back as int and larger ones as qint64, so 3,000,000,000
        // yields a qint64 variant.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return int(v);
        return v;
    }
    case Kind::Real:
        return std::bit_cast<double>(slot);
    case Kind::Boolean:
        return slot != 0;
    case Kind::Text:
        return Text(row, field);
    case Kind::Bytes:
        // The trailing return is reached only for a kind byte outside the enum.
        return FBytes[slot];
    }
    return {};
}

QStringView TRecordStore::TextView(int row, int field, QString& scratch) const
{
    const qsizetype cell = Cell(row, field);
    const quint64 slot = FSlots[cell];
    switch (Kind(FKinds[cell])) {
    case Kind::Text:
        // Stored text is returned as a view into the arena without copying. The view stays valid
        // only until the arena next grows or is reset.
        return QStringView(FText.constData() + (slot >> 32), qsizetype(slot & 0xFFFFFFFFu));
    case Kind::Real:
        FloatToStr(std::bit_cast<double>(slot), scratch); // sorting a column formats every cell
        return scratch;
    default:
        // Other kinds are formatted through Text into scratch, so the view lives as long as the
        // caller's scratch string.
        scratch = Text(row, field);
        return scratch;
    }
}

QString TRecordStore::Text(int row, int field) const
{
    const qsizetype cell = Cell(row, field);
    const quint64 slot = FSlots[cell];
    switch (Kind(FKinds[cell])) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return QString::number(qint64(slot));
    case Kind::Text:
        // Copies the arena span the slot delimits: the offset is in the high 32 bits and the
        // length in the low 32.
        return QString(FText.constData() + (slot >> 32), qsizetype(slot & 0xFFFFFFFFu));
    case Kind::Real:
        return FloatToStr(std::bit_cast<double>(slot));
    default:
        // Boolean and Bytes go through a variant so that their text matches VarToStr exactly.
        return VarToStr(Value(row, field));
    }
}

int TRecordStore::Integer(int row, int field) const
{
    const qsizetype cell = Cell(row, field);
    const Kind kind = Kind(FKinds[cell]);
    if (kind == Kind::Null)
        return 0;
    if (kind == Kind::Integer) {
        const auto v = qint64(FSlots[cell]);
        // An integer outside int range falls through to VarToInt on the full variant, as does
        // every kind except Null and Integer.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return int(v);
    }
    return VarToInt(Value(row, field));
}

qsizetype TRecordStore::BytesUsed() const
{
    // Counts allocated capacity rather than used size, so unsqueezed lists also report their spare
    // room. Each blob adds its size, but the FBytes vector itself is not counted.
    qsizetype bytes = qsizetype(
        FKinds.capacity() + FSlots.capacity() * sizeof(quint64) + FText.capacity() * sizeof(QChar));
    for (const QByteArray& b : FBytes)
        bytes += b.size();
    return bytes;
}
