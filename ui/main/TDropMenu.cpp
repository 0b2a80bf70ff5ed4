/*
 * Opens a modal menu at a screen point and turns the picked entry into a paste mode. An entry that
 * is not allowed is disabled and cannot be picked.
 */
#include "ui/main/TDropMenu.h"

#include <QMenu>

std::optional<TMoveRules::Paste> TDropMenu::Choose(
    QWidget* parent, const QPoint& globalPos, bool asSiblingAllowed, bool asChildAllowed)
{
    QMenu menu(parent);
    QAction* sibling = menu.addAction(QStringLiteral("添加为同级节点"));
    sibling->setEnabled(asSiblingAllowed);
    QAction* child = menu.addAction(QStringLiteral("添加为子节点"));
    child->setEnabled(asChildAllowed);
    menu.addSeparator();
    menu.addAction(QStringLiteral("取消"));
    // This blocks until the menu closes. Choosing 取消 or dismissing the menu matches neither
    // action, which gives nullopt.
    const QAction* chosen = menu.exec(globalPos);
    if (chosen == sibling)
        return TMoveRules::Paste::AsSibling;
    if (chosen == child)
        return TMoveRules::Paste::AsChild;
    return std::nullopt;
}
