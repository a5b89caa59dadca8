// The windows were designed in twips: 15 twips to a pixel at 96 dpi.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

constexpr int twipsToPixels(int twips) { return twips / 15; }

inline QRect twipRect(int left, int top, int width, int height) {
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

inline QSize twipSize(int width, int height) {
    return {twipsToPixels(width), twipsToPixels(height)};
}

inline QPoint twipPoint(int x, int y) { return {twipsToPixels(x), twipsToPixels(y)}; }

// The captions were laid out for a narrow 8 pt sans font; Liberation Sans
// keeps every one of them within its designed width. Set as a style sheet
// because fonts set with setFont() do not reach widgets styled by one.
inline QString designStyleSheet() {
    return QStringLiteral("* { font-family: \"Liberation Sans\", sans-serif; font-size: 8pt; }");
}
