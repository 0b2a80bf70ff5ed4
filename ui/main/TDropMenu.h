#pragma once

#include "data/TMoveRules.h"

#include <QPoint>
#include <optional>

class QWidget;

// The small menu a drop onto a tree node opens: 添加为同级节点 / 添加为子节点 / 取消. An entry the
// paste actions would not allow on that node is disabled. Empty when the operator cancels.
class TDropMenu {
public:
    static std::optional<TMoveRules::Paste> Choose(
        QWidget* parent, const QPoint& globalPos, bool asSiblingAllowed, bool asChildAllowed);
};
