#include "board/app/placement.h"

#include <algorithm>
#include <vector>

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

namespace {

bool holds(const QRect& r, QSize size) {
    return r.width() >= size.width() && r.height() >= size.height();
}

// The free rectangle of the available area, clear of the obstacles by the gap, that holds the
// most of the largest monitor; nothing when none holds the smallest. Maximal free rectangles have
// their edges on the area's or the obstacles' (gap included), so those edges are all tried.
std::optional<QRect> largestFree(const QRect& available, const std::vector<QRect>& obstacles) {
    std::vector<int> xs{available.left(), available.right() + 1};
    std::vector<int> ys{available.top(), available.bottom() + 1};
    std::vector<QRect> grown;
    for (const QRect& o : obstacles) {
        const QRect g = o.adjusted(-kGap, -kGap, kGap, kGap);
        grown.push_back(g);
        xs.push_back(g.left());
        xs.push_back(g.right() + 1);
        ys.push_back(g.top());
        ys.push_back(g.bottom() + 1);
    }
    for (auto* edges : {&xs, &ys}) {
        std::sort(edges->begin(), edges->end());
        edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
    }
    std::optional<QRect> best;
    long bestArea = -1;
    long bestRoom = -1;
    for (std::size_t l = 0; l < xs.size(); ++l)
        for (std::size_t r = l + 1; r < xs.size(); ++r)
            for (std::size_t t = 0; t < ys.size(); ++t)
                for (std::size_t b = t + 1; b < ys.size(); ++b) {
                    const QRect c(QPoint(xs[l], ys[t]), QPoint(xs[r] - 1, ys[b] - 1));
                    if (!available.contains(c) || !holds(c, kSmallestMonitor)) continue;
                    if (std::any_of(grown.begin(), grown.end(),
                                    [&](const QRect& g) { return g.intersects(c); }))
                        continue;
                    // The most of the largest monitor, then the most room to place it in.
                    const QSize used = c.size().boundedTo(kLargestMonitor);
                    const long area = static_cast<long>(used.width()) * used.height();
                    const long room = static_cast<long>(c.width()) * c.height();
                    if (area > bestArea || (area == bestArea && room > bestRoom)) {
                        bestArea = area;
                        bestRoom = room;
                        best = c;
                    }
                }
    return best;
}

// A monitor as large as the free rectangle allows, against its side nearer the program and level
// with the program's middle, as far as the rectangle lets it.
QRect besideProgram(const QRect& free, const QRect& program) {
    const QSize size = free.size().boundedTo(kLargestMonitor);
    QRect r(QPoint(0, 0), size);
    r.moveLeft(program.center().x() >= free.center().x() ? free.right() + 1 - size.width() : free.left());
    r.moveTop(
        std::clamp(program.center().y() - size.height() / 2, free.top(), free.bottom() + 1 - size.height()));
    return r;
}

}  // namespace

QRect PlaceMonitor(const QRect& available, const QRect& program, const QRect& boards) {
    if (const auto free = largestFree(available, {program, boards})) return besideProgram(*free, program);
    if (const auto free = largestFree(available, {program})) return besideProgram(*free, program);
    const QSize size = kSmallestMonitor.boundedTo(available.size());
    return {QPoint(available.left(), available.bottom() + 1 - size.height()), size};
}

QRect WidenedFor(const QRect& oneBoard, int boards, const QRect& available) {
    QRect r = oneBoard;
    r.setWidth(std::min(available.width(), oneBoard.width() * std::max(1, boards)));
    return onScreen(r, available);
}

}  // namespace board::app
