/*
 * Turns nodeshift-batch's command line into the BatchOptions fields by matching each argument
 * against two tables of pointers to members. Switches set a bool, and value options store a string
 * taken after "=" or from the next argument. Checks between options run once every argument is
 * known, and HelpText returns the fixed usage text. Parsing stops at the first error, so fields
 * filled before it stay set.
 */
#include "batch/BatchOptions.h"

namespace {

// Pairs an option name with the QString member it fills, so one loop can set any of these fields
// through this->*field.
struct ValueOption {
    const char16_t* name;
    QString BatchOptions::*field;
};

const ValueOption ValueOptions[] = {
    { u"--config-dir", &BatchOptions::ConfigDir },
    { u"--server", &BatchOptions::Server },
    { u"--account-set", &BatchOptions::AccountSet },
    { u"--plan", &BatchOptions::Plan },
    { u"--backup-dir", &BatchOptions::BackupDir },
    { u"--report", &BatchOptions::Report },
};

// Switch names with the bool member each one sets; "--help" and "-h" both set Help.
const struct {
    const char16_t* name;
    bool BatchOptions::*field;
} SwitchOptions[] = {
    { u"--dry-run", &BatchOptions::DryRun },
    { u"--no-backup", &BatchOptions::NoBackup },
    { u"--keep-going", &BatchOptions::KeepGoing },
    { u"--help", &BatchOptions::Help },
    { u"-h", &BatchOptions::Help },
};

} // namespace

bool BatchOptions::Parse(const QStringList& arguments, QString* error)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        bool inlineValue = false;
        // Only an argument that starts with "--" and has "=" after its first character is split,
        // and only at the first "=". For example "--plan=a=b.csv" gives name "--plan" and value
        // "a=b.csv", "--plan=" gives an empty value, and "-h=1" stays whole.
        if (const qsizetype eq = name.indexOf(u'='); name.startsWith(QStringLiteral("--")) && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            inlineValue = true;
        }
        bool known = false;
        for (const auto& option : SwitchOptions) {
            // A switch written with "=" does not match here, and no value option matches it
            // either, so "--dry-run=1" ends as an unrecognized argument.
            if (name == QStringView(option.name) && !inlineValue) {
                this->*option.field = true;
                known = true;
            }
        }
        for (const ValueOption& option : ValueOptions) {
            if (name != QStringView(option.name))
                continue;
            if (!inlineValue) {
                // The next argument is taken whatever it looks like: "--plan --dry-run" sets Plan
                // to "--dry-run". The error case applies only when the option is the last
                // argument.
                if (i + 1 >= arguments.size()) {
                    *error = QStringLiteral("选项“%1”缺少取值").arg(name);
                    return false;
                }
                value = arguments[++i];
            }
            // A value option given twice keeps the last value.
            this->*option.field = value;
            known = true;
        }
        if (!known) {
            *error = QStringLiteral("无法识别的参数“%1”（用 --help 查看用法）").arg(arguments[i]);
            return false;
        }
    }
    // Help returns before the rules below, so "--help" alone succeeds without --plan.
    if (Help)
        return true;
    if (Plan.isEmpty()) {
        *error = QStringLiteral("必须用 --plan 指定计划文件");
        return false;
    }
    if (DryRun && NoBackup) {
        *error = QStringLiteral("--dry-run 不做备份，无须 --no-backup");
        return false;
    }
    // NoBackup with a BackupDir is refused rather than having the folder silently ignored.
    if (NoBackup && !BackupDir.isEmpty()) {
        *error = QStringLiteral("--no-backup 与 --backup-dir 不能同时使用");
        return false;
    }
    return true;
}

QString BatchOptions::HelpText()
{
    return QStringLiteral(
        "用法：nodeshift-batch --plan 计划文件 [选项]\n"
        "按计划文件批量搬移基本信息记录；与搬移工具使用同一配置、同一搬移规则。\n"
        "\n"
        "选项：\n"
        "  --plan 文件          计划文件（CSV，UTF-8 或 GBK），每行一次搬移：\n"
        "                       类别,记录编号,目标编号,方式\n"
        "                       类别为菜单名称（如 商品）或表名；记录与目标可写编号或 ID；\n"
        "                       方式为 child（子级，放到目标之下）或 sibling（同级，放到目标旁边）。\n"
        "                       首行可为表头；空行和以 # 开头的行被跳过。\n"
        "  --dry-run            只检查，不搬移、不备份：列出有问题的行\n"
        "  --server 名称        后台服务器（默认：搬移工具上次使用的服务器）\n"
        "  --account-set 账套   账套数据库名称（默认：搬移工具上次选择的账套）\n"
        "  --config-dir 目录    读取该目录下的 Movedata.cfg 和 CONFIG.CFG（默认：程序所在目录）\n"
        "  --backup-dir 目录    搬移前备份到该目录（默认：搬移工具的数据备份目录）\n"
        "  --no-backup          不备份（须明确指定）\n"
        "  --keep-going         某行被拒绝后继续执行其余各行（默认在第一个被拒绝的行停止）\n"
        "  --report 文件        把每一行的结果写入 CSV 文件\n"
        "  -h, --help           显示本说明\n"
        "\n"
        "再次运行同一计划时，记录已在目标位置的行被跳过，其余各行继续执行。\n"
        "\n"
        "退出码：\n"
        "  0  全部完成（或检查无问题）\n"
        "  1  检查发现问题，或有行被拒绝、未执行\n"
        "  2  用法错误、无法读取计划、连接或登录失败、备份失败\n");
}
