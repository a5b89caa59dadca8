#include "levellist.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// The entry shown is the list's text, read-only, and its value: the level
// itself, as the entry at index n reads n.
class LevelListAccessible final : public QAccessibleWidget,
                                  public QAccessibleTextInterface,
                                  public QAccessibleValueInterface {
public:
    explicit LevelListAccessible(LevelList* list)
        : QAccessibleWidget(list, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        // Before a level is chosen the list has no value, not the value 0.
        if (type == QAccessible::ValueInterface) {
            return list()->currentIndex() < 0 ? nullptr
                                              : static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return list()->currentText();
        return QAccessibleWidget::text(kind);  // the name: the label's caption
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = list()->view()->isVisible();
        state.readOnly = true;  // its text is chosen, never typed
        return state;
    }

    // QAccessibleTextInterface: the entry shown, without a caret or a selection.
    QString text(int startOffset, int endOffset) const override {
        return list()->currentText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(list()->currentText().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    int selectionCount() const override { return 0; }
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

    // QAccessibleValueInterface: the level, which a screen reader may also set.
    QVariant currentValue() const override {
        return list()->currentIndex() < 0 ? QVariant() : QVariant(list()->currentIndex());
    }
    void setCurrentValue(const QVariant& value) override {
        const int level = value.toInt();
        if (level >= 0 && level < list()->count()) list()->setCurrentIndex(level);
    }
    QVariant maximumValue() const override { return list()->count() - 1; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

    // The entries, as the popup list shows them.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == list()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (list()->view()->isVisible()) {
                list()->hidePopup();
            } else {
                list()->showPopup();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    LevelList* list() const { return static_cast<LevelList*>(widget()); }
};

QAccessibleInterface* levelListAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String(LevelList::staticMetaObject.className())) return nullptr;
    return new LevelListAccessible(static_cast<LevelList*>(object));
}

}  // namespace

LevelList::LevelList(QWidget* parent) : QComboBox(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(levelListAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}
