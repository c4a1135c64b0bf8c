#pragma once
// The bus monitor: a board's recent bus operations as rows that follow live, and, paused, travel
// back through them: the board window then shows the board as it was right after the selected
// row, rebuilt from the history. While hidden it does nothing at all.

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/app/historyexport.h"
#include "board/app/historymodel.h"
#include "board/host/boardserver.h"
#include "board/model/snapshot.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace board::app {

// Where the selection is in the kept history; a click moves it there.
class TimelineStrip : public QWidget {
    Q_OBJECT
public:
    explicit TimelineStrip(QWidget* parent = nullptr);
    // The history holds first..end - 1; at is the selected record, or nothing when live.
    void show(std::uint64_t first, std::uint64_t end, std::optional<std::uint64_t> at);
    QSize sizeHint() const override { return {200, 14}; }

signals:
    void picked(std::uint64_t number);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::uint64_t first_ = 0, end_ = 0;
    std::optional<std::uint64_t> at_;
};

class MonitorPanel : public QWidget {
    Q_OBJECT
public:
    explicit MonitorPanel(host::BoardServer* server, QWidget* parent = nullptr);

    // The board right after the selected record while paused; nothing while live.
    const std::optional<Snapshot>& travelled() const { return travelled_; }
    bool paused() const { return model_->paused(); }
    void setPaused(bool paused);
    // Selects the row of a record (pausing); the board shows as it was right after it.
    void select(std::uint64_t number);
    std::optional<std::uint64_t> selected() const { return selected_; }
    void step(History::Step how, bool backwards);
    // The next record (or previous) whose byte is the one in the search box.
    void findValue(bool backwards);
    void setFilter(const RowFilter& filter);
    // The selected rows (or all shown when none is) as text, CSV or VCD; why not, or nothing.
    // Long ones show their progress and may be cancelled; the board goes on answering meanwhile.
    std::string exportTo(const QString& path, ExportFormat format);
    // The selected rows, exactly those, as text on the clipboard; none selected: nothing.
    void copySelection();
    // Takes what the history gained; the timer calls it while the panel shows.
    void updateRows();

    HistoryModel* model() const { return model_; }
    QTableView* table() const { return table_; }

signals:
    // The board to show changed: travelled() holds it, or live again.
    void travelledChanged();
    // The user closed the monitor's window.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void currentRowChanged();
    void readFilter();
    void showStatus();
    // Writes the runs piece by piece: each piece taken out of the history under the board's lock,
    // written without it. False when the user cancelled.
    // exportTo from the menu: a failure is told in the status line.
    void exportReported(const QString& path, ExportFormat format);
    bool writeRuns(const std::vector<RecordRun>& runs, HistoryWriter& writer, const QString& what);
    std::pair<std::uint64_t, std::uint64_t> selectedRange() const;

    host::BoardServer* server_;
    HistoryModel* model_;
    QTableView* table_;
    TimelineStrip* timeline_;
    QPushButton* pause_;
    QComboBox* reg_;
    QComboBox* access_;
    QLineEdit* program_;
    QLineEdit* value_;
    QLabel* status_;
    QTimer timer_;
    std::optional<std::uint64_t> selected_;
    std::optional<Snapshot> travelled_;
    bool selecting_ = false;  // the panel itself moves the selection
};

}  // namespace board::app
