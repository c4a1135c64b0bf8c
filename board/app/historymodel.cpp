/*
 * Shows a board's history as table rows without copying it: a row holds only a record number, and
 * the text is formatted on demand, 64 rows per board lock, into a cache keyed by record number.
 * Without a filter the rows are the span first_..end_ - 1. With a filter they are the passing
 * numbers in numbers_. update() keeps either form in step with the history under the board lock.
 * It removes rows the history dropped, then appends new ones, and tells views through Qt's
 * begin/end calls. Pausing stops update(); resuming catches up at once.
 */
#include "board/app/historymodel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>
#include <chrono>

namespace board::app {

namespace {
constexpr int kFetch = 64;             // rows formatted at once around the one asked for
constexpr std::size_t kCached = 4096;  // rows kept formatted
// Rows beyond this many a filter keeps only the newest of: the view stays responsive.
constexpr std::size_t kFilteredMost = 2'000'000;
}  // namespace

HistoryModel::HistoryModel(host::BoardServer* server, QObject* parent)
    : QAbstractTableModel(parent), server_(server) {
    // Fills the rows with what the history already holds.
    update();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Without a filter, the count is the width of the kept span: first_ 100 and end_ 250 give 150
    // rows.
    return static_cast<int>(filtered_ ? numbers_.size() : end_ - first_);
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

std::uint64_t HistoryModel::number(int row) const {
    // The row must be below rowCount(). With a filter, row 2 of numbers_ {3, 7, 12} is record 12.
    return filtered_ ? numbers_[static_cast<std::size_t>(row)] : first_ + static_cast<std::uint64_t>(row);
}

std::optional<int> HistoryModel::rowOf(std::uint64_t number) const {
    if (filtered_) {
        // upper_bound finds the first number above the one asked for, so the row before it is the
        // last shown record at or below it. Asking for 9 in {3, 7, 12} gives row 1 (record 7).
        // Asking for 2 gives no row.
        const auto it = std::upper_bound(numbers_.begin(), numbers_.end(), number);
        if (it == numbers_.begin()) return std::nullopt;
        return static_cast<int>(it - numbers_.begin() - 1);
    }
    if (number < first_ || end_ == first_) return std::nullopt;
    // Numbers past the newest clamp to the last row: with first_ 100 and end_ 200, record 250
    // gives row 99.
    return static_cast<int>(std::min(number, end_ - 1) - first_);
}

const Row& HistoryModel::cached(int row) const {
    const std::uint64_t n = number(row);
    if (const auto it = rows_.find(n); it != rows_.end()) return it->second;
    // Past kCached entries the whole cache is dropped rather than aged. The fetch below then adds
    // up to 64 rows again.
    if (rows_.size() > kCached) rows_.clear();
    // One lock for the rows around: a view asks for its visible rows one cell at a time.
    const int from = std::max(0, row - kFetch / 2);
    // The window spans from 32 rows before the asked row to 32 rows after it, clipped to the
    // table. It always contains the asked row, so the lookup on return finds it.
    const int to = std::min(rowCount(), row + kFetch / 2);
    server_->withBoard([&](host::HostedBoard& h) {
        for (int r = from; r < to; ++r) {
            const std::uint64_t k = number(r);
            if (rows_.count(k)) continue;
            Row formatted = h.history.row(k);
            // A row can outlive its record when the history drops old ones between updates. Its
            // number stays and its meaning says so.
            if (k < h.history.first()) {
                formatted.number = k;
                formatted.meaning = "(no longer kept)";
            }
            rows_.emplace(k, std::move(formatted));
        }
    });
    return rows_[n];
}

Row HistoryModel::rowAt(int row) const {
    return cached(row);
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    // Rows may have shrunk since the view last asked, so the index is checked against the current
    // count.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::ForegroundRole && index.column() == Warning) return QBrush(QColor(0xb0, 0x30, 0x00));
    if (role == Qt::BackgroundRole) {
        // Only rows with a warning get a background. Deciding that needs the row formatted, so it
        // goes through the cache.
        if (!cached(index.row()).warning.empty()) return QBrush(QColor(0xff, 0xf0, 0xd8));
        return {};
    }
    if (role == Qt::TextAlignmentRole && (index.column() == Number || index.column() == TimeMs))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Tooltips carry the same text as the cell, so a clipped value can still be read.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const Row& r = cached(index.row());
    switch (index.column()) {
        case Number:
            return QString::number(r.number);
        case TimeMs:
            // Milliseconds with three decimals: a time of 1.5 ms shows as 1.500.
            return QString::number(std::chrono::duration<double, std::milli>(r.time).count(), 'f', 3);
        case BoardName:
            return QString::fromStdString(r.board);
        case Program:
            return QString::fromStdString(r.program);
        case Operation:
            return QString::fromStdString(r.operation);
        case Register:
            return QString::fromStdString(r.reg);
        case Hex:
            return QString::fromStdString(r.hex);
        case Binary:
            return QString::fromStdString(r.binary);
        case Meaning:
            return QString::fromStdString(r.meaning);
        case Warning:
            return QString::fromStdString(r.warning);
    }
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The names follow the order of the Column enumerators, ten names for ten columns, so the
    // section indexes them directly.
    static const char* const kNames[] = {"#",        "ms",    "board", "program", "operation",
                                         "register", "value", "bits",  "meaning", "warning"};
    return QString::fromLatin1(kNames[section]);
}

void HistoryModel::setPaused(bool paused) {
    paused_ = paused;
    if (!paused_) update();
}

void HistoryModel::setFilter(const RowFilter& filter) {
    beginResetModel();
    filter_ = filter;
    // Any set criterion makes the model filtered. Register -1 and an empty program mean any.
    filtered_ = filter.reg >= 0 || filter.access != RowFilter::Access::Any || !filter.program.empty() ||
                filter.value || filter.busOnly;
    numbers_.clear();
    // A scan position of zero makes update() scan from the history's first kept record.
    scanned_ = 0;
    rows_.clear();
    endResetModel();
    const bool wasPaused = paused_;
    // The new filter is applied even while paused, so the rows match it at once. The pause is then
    // restored.
    paused_ = false;
    update();
    paused_ = wasPaused;
}

void HistoryModel::update() {
    if (paused_) return;
    std::uint64_t first = 0, end = 0;
    std::vector<std::uint64_t> passed;
    server_->withBoard([&](host::HostedBoard& h) {
        first = h.history.first();
        end = h.history.end();
        if (!filtered_) return;
        // The scan resumes where the last one ended, skipping records the history has dropped
        // since.
        for (std::uint64_t n = std::max(scanned_, first); n < end; ++n) {
            const Record& r = h.history.at(n);
            if (filter_.passes(r, h.history.programName(r.program))) passed.push_back(n);
        }
    });
    if (filtered_) {
        scanned_ = end;
        // Rows the history dropped go first, then the new ones come.
        std::size_t gone = static_cast<std::size_t>(
            std::lower_bound(numbers_.begin(), numbers_.end(), first) - numbers_.begin());
        if (numbers_.size() - gone + passed.size() > kFilteredMost)
            gone = std::min(numbers_.size(), numbers_.size() + passed.size() - kFilteredMost);
        if (gone) {
            beginRemoveRows({}, 0, static_cast<int>(gone) - 1);
            numbers_.erase(numbers_.begin(), numbers_.begin() + static_cast<std::ptrdiff_t>(gone));
            endRemoveRows();
        }
        if (!passed.empty()) {
            const int at = static_cast<int>(numbers_.size());
            beginInsertRows({}, at, at + static_cast<int>(passed.size()) - 1);
            numbers_.insert(numbers_.end(), passed.begin(), passed.end());
            endInsertRows();
        }
        return;
    }
    // The history dropped records: rows go from the front, at most as many as there are. With
    // first_ 100, end_ 200 and a history starting at 150, rows 0..49 go and first_ becomes 150.
    if (first > first_ && end_ > first_) {
        beginRemoveRows({}, 0, static_cast<int>(std::min(first, end_) - first_) - 1);
        first_ = std::min(first, end_);
        endRemoveRows();
    }
    // When every row was dropped, the span restarts at the history's first: with end_ 200 and
    // first 250 both become 250, and the insert below starts from there.
    if (first_ >= end_) first_ = end_ = std::max(first, end_);  // no rows: start where the history does
    if (end > end_) {
        beginInsertRows({}, static_cast<int>(end_ - first_), static_cast<int>(end - first_) - 1);
        end_ = end;
        endInsertRows();
    }
}

}  // namespace board::app
