#pragma once

#include "ui/main/NodeData.h"

#include <QHash>
#include <QString>
#include <vector>

// The record nodes among the sub-nodes of one holder, kept as text by position until a node is
// asked for: a class of 500,000 records held as many nodes of four strings each, about 200 MB, and
// as text it takes a fifth of that. A position whose node exists from the start (a class) holds no
// record here.
class TLeafRecords {
public:
    // Positions covered so far.
    int Count() const { return int(FIsRecord.size()); }
    bool IsRecord(int position) const { return FIsRecord[size_t(position)]; }
    bool HasRecords() const { return FHasRecords; }
    void AddRecord(QStringView extra, QStringView caption, QStringView id, QStringView parId);
    // A position whose node is kept elsewhere.
    void AddOther();
    // Covers the positions before `at` as others, then adds what more holds from `at` on; gives
    // back the room the growing left unused.
    void Append(int at, TLeafRecords&& more);

    // Of a record's position.
    NodeData Data(int position) const;
    QStringView Caption(int position) const { return Part(position, 1); }
    QStringView Id(int position) const { return Part(position, 2); }
    // The first record position with exactly this id, or -1.
    int Find(QStringView id) const;

private:
    QStringView Part(int position, int part) const;
    QStringView ParId(int position) const;
    void BuildIndex() const;

    QString FText;
    std::vector<quint32> FEnds; // per position, where its extra, caption and id end in FText
    std::vector<bool> FIsRecord;
    bool FHasRecords = false;
    QString FParId; // of the first record; the others of a class share it
    QHash<int, QString> FOtherParIds; // of records whose parent id differs from FParId
    // Open addressing by id: a record's position + 1, 0 for an empty slot. Made at the first Find.
    mutable std::vector<qint32> FSlots;
};
