/*
 * Turns an SQLite result code and message into operator text. of first logs SQLite's English
 * words, then picks a fixed text by the primary code; for SQLITE_ERROR and SQLITE_CONSTRAINT it
 * parses the message so that the text can name the table, column or constraint. A message holding
 * any non-ASCII character skips both the log and the mapping and is returned as it is.
 */
#include "server/SqliteErrorText.h"

#include "server/ServerLog.h"

#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace {

// SQL errors that name what is wrong; the rest are told by their code.
QString SqlError(const QString& message)
{
    // Built once on first use; the patterns are tried in order, the first match wins, and its
    // first capture fills %1.
    static const struct {
        QRegularExpression pattern;
        const char16_t* text;
    } known[] = {
        { QRegularExpression(QStringLiteral("^no such table: (.+)$")), u"表不存在：%1" },
        { QRegularExpression(QStringLiteral("^no such column: (.+)$")), u"字段不存在：%1" },
        { QRegularExpression(QStringLiteral("^no such function: (.+)$")), u"函数不存在：%1" },
        { QRegularExpression(QStringLiteral("^ambiguous column name: (.+)$")), u"字段名不明确：%1" },
        { QRegularExpression(QStringLiteral("^near \"(.*)\": syntax error$")),
            u"SQL语句在“%1”附近有语法错误" },
        { QRegularExpression(QStringLiteral("^incomplete input$")), u"SQL语句不完整" },
        { QRegularExpression(QStringLiteral("^not authorized$")), u"不允许执行该语句" },
    };
    for (const auto& [pattern, text] : known) {
        const QRegularExpressionMatch match = pattern.match(message);
        if (match.hasMatch())
            return QString::fromUtf16(text).arg(match.captured(1));
    }
    // An unmatched SQL error gets a generic text pointing at the log, where of has already written
    // the raw message.
    return QStringLiteral("SQL语句有误，详情见后台服务器日志");
}

QString ConstraintError(const QString& message)
{
    // The detail after the colon is optional. Example: "UNIQUE constraint failed: Goods.Code"
    // gives kind UNIQUE and what "Goods.Code", so the duplicate text names Goods.Code.
    static const QRegularExpression failed(
        QStringLiteral("^(UNIQUE|NOT NULL|CHECK|FOREIGN KEY) constraint failed(?:: (.+))?$"));
    const QRegularExpressionMatch match = failed.match(message);
    if (!match.hasMatch())
        return QStringLiteral("违反数据约束");
    const QString kind = match.captured(1);
    const QString what = match.captured(2);
    if (kind == u"UNIQUE")
        return QStringLiteral("数据重复，违反唯一约束：%1").arg(what);
    if (kind == u"NOT NULL")
        return QStringLiteral("字段不能为空：%1").arg(what);
    // CHECK and FOREIGN KEY share one text; when SQLite names no detail, the bare form is used.
    return what.isEmpty() ? QStringLiteral("违反数据约束") : QStringLiteral("违反数据约束：%1").arg(what);
}

bool IsAscii(const QString& text)
{
    // A single character at 0x80 or above marks the text as not SQLite's own.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

QString SqliteErrorText::of(int resultCode, const char* message)
{
    // Without a message, SQLite's generic English text for the code is used.
    const QString words = QString::fromUtf8(message ? message : sqlite3_errstr(resultCode));
    if (!IsAscii(words))
        return words;
    ServerLog::write(QStringLiteral("SQLite error %1: %2").arg(resultCode).arg(words));
    // Extended codes keep the primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE, 2067, masked
    // with 0xFF gives 19, which is SQLITE_CONSTRAINT.
    switch (resultCode & 0xFF) {
    case SQLITE_ERROR:
        return SqlError(words);
    case SQLITE_PERM:
        return QStringLiteral("没有访问数据库文件的权限");
    case SQLITE_ABORT:
        return QStringLiteral("数据库操作已被中止");
    case SQLITE_BUSY:
        return QStringLiteral("数据库正忙，请稍后再试");
    case SQLITE_LOCKED:
        return QStringLiteral("数据表被锁定，请稍后再试");
    case SQLITE_NOMEM:
        return QStringLiteral("后台服务器内存不足");
    case SQLITE_READONLY:
        return QStringLiteral("数据库只读，无法写入");
    case SQLITE_INTERRUPT:
        return QStringLiteral("数据库操作已被中断");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件时出错");
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库文件已损坏");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间不足");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件");
    case SQLITE_SCHEMA:
        return QStringLiteral("数据库结构已改变，请重试");
    case SQLITE_TOOBIG:
        return QStringLiteral("数据过长，超出了限制");
    case SQLITE_CONSTRAINT:
        return ConstraintError(words);
    case SQLITE_MISMATCH:
        return QStringLiteral("数据类型不匹配");
    case SQLITE_AUTH:
        return QStringLiteral("不允许执行该语句");
    case SQLITE_RANGE:
        return QStringLiteral("参数序号超出范围");
    case SQLITE_NOTADB:
        return QStringLiteral("文件不是数据库或已损坏");
    default:
        // Unlisted codes show the full extended code, the same number as in the logged line.
        return QStringLiteral("数据库出错（代码 %1），详情见后台服务器日志").arg(resultCode);
    }
}

QString SqliteErrorText::of(sqlite3* db)
{
    // The extended code and the message both describe the connection's latest failing call.
    return of(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}
