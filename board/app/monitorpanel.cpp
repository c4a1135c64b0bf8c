/*
 * Builds the bus monitor pane: step, filter, search and export controls above a TimelineStrip, the
 * HistoryModel's table and a status line. While shown, a 100 ms timer pulls the model's updates
 * and scrolls live. Choosing a row, directly or through step, find or the timeline, pauses the
 * list and takes the board's state after that record; it then emits travelledChanged, which
 * resuming also emits. Exporting and copying split the chosen records into pieces: each is taken
 * out under the board lock, written by a HistoryWriter without it, with a progress dialog that can
 * cancel.
 */
#include "board/app/monitorpanel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace board::app {

namespace {
// Once per tick the model takes new records and the status is redrawn, each under the board lock.
constexpr auto kUpdateInterval = std::chrono::milliseconds(100);
// The most records taken out of the history under the board's lock at once: a copy of them and
// of the board before them, well under a millisecond; they are written without the lock.
constexpr std::uint64_t kRecordsPerLock = 4096;

// A byte as typed: 0x19, 25, or 0b00011001.
std::optional<std::uint8_t> ParseByte(const QString& text) {
    // Case and surrounding blanks don't matter; a prefix picks the base, and spaces are removed so
    // "0b0001 1001" parses.
    QString t = text.trimmed().toLower();
    int base = 10;
    if (t.startsWith(QStringLiteral("0x"))) {
        base = 16;
        t = t.mid(2);
    } else if (t.startsWith(QStringLiteral("0b"))) {
        base = 2;
        t = t.mid(2);
    }
    t.remove(QLatin1Char(' '));
    bool ok = false;
    const uint v = t.toUInt(&ok, base);
    // Empty or invalid digits fail toUInt. Anything above 255, such as "256", is rejected.
    if (!ok || v > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(v);
}

QPushButton* Button(const QString& text, const QString& tip, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    // The buttons never take the keyboard focus, which stays with the table.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
}  // namespace

TimelineStrip::TimelineStrip(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("The kept history, oldest left; the mark is the row shown"));
}

void TimelineStrip::show(std::uint64_t first, std::uint64_t end, std::optional<std::uint64_t> at) {
    // showStatus calls this every tick, so the strip repaints only when something changed.
    if (first == first_ && end == end_ && at == at_) return;
    first_ = first;
    end_ = end;
    at_ = at;
    update();
}

void TimelineStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect bar = rect().adjusted(0, 3, -1, -4);
    p.fillRect(bar, QColor(0xd8, 0xe4, 0xf0));
    p.setPen(QColor(0x70, 0x80, 0x90));
    p.drawRect(bar);
    if (end_ <= first_) return;
    const double span = static_cast<double>(end_ - first_);
    // Live, with no record chosen, the mark sits at the newest record.
    const std::uint64_t at = at_.value_or(end_ - 1);
    const int x =
        bar.left() + static_cast<int>((static_cast<double>(at - std::min(at, first_)) / span) * bar.width());
    p.fillRect(QRect(bar.left(), bar.top(), x - bar.left(), bar.height()), QColor(0xa8, 0xc4, 0xe0));
    // The mark is drawn the full height, in one colour when a record is chosen and another when
    // live.
    p.fillRect(QRect(x - 1, 0, 3, height()), at_ ? QColor(0xd0, 0x40, 0x00) : QColor(0x20, 0x90, 0x30));
}

void TimelineStrip::mousePressEvent(QMouseEvent* event) {
    if (end_ <= first_ || width() <= 0) return;
    const double f = std::clamp(event->position().x() / width(), 0.0, 1.0);
    // The click's share of the width picks a record between first and the newest: first 1000, end
    // 2001 and a click halfway give record 1500.
    emit picked(first_ + static_cast<std::uint64_t>(f * static_cast<double>(end_ - 1 - first_)));
}

