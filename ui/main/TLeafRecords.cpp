/*
 * Packs one holder's record sub-nodes into a single string with end offsets, three parts per
 * position (extra, caption, id), plus a record flag per position. Non-record positions take three
 * empty parts. Parent ids are stored once, with exceptions kept separately. Find builds an
 * open-addressed id table on first use; AddRecord discards it so that it is rebuilt.
 */
#include "ui/main/TLeafRecords.h"

#include "base/Exception.h"

#include <limits>

void TLeafRecords::AddRecord(QStringView extra, QStringView caption, QStringView id, QStringView parId)
{
    // Ends are stored as quint32, so the total text must fit that range. The check runs before
    // anything is appended, so a throw leaves the object unchanged.
    if (size_t(FText.size()) + size_t(extra.size() + caption.size() + id.size())
        > std::numeric_limits<quint32>::max())
        throw Exception(QStringLiteral("类别的记录过多，无法装入树"));
    for (const QStringView part : { extra, caption, id }) {
        FText.append(part);
        FEnds.push_back(quint32(FText.size()));
    }
    if (!FHasRecords)
        FParId = parId.toString();
    else if (parId != FParId)
        FOtherParIds.insert(Count(), parId.toString());
    FHasRecords = true;
    FIsRecord.push_back(true);
    FSlots.clear();
}

void TLeafRecords::AddOther()
{
    const quint32 end = FEnds.empty() ? 0 : FEnds.back();
    // An other repeats the previous end three times, so its parts are empty and the next position
    // still finds its start. For example, ends …, 40 become …, 40, 40, 40, 40.
    FEnds.insert(FEnds.end(), 3, end);
    FIsRecord.push_back(false);
}

void TLeafRecords::Append(int at, TLeafRecords&& more)
{
    // When nothing is held yet, more is taken whole instead of being copied record by record.
    if (Count() == 0 && at == 0) {
        *this = std::move(more);
    } else {
        while (Count() < at)
            AddOther();
        for (int p = 0; p < more.Count(); ++p) {
            if (more.IsRecord(p))
                AddRecord(more.Part(p, 0), more.Caption(p), more.Id(p), more.ParId(p));
            else
                AddOther();
        }
    }
    FText.squeeze();
    FEnds.shrink_to_fit();
    FIsRecord.shrink_to_fit();
}

QStringView TLeafRecords::Part(int position, int part) const
{
    const size_t i = size_t(position) * 3 + size_t(part);
    // For example, position 1, part 2 gives i = 5, so the text runs from FEnds[4] to FEnds[5].
    const quint32 begin = i == 0 ? 0 : FEnds[i - 1];
    return QStringView(FText).sliced(begin, FEnds[i] - begin);
}

QStringView TLeafRecords::ParId(int position) const
{
    const auto other = FOtherParIds.constFind(position);
    return other == FOtherParIds.cend() ? QStringView(FParId) : QStringView(*other);
}

NodeData TLeafRecords::Data(int position) const
{
    return { Part(position, 0).toString(), Caption(position).toString(), Id(position).toString(),
        ParId(position).toString() };
}

// Records go in by position, so along one probe sequence an id's first record comes first.
void TLeafRecords::BuildIndex() const
{
    size_t size = 8;
    // The size is a power of two, so masking wraps slots, and at least twice the position count,
    // so empty slots remain and every probe loop ends. For example, 5 positions give 16.
    while (size < FIsRecord.size() * 2)
        size *= 2;
    FSlots.assign(size, 0);
    for (int p = 0; p < Count(); ++p) {
        if (!IsRecord(p))
            continue;
        size_t slot = qHash(Id(p)) & (size - 1);
        while (FSlots[slot] != 0)
            slot = (slot + 1) & (size - 1);
        // The slot stores position + 1, so that 0 can mean empty.
        FSlots[slot] = p + 1;
    }
}

int TLeafRecords::Find(QStringView id) const
{
    if (!FHasRecords)
        return -1;
    if (FSlots.empty())
        BuildIndex();
    const size_t mask = FSlots.size() - 1;
    // Probing stops at the first empty slot, and each candidate's id is compared in full, because
    // different ids can share a hash slot.
    for (size_t slot = qHash(id) & mask; FSlots[slot] != 0; slot = (slot + 1) & mask) {
        const int position = FSlots[slot] - 1;
        if (Id(position) == id)
            return position;
    }
    return -1;
}
