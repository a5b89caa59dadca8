#include "design.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "levellist.h"

namespace qtforms {
namespace {

QLabel* makeLabel(const layout::Control& designed, QWidget* parent) {
    auto* label = new QLabel(text(designed.caption), parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (designed.look != layout::Look::normal) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(designed.look == layout::Look::boldLarge ? 9.75 : 8.25);
        label->setFont(font);
    }
    return label;
}

QWidget* makeControl(const layout::Control& designed, QWidget* parent) {
    switch (designed.kind) {
        case layout::Kind::frame:
            return new QGroupBox(text(designed.caption), parent);
        case layout::Kind::label:
            return makeLabel(designed, parent);
        case layout::Kind::textBox: {
            auto* box = new QLineEdit(parent);
            box->setAcceptDrops(false);  // a dropped file goes to the window, not into a box
            return box;
        }
        case layout::Kind::list:
            return new LevelList(parent);
        case layout::Kind::line:
            return new LineShape(designed, parent);
        case layout::Kind::picture:
            return new QLabel(parent);
        case layout::Kind::button:
            return new QPushButton(text(designed.caption), parent);
    }
    return nullptr;
}

}  // namespace

Controls buildControls(const layout::Window& window, QWidget* client) {
    Controls made;
    for (const layout::Control& c : window.controls) {
        QWidget* parent = c.container.empty() ? client : made.at(c.container);
        QWidget* widget = makeControl(c, parent);
        if (c.kind != layout::Kind::line) place(widget, c);  // a line places itself
        if (c.hidden) widget->hide();
        made[c.name] = widget;
    }
    for (const layout::Control& c : window.controls) {
        if (c.buddy.empty()) continue;
        QWidget* buddy = made.at(c.buddy);
        static_cast<QLabel*>(made.at(c.name))->setBuddy(buddy);
        buddy->setAccessibleName(text(c.caption));
    }
    QWidget* previous = nullptr;
    for (const layout::Control* c : layout::tabOrder(window)) {
        QWidget* widget = made.at(c->name);
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    keepGraphicsBeneath(client);
    return made;
}

}  // namespace qtforms