MonitorPanel::MonitorPanel(host::BoardServer* server, QWidget* parent)
    : QWidget(parent), server_(server), model_(new HistoryModel(server, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* controls = new QHBoxLayout;
    pause_ = Button(QStringLiteral("Pause"),
                    QStringLiteral("Freeze the list; the board keeps running and recording"), this);
    pause_->setCheckable(true);
    pause_->setObjectName(QStringLiteral("MonitorPause"));
    controls->addWidget(pause_);
    struct StepButton {
        const char* text;
        const char* tip;
        History::Step how;
        bool backwards;
        const char* name;
    };
    const StepButton steps[] = {
        {"\u25c0\u25c0 scan", "Back to the same operation one scan earlier", History::Step::Scan, true,
         "StepScanBack"},
        {"\u25c0 write", "Back to the previous write", History::Step::Write, true, "StepWriteBack"},
        {"\u25c0 op", "Back one operation", History::Step::Operation, true, "StepBack"},
        {"op \u25b6", "On one operation", History::Step::Operation, false, "StepOn"},
        {"write \u25b6", "On to the next write", History::Step::Write, false, "StepWriteOn"},
        {"scan \u25b6\u25b6", "On to the same operation one scan later", History::Step::Scan, false,
         "StepScanOn"},
    };
    // Tool buttons are as wide as their words, so the row fits a monitor beside the program.
    for (const StepButton& s : steps) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(s.text));
        b->setToolTip(QString::fromUtf8(s.tip));
        b->setFocusPolicy(Qt::NoFocus);
        b->setObjectName(QString::fromLatin1(s.name));
        // The button captures its table entry by value, since the array ends with the constructor.
        connect(b, &QToolButton::clicked, this, [this, s] { step(s.how, s.backwards); });
        controls->addWidget(b);
    }
    controls->addStretch(1);
    // Filters on a row of their own: the panel stays narrow enough to sit beside the program.
    auto* filters = new QHBoxLayout;
    reg_ = new QComboBox(this);
    reg_->setObjectName(QStringLiteral("FilterRegister"));
    reg_->addItems({QStringLiteral("any register"), QStringLiteral("PA"), QStringLiteral("PB"),
                    QStringLiteral("PC"), QStringLiteral("control")});
    access_ = new QComboBox(this);
    access_->setObjectName(QStringLiteral("FilterAccess"));
    access_->addItems({QStringLiteral("all records"), QStringLiteral("bus only"), QStringLiteral("writes"),
                       QStringLiteral("reads")});
    program_ = new QLineEdit(this);
    program_->setObjectName(QStringLiteral("FilterProgram"));
    program_->setPlaceholderText(QStringLiteral("program"));
    program_->setMinimumWidth(80);
    program_->setMaximumWidth(110);
    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("SearchValue"));
    value_->setPlaceholderText(QStringLiteral("value 0x19"));
    value_->setMinimumWidth(80);
    value_->setMaximumWidth(90);
    filters->addWidget(reg_);
    filters->addWidget(access_);
    filters->addWidget(program_);
    filters->addWidget(value_);
    filters->addStretch(1);
    // Search and export below the filters, so the window fits beside the program on a small screen.
    auto* actions = new QHBoxLayout;
    QPushButton* findBack =
        Button(QStringLiteral("\u25c0 find"), QStringLiteral("The previous operation with this value"), this);
    QPushButton* findOn =
        Button(QStringLiteral("find \u25b6"), QStringLiteral("The next operation with this value"), this);
    actions->addWidget(findBack);
    actions->addWidget(findOn);
    actions->addStretch(1);
    QPushButton* exportButton =
        Button(QStringLiteral("Export"), QStringLiteral("The selected rows to a file"), this);
    auto* exportMenu = new QMenu(exportButton);
    exportMenu->addAction(QStringLiteral("Text..."), this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export as text"), {},
                                                          QStringLiteral("Text (*.txt)"));
        // An empty path means the dialog was cancelled.
        if (!path.isEmpty()) exportReported(path, ExportFormat::Text);
    });
    exportMenu->addAction(QStringLiteral("CSV..."), this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export as CSV"), {},
                                                          QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty()) exportReported(path, ExportFormat::Csv);
    });
    exportMenu->addAction(QStringLiteral("VCD waveform..."), this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export as VCD"), {},
                                                          QStringLiteral("VCD (*.vcd)"));
        if (!path.isEmpty()) exportReported(path, ExportFormat::Vcd);
    });
    exportButton->setMenu(exportMenu);
    QPushButton* copy =
        Button(QStringLiteral("Copy"), QStringLiteral("The selected rows to the clipboard"), this);
    actions->addWidget(exportButton);
    actions->addWidget(copy);
    layout->addLayout(controls);
    layout->addLayout(filters);
    layout->addLayout(actions);

    timeline_ = new TimelineStrip(this);
    layout->addWidget(timeline_);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("MonitorTable"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    table_->setFont(mono);
    const int digit = QFontMetrics(mono).horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {8, 10, 5, 13, 6, 8, 5, 10, 44, 20};
    // Every header whole, however narrow the values below it.
    const QFontMetrics headerFont(table_->horizontalHeader()->font());
    for (int c = 0; c < HistoryModel::Columns; ++c) {
        const int header =
            headerFont.horizontalAdvance(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        // Widths are counted in digits of the fixed font, but never narrower than the header text
        // plus a margin.
        table_->setColumnWidth(c, std::max(widths[c] * digit, header + 8) + 10);
    }
    // The window's title names the board; its column would say the same on every row. What an
    // operation means comes right after its value, so a monitor beside the program shows it.
    table_->setColumnHidden(HistoryModel::BoardName, true);
    // moveSection moves the Meaning column before Binary, so a value's meaning comes right after
    // it.
    table_->horizontalHeader()->moveSection(HistoryModel::Meaning, HistoryModel::Binary);
    table_->setMinimumHeight(table_->verticalHeader()->defaultSectionSize() * 6);
    layout->addWidget(table_, 1);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("MonitorStatus"));
    layout->addWidget(status_);

    connect(pause_, &QPushButton::toggled, this, &MonitorPanel::setPaused);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MonitorPanel::currentRowChanged);
    connect(timeline_, &TimelineStrip::picked, this, &MonitorPanel::select);
    connect(reg_, &QComboBox::currentIndexChanged, this, &MonitorPanel::readFilter);
    connect(access_, &QComboBox::currentIndexChanged, this, &MonitorPanel::readFilter);
    // The program filter applies when editing ends, not on every keystroke, because each change
    // rescans the history.
    connect(program_, &QLineEdit::editingFinished, this, &MonitorPanel::readFilter);
    // Return in the value box searches forward, like the forward find button.
    connect(value_, &QLineEdit::returnPressed, this, [this] { findValue(false); });
    connect(findBack, &QPushButton::clicked, this, [this] { findValue(true); });
    connect(findOn, &QPushButton::clicked, this, [this] { findValue(false); });
    connect(copy, &QPushButton::clicked, this, &MonitorPanel::copySelection);
    connect(&timer_, &QTimer::timeout, this, &MonitorPanel::updateRows);
    // Focus given to the panel goes to the table, so the keyboard moves through rows.
    setFocusProxy(table_);
}

void MonitorPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The panel is brought up to date at once instead of after the first tick. Hiding stops the
    // timer, so a hidden monitor takes no board lock.
    updateRows();
    timer_.start(kUpdateInterval);
}

void MonitorPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void MonitorPanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closed();
}

void MonitorPanel::updateRows() {
    model_->update();
    // While live, the newest row stays in view.
    if (!paused() && model_->rowCount() > 0) table_->scrollToBottom();
    showStatus();
}

void MonitorPanel::showStatus() {
    std::uint64_t first = 0, end = 0;
    std::size_t bytes = 0;
    server_->withBoard([&](host::HostedBoard& h) {
        first = h.history.first();
        end = h.history.end();
        bytes = h.history.bytes();
    });
    // The timeline shows the chosen record only while paused; otherwise it marks the newest.
    timeline_->show(first, end, paused() ? selected_ : std::nullopt);
    QString text = QStringLiteral("%1 operations kept (%2 MB), %3 rows shown")
                       .arg(end - first)
                       .arg(static_cast<double>(bytes) / (1 << 20), 0, 'f', 1)
                       .arg(model_->rowCount());
    if (paused() && selected_)
        text += QStringLiteral(" \u2014 paused: the board as it was right after #%1").arg(*selected_);
    else if (paused())
        text += QStringLiteral(" \u2014 paused");
    else
        text += QStringLiteral(" \u2014 live");
    status_->setText(text);
}

