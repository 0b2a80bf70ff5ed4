/*
 * Fills a demo base-information table from an indented outline of class names and a requested
 * number of records. parseOutline turns the outline into a flat list of classes, each with a
 * parent index, id and code. build then creates the table and shares the records out over the
 * classes. It inserts every class before any record through one prepared statement, and finally
 * derives HasChild from the stored rows and indexes UserCode. A class's records are numbered after
 * its subclasses because both draw on the same children counter.
 */
#include "server/DemoTable.h"

#include "server/SqliteConnection.h"
#include "server/SqliteStatement.h"

#include <vector>

namespace {
// Records first given to every node, so every level holds some; the rest go to the deepest classes.
constexpr int RecordsPerNode = 2;
const QString ProtectedId = QStringLiteral("99999");

// One class of the outline; children counts subclasses while parsing and then records in build, so
// both take their ids from the same sequence.
struct Node {
    QString id;
    int parent; // index, -1 for the root
    int level;
    QString name;
    QString code;
    int children = 0; // children numbered so far, for the next id
    bool hasSubclass = false;
};

// Under the root (level 0) a child's id is just its five-digit number; deeper, the number is
// appended to the parent's id: child 3 of the root is 00003, and its child 1 is 0000300001.
QString childId(const Node& parent, int number)
{
    const QString own = QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
    return parent.level == 0 ? own : parent.id + own;
}

std::vector<Node> parseOutline(const QString& rootName, const QString& outline)
{
    std::vector<Node> nodes { Node { QStringLiteral("00000"), -1, 0, rootName, QString() } };
    std::vector<int> open { 0 }; // open[level] = index of the latest class at that level
    for (const QString& line : outline.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Each leading whitespace character adds one level below the root, so an unindented line
        // is level 1 and a line indented by two characters is level 3.
        const int level = int(line.size() - line.trimmed().size()) + 1;
        QString name = line.trimmed();
        const bool isProtected = name.startsWith(QLatin1Char('!'));
        if (isProtected)
            name.remove(0, 1);
        // Cutting open back to this level makes the latest class one level up the parent: after A
        // and its indented child B, an unindented C cuts open to the root alone and becomes the
        // root's second child, with id 00002 and code 02.
        open.resize(level);
        const int parent = open[level - 1];
        Node& p = nodes[parent];
        const int number = ++p.children;
        p.hasSubclass = true;
        // A line marked with ! gets the fixed id 99999 but still takes a number, so its siblings'
        // numbers and its own code are unaffected.
        const QString id = isProtected ? ProtectedId : childId(p, number);
        // A code appends a two-digit position to the parent's code, and the root's code is empty:
        // A is 01 and its first child is 0101.
        const QString code = p.code + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
        nodes.push_back(Node { id, parent, level, name, code });
        open.push_back(int(nodes.size()) - 1);
    }
    return nodes;
}
}

bool DemoTable::build(SqliteConnection& db, int records, QString* error) const
{
    QStringList columns { QStringLiteral("UserCode TEXT"), QStringLiteral("FullName TEXT") };
    columns += extraColumns;
    if (!BaseInfoSchema::createBaseInfoTable(db, table, columns, error))
        return false;

    std::vector<Node> nodes = parseOutline(rootName, outline);
    const int classCount = int(nodes.size());
    // Each class in outline order first gets up to two records until they run out. The rest are
    // split over the classes without subclasses, and the first (remainder) of them get one more:
    // 20 records over 5 classes with 3 such leaves leave 10, so the leaves get 4, 3 and 3 extra.
    std::vector<int> quota(classCount, 0);
    int left = records;
    for (int i = 0; i < classCount && left > 0; ++i) {
        quota[i] = qMin(RecordsPerNode, left);
        left -= quota[i];
    }
    // A tree always has a class without subclasses, at worst the lone root, so the division below
    // never divides by zero.
    std::vector<int> deepest;
    for (int i = 0; i < classCount; ++i)
        if (!nodes[i].hasSubclass)
            deepest.push_back(i);
    for (size_t k = 0; k < deepest.size(); ++k)
        quota[deepest[k]] += left / int(deepest.size()) + (int(k) < left % int(deepest.size()) ? 1 : 0);

    QString placeholders;
    for (int i = 1; i <= 7 + extraColumns.size(); ++i)
        placeholders += QStringLiteral("%1?%2").arg(i > 1 ? QStringLiteral(", ") : QString()).arg(i);
    SqliteStatement insert(db.handle(),
        QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(BaseInfoSchema::quoted(table.name), placeholders));
    if (!insert.isValid()) {
        *error = insert.errorText();
        return false;
    }
    int recNo = 0;
    // Binds by position: the running record number, the id, the parent id (left unbound for the
    // root), the level (one below the parent, or 0), a constant 0, the code and the name, then any
    // extra values from position 8 on.
    auto add = [&](const QString& id, const Node* parent, const QString& code, const QString& name,
                   const QVariantList& values) {
        insert.bind(1, qint64(++recNo)).bind(2, id);
        if (parent)
            insert.bind(3, parent->id);
        insert.bind(4, qint64(parent ? parent->level + 1 : 0)).bind(5, qint64(0)).bind(6, code).bind(7, name);
        for (int i = 0; i < values.size(); ++i)
            insert.bind(8 + i, values[i]);
        return insert.exec();
    };

    // Classes go in first and in outline order, so every parent row exists before its children.
    bool ok = add(nodes[0].id, nullptr, nodes[0].code, nodes[0].name, {});
    for (int i = 1; ok && i < classCount; ++i)
        ok = add(nodes[i].id, &nodes[nodes[i].parent], nodes[i].code, nodes[i].name, {});
    int serial = 0;
    for (int i = 0; ok && i < classCount; ++i) {
        Node& parent = nodes[i];
        for (int n = 0; ok && n < quota[i]; ++n) {
            ++serial;
            const QString code = QStringLiteral("%1%2").arg(codePrefix).arg(serial, 6, 10, QLatin1Char('0'));
            // A record takes its class's next child number, placing it after the subclasses. Its
            // code is codePrefix plus a six-digit serial that runs across all classes.
            ok = add(childId(parent, ++parent.children), &parent, code, recordName(serial, parent.name),
                recordValues(serial));
        }
    }
    if (!ok) {
        *error = insert.errorText();
        return false;
    }
    const QString name = BaseInfoSchema::quoted(table.name);
    // LIKE ignores the case of ASCII letters: only a NOCASE index serves a search by code prefix.
    return db.exec(
        QStringLiteral("UPDATE %1 SET HasChild = EXISTS (SELECT 1 FROM %1 c WHERE c.ParId = %1.TypeId);"
                       "CREATE INDEX %2 ON %1 (UserCode COLLATE NOCASE)")
            .arg(name, BaseInfoSchema::quoted(QStringLiteral("IX_%1_UserCode").arg(table.name))),
        error);
}
