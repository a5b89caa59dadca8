/*
 * Gives LevelList an accessibility interface that presents it as a combo box. Its value is the
 * current text, its expanded state follows whether the popup view is visible, and its one child is
 * that view. The press and show-menu actions both toggle the popup. The first LevelList to be
 * constructed installs the factory for the whole process. The factory answers only for LevelList's
 * exact class name and returns null for any other class.
 */
#include "levellist.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class LevelListAccessible final : public QAccessibleWidget {
public:
    explicit LevelListAccessible(LevelList* list)
        : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return list()->currentText();
        return QAccessibleWidget::text(kind);  // the name: the label's caption
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = list()->view()->isVisible();
        return state;
    }

    // The entries, as the popup list shows them.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // An interface for any other object gets -1.
        return child && child->object() == list()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    // Either action opens the popup when it is hidden and closes it when it is shown. Any other
    // action goes to the base class.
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
    // A static local runs its initializer only once, so later constructions do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(levelListAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}
