// The windows' design units and look. They were laid out in twips: 15 twips
// to a pixel at 96 dpi.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <map>
#include <string_view>

#include "layout.h"

namespace qtforms {

// Both windows have a fixed single border: a title and a close button, no
// minimize or maximize, and on Windows a thin frame that offers no resizing.
inline constexpr Qt::WindowFlags kFixedWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

constexpr int twipsToPixels(int twips) { return twips / 15; }

inline QRect twipRect(int left, int top, int width, int height) {
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

inline QSize twipSize(int width, int height) {
    return {twipsToPixels(width), twipsToPixels(height)};
}

inline QPoint twipPoint(int x, int y) { return {twipsToPixels(x), twipsToPixels(y)}; }

inline QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

inline QSize clientSize(const layout::Window& window) {
    return twipSize(window.width, window.height);
}

// The captions were laid out for a narrow 8 pt sans font. Arial and the
// fonts made with its metrics (Liberation Sans, Arimo) keep every caption
// within its designed width: every Windows has the first, Linux desktops the
// others, and Wine without Windows' fonts may have only those.
inline QFont designFont() {
    QFont font;
    font.setFamilies(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    font.setPointSize(8);
    return font;
}

// Frames carry their caption in the top border line, clear of the controls
// designed below it.
inline QString designStyleSheet() {
    return QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }");
}

// Names a designed control and puts it at its designed place in its container.
template <class Widget>
Widget* place(Widget* widget, const layout::Control& control) {
    widget->setObjectName(text(control.name));
    widget->setGeometry(twipRect(control.left, control.top, control.width, control.height));
    return widget;
}

// A straight line drawn between two points of its container.
class LineShape final : public QWidget {
public:
    LineShape(const layout::Control& control, QWidget* parent) : QWidget(parent) {
        setObjectName(text(control.name));
        const QPoint from = twipPoint(control.left, control.top);
        const QPoint to = twipPoint(control.left + control.width, control.top + control.height);
        const QRect bounds(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                           QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
        setGeometry(bounds);
        line_ = QLine(from - bounds.topLeft(), to - bounds.topLeft());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawLine(line_);
    }

private:
    QLine line_;
};

// Labels, lines and pictures are drawn on their container, beneath every
// button and box, whatever the order they were made in: a label laid over a
// button never takes its clicks. Each window applies this once its controls
// are made.
inline void keepGraphicsBeneath(QWidget* window) {
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(child) || dynamic_cast<LineShape*>(child)) child->lower();
    }
}

// A designed window's controls by name, as its table makes them.
using Controls = std::map<std::string_view, QWidget*>;

// Makes every control of the window's table in `client`: each of its kind
// with its caption, look and name at its designed place, hidden where the
// design hides it; each label the buddy of the control it names, which a
// screen reader then names by its caption; the Tab key in the table's order;
// labels, lines and pictures beneath the rest.
Controls buildControls(const layout::Window& window, QWidget* client);

}  // namespace qtforms
