#include "board/app/placement.h"

#include <algorithm>

namespace board::app {

namespace {

QSize boundedSize(QSize wanted, const QRect& available) {
    const int w =
        std::clamp(wanted.width(), std::min(kSmallestBoard.width(), available.width()), available.width());
    const int h = std::clamp(wanted.height(), std::min(kSmallestBoard.height(), available.height()),
                             available.height());
    return {w, h};
}

// Moved the least to lie fully in the available area (the size already fits).
QRect onScreen(QRect r, const QRect& available) {
    r.moveLeft(std::clamp(r.left(), available.left(), available.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), available.top(), available.bottom() - r.height() + 1));
    return r;
}

int freeLeft(const QRect& available, const QRect& program) {
    return std::max(0, program.left() - kGap - available.left());
}

int freeRight(const QRect& available, const QRect& program) {
    return std::max(0, available.right() - (program.right() + kGap));
}

// Beside the program on one side, at full width of the board, vertically centred on the screen.
QRect besideOn(bool right, QSize size, const QRect& available, const QRect& program) {
    QRect r(QPoint(0, 0), size);
    r.moveLeft(right ? program.right() + kGap + 1 : program.left() - kGap - size.width());
    r.moveTop(available.top() + (available.height() - size.height()) / 2);
    return onScreen(r, available);
}

QRect fresh(const QRect& available, const QRect& program) {
    const int left = freeLeft(available, program);
    const int right = freeRight(available, program);
    const bool onRight = right >= left;
    const int side = std::max(left, right);
    const QSize size = boundedSize(
        {std::min(side, kLargestBoard.width()), std::min(available.height(), kLargestBoard.height())},
        available);
    return besideOn(onRight, size, available, program);
}

}  // namespace

QRect CentredProgramWindow(const QRect& available, QSize program) {
    return {available.left() + (available.width() - program.width()) / 2,
            available.top() + (available.height() - program.height()) / 2, program.width(), program.height()};
}

QRect PlaceBoard(const QRect& available, const QRect& program, std::optional<QRect> remembered) {
    if (!remembered || !remembered->isValid()) return fresh(available, program);
    const QRect r =
        onScreen(QRect(remembered->topLeft(), boundedSize(remembered->size(), available)), available);
    if (!r.intersects(program)) return r;
    const bool nearerRight = r.center().x() >= program.center().x();
    for (const bool right : {nearerRight, !nearerRight}) {
        QRect moved = r;
        moved.moveLeft(right ? program.right() + kGap + 1 : program.left() - kGap - r.width());
        if (moved.left() >= available.left() && moved.right() <= available.right()) return moved;
    }
    return fresh(available, program);
}

QRect WidenedFor(const QRect& oneBoard, int boards, const QRect& available) {
    QRect r = oneBoard;
    r.setWidth(std::min(available.width(), oneBoard.width() * std::max(1, boards)));
    return onScreen(r, available);
}

}  // namespace board::app