void MonitorPanel::setPaused(bool paused) {
    if (pause_->isChecked() != paused) {
        // Setting the button re-enters through toggled with matching state, so the button's label
        // and the model's pause change in one place.
        pause_->setChecked(paused);  // comes back here through toggled
        return;
    }
    pause_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    model_->setPaused(paused);
    if (!paused) {
        selected_.reset();
        travelled_.reset();
        // The guard stops the cleared selection from re-pausing through currentRowChanged.
        selecting_ = true;
        table_->clearSelection();
        selecting_ = false;
        updateRows();
        // Listeners learn the travel has ended and can show the live board again.
        emit travelledChanged();
    }
    showStatus();
}

void MonitorPanel::select(std::uint64_t number) {
    // Pausing first keeps the rows from moving under the selection.
    setPaused(true);
    const auto row = model_->rowOf(number);
    // A record that isn't shown picks the nearest earlier row. Only when none exists does the list
    // merely pause.
    if (!row) return;
    const QModelIndex index = model_->index(*row, 0);
    table_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(index);
}

void MonitorPanel::currentRowChanged() {
    // Model resets and cleared selections raise this signal; the guard ignores them.
    if (selecting_) return;
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid()) return;
    // Choosing a row travels there: the list stops following.
    if (!paused()) setPaused(true);
    const std::uint64_t number = model_->number(current.row());
    selected_ = number;
    // The state after the record is computed under the board lock and held in travelled_ for the
    // listeners of travelledChanged.
    travelled_ = server_->withBoard([&](host::HostedBoard& h) { return h.history.stateAfter(number); });
    showStatus();
    emit travelledChanged();
}

void MonitorPanel::step(History::Step how, bool backwards) {
    std::optional<std::uint64_t> from = selected_;
    const auto target = server_->withBoard([&](host::HostedBoard& h) -> std::optional<std::uint64_t> {
        if (h.history.size() == 0) return std::nullopt;
        const std::uint64_t at = from.value_or(h.history.end() - 1);
        // From live, the first step lands on the newest record without stepping. An empty history
        // gives no target and nothing happens.
        if (!from) return at;  // the first step from live stops at the newest record
        // The step starts at the chosen record and may find no target, in which case the selection
        // stays.
        return h.history.step(at, how, backwards);
    });
    if (target) select(*target);
}

void MonitorPanel::findValue(bool backwards) {
    const auto value = ParseByte(value_->text());
    if (!value) {
        status_->setText(QStringLiteral("A value is a byte: 0x19, 25 or 0b00011001"));
        return;
    }
    RowFilter filter = model_->filter();
    // The search keeps the list's register, access and program choices and adds the value.
    filter.value = value;
    const std::optional<std::uint64_t> from = selected_;
    const auto found = server_->withBoard([&](host::HostedBoard& h) {
        // Without a chosen record, a backward search starts at the history's end and a forward one
        // at its first record.
        return h.history.find(from.value_or(backwards ? h.history.end() : h.history.first()), filter,
                              backwards);
    });
    if (found)
        select(*found);
    else
        status_->setText(QStringLiteral("No operation with 0x%1 %2")
                             .arg(*value, 2, 16, QLatin1Char('0'))
                             .arg(backwards ? QStringLiteral("before") : QStringLiteral("after")));
}

void MonitorPanel::readFilter() {
    RowFilter f;
    // Index 0, "any register", becomes -1, which the model treats as no register filter.
    // PA..control become 0..3.
    f.reg = reg_->currentIndex() - 1;
    // "bus only" sets busOnly with any access; writes and reads set the access instead.
    f.busOnly = access_->currentIndex() == 1;
    f.access = access_->currentIndex() == 2   ? RowFilter::Access::Write
               : access_->currentIndex() == 3 ? RowFilter::Access::Read
                                              : RowFilter::Access::Any;
    // The value box isn't part of the list's filter; only find uses it.
    f.program = program_->text().trimmed().toStdString();
    setFilter(f);
}

