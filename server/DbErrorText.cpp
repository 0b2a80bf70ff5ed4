/*
 * Turns a failure kind into the Chinese text the operator reads, putting the name into the message
 * for the kinds that carry one. It also tells whether a message contains CJK ideographs.
 */
#include "server/DbErrorText.h"

#include <algorithm>

QString DbErrorText::text(Failure failure, const QString& name)
{
    // Falls back to the general text when no name is given, so no message ends in a colon with
    // nothing after it.
    const auto named = [&name](const QString& general, const QString& withName) {
        return name.isEmpty() ? general : withName.arg(name);
    };
    switch (failure) {
    case Failure::MissingTable:
        return named(QStringLiteral("表不存在"), QStringLiteral("表不存在：%1"));
    case Failure::MissingColumn:
        return named(QStringLiteral("字段不存在"), QStringLiteral("字段不存在：%1"));
    case Failure::MissingFunction:
        return named(QStringLiteral("函数不存在"), QStringLiteral("函数不存在：%1"));
    case Failure::AmbiguousColumn:
        return named(QStringLiteral("字段名不明确"), QStringLiteral("字段名不明确：%1"));
    case Failure::Syntax:
        // For syntax errors the name is the text the error lies near, quoted in the message.
        return named(QStringLiteral("SQL语句有语法错误"), QStringLiteral("SQL语句在“%1”附近有语法错误"));
    case Failure::IncompleteSql:
        return QStringLiteral("SQL语句不完整");
    case Failure::OtherSql:
        return QStringLiteral("SQL语句有误，详情见后台服务器日志");
    case Failure::NotAllowed:
        return QStringLiteral("不允许执行该语句");
    case Failure::Busy:
        return QStringLiteral("数据库正忙，请稍后再试");
    case Failure::Locked:
        return QStringLiteral("数据表被锁定，请稍后再试");
    case Failure::OutOfMemory:
        return QStringLiteral("后台服务器内存不足");
    case Failure::ReadOnly:
        return QStringLiteral("数据库只读，无法写入");
    case Failure::Interrupted:
        return QStringLiteral("数据库操作已被中断");
    case Failure::Aborted:
        return QStringLiteral("数据库操作已被中止");
    case Failure::Io:
        return QStringLiteral("读写数据库文件时出错");
    case Failure::Corrupt:
        return QStringLiteral("数据库文件已损坏");
    case Failure::DiskFull:
        return QStringLiteral("磁盘空间不足");
    case Failure::CannotOpen:
        return QStringLiteral("无法打开数据库文件");
    case Failure::SchemaChanged:
        return QStringLiteral("数据库结构已改变，请重试");
    case Failure::TooBig:
        return QStringLiteral("数据过长，超出了限制");
    case Failure::Duplicate:
        return named(QStringLiteral("数据重复，违反唯一约束"), QStringLiteral("数据重复，违反唯一约束：%1"));
    case Failure::NotNull:
        return named(QStringLiteral("字段不能为空"), QStringLiteral("字段不能为空：%1"));
    case Failure::Constraint:
        return named(QStringLiteral("违反数据约束"), QStringLiteral("违反数据约束：%1"));
    case Failure::TypeMismatch:
        return QStringLiteral("数据类型不匹配");
    case Failure::BadValue:
        return QStringLiteral("数据格式或取值有误，详情见后台服务器日志");
    case Failure::NotADatabase:
        return QStringLiteral("文件不是数据库或已损坏");
    case Failure::NoPermission:
        return QStringLiteral("没有访问数据库的权限");
    case Failure::ParameterRange:
        return QStringLiteral("参数序号超出范围");
    case Failure::Connection:
        return QStringLiteral("与数据库服务器的连接出错，详情见后台服务器日志");
    case Failure::LogInRefused:
        return QStringLiteral("数据库服务器拒绝登录，详情见后台服务器日志");
    case Failure::NoSuchDatabase:
        return QStringLiteral("数据库不存在");
    // Unknown leaves the switch and gets the generic text below, as does any value outside the
    // listed kinds.
    case Failure::Unknown:
        break;
    }
    // Here the name is the back end's code: name "517" gives "数据库出错（代码 517），详情见后台服务器日志".
    return QStringLiteral("数据库出错（代码 %1），详情见后台服务器日志").arg(name);
}

bool DbErrorText::isOperatorText(const QString& message)
{
    // True as soon as one character lies in U+4E00 to U+9FFF; empty or ASCII-only text, and
    // Chinese punctuation alone, give false.
    return std::any_of(
        message.cbegin(), message.cend(), [](QChar c) { return c >= u'\u4e00' && c <= u'\u9fff'; });
}
