#pragma once
// The bus monitor's table: one row per record of a board's history, formatted only when a view
// asks for it. Follows the history as it grows until paused; a filter narrows the rows.

#include <QAbstractTableModel>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "board/host/boardserver.h"
#include "board/model/history.h"

namespace board::app {

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Number,
        TimeMs,
        BoardName,
        Program,
        Operation,
        Register,
        Hex,
        Binary,
        Meaning,
        Warning,
        Columns
    };

    explicit HistoryModel(host::BoardServer* server, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Takes what the history gained and lost since; nothing while paused.
    void update();
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    void setFilter(const RowFilter& filter);
    const RowFilter& filter() const { return filter_; }

    // The record a row shows.
    std::uint64_t number(int row) const;
    // The row of the record, or of the nearest record shown before it.
    std::optional<int> rowOf(std::uint64_t number) const;
    Row rowAt(int row) const;

private:
    const Row& cached(int row) const;

    host::BoardServer* server_;
    RowFilter filter_;
    bool filtered_ = false;
    bool paused_ = false;
    std::uint64_t first_ = 0;  // without a filter: the records first_..end_ - 1 are the rows
    std::uint64_t end_ = 0;
    std::vector<std::uint64_t> numbers_;  // with a filter: the records that pass, in order
    std::uint64_t scanned_ = 0;           // with a filter: the records looked at so far end here
    mutable std::unordered_map<std::uint64_t, Row> rows_;
};

}  // namespace board::app