void MonitorPanel::setFilter(const RowFilter& filter) {
    const std::optional<std::uint64_t> keep = selected_;
    selecting_ = true;
    // The guard covers the signals the model reset raises, so the chosen record and travelled
    // state survive a change of filter.
    model_->setFilter(filter);
    selecting_ = false;
    if (keep) {
        // The kept record, or the nearest earlier one shown, is scrolled into view. The selection
        // itself isn't restored.
        if (const auto row = model_->rowOf(*keep)) table_->scrollTo(model_->index(*row, 0));
    } else {
        table_->scrollToBottom();
    }
    showStatus();
}

std::pair<std::uint64_t, std::uint64_t> MonitorPanel::selectedRange() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        // With no rows, 1..0 is an empty range that exportTo skips.
        if (model_->rowCount() == 0) return {1, 0};
        return {model_->number(0), model_->number(model_->rowCount() - 1)};
    }
    std::uint64_t from = UINT64_MAX, to = 0;
    for (const QModelIndex& i : rows) {
        from = std::min(from, model_->number(i.row()));
        // Export covers the whole span between the lowest and highest chosen records, including
        // records a filter hides between them; copySelection takes only the selected rows.
        to = std::max(to, model_->number(i.row()));
    }
    return {from, to};
}

bool MonitorPanel::writeRuns(const std::vector<RecordRun>& runs, HistoryWriter& writer, const QString& what) {
    // Each piece holds at most kRecordsPerLock records, so a run of 10,000 records needs at least
    // three locks.
    const std::vector<RecordRun> pieces = SplitRuns(runs, kRecordsPerLock);
    QProgressDialog progress(what, QStringLiteral("Cancel"), 0, static_cast<int>(pieces.size()), this);
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only once the writing has taken 400 ms, so short exports show nothing.
    progress.setMinimumDuration(400);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        std::optional<HistoryExcerpt> piece;
        server_->withBoard(
            [&](host::HostedBoard& h) { piece.emplace(h.history.excerpt(pieces[k].first, pieces[k].last)); });
        writer.write(*piece);
        progress.setValue(static_cast<int>(k + 1));
        // Cancelling stops after the piece being written.
        if (progress.wasCanceled()) return false;
    }
    return true;
}

void MonitorPanel::exportReported(const QString& path, ExportFormat format) {
    const std::string why = exportTo(path, format);
    // An empty result means success or cancel; cancel has already set its own status.
    if (!why.empty()) status_->setText(QString::fromStdString("Export failed: " + why));
}

std::string MonitorPanel::exportTo(const QString& path, ExportFormat format) {
    const auto [from, to] = selectedRange();
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    // The file is truncated before anything is written.
    if (!out) return "cannot write " + path.toStdString();
    HistoryWriter writer(format, out);
    if (from <= to && !writeRuns({{from, to}}, writer, QStringLiteral("Exporting the rows..."))) {
        out.close();
        // A cancelled export removes the partial file.
        std::remove(path.toStdString().c_str());
        status_->setText(QStringLiteral("Export cancelled"));
        return {};
    }
    // finish runs even for an empty range, so the file always gets its format's ending.
    writer.finish();
    out.flush();
    // flush is followed by a check of the stream, which catches write errors that occurred while
    // writing.
    return out ? std::string() : "cannot write " + path.toStdString();
}

void MonitorPanel::copySelection() {
    // Exactly the rows selected, as shown (a filter's hidden rows between them stay out); none
    // selected copies nothing.
    std::vector<std::uint64_t> numbers;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
        numbers.push_back(model_->number(i.row()));
    if (numbers.empty()) {
        status_->setText(QStringLiteral("Copy: no rows selected"));
        return;
    }
    std::ostringstream text;
    HistoryWriter writer(ExportFormat::Text, text);
    // RunsOf sorts and merges the numbers: rows 5, 6, 7 and 10 give the runs 5..7 and 10..10, each
    // split into pieces as usual.
    if (!writeRuns(RunsOf(std::move(numbers)), writer, QStringLiteral("Copying the rows..."))) {
        status_->setText(QStringLiteral("Copy cancelled"));
        return;
    }
    QApplication::clipboard()->setText(QString::fromStdString(text.str()));
}

}  // namespace board::app
