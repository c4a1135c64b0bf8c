/*
 * Builds the board window's widget tree once, in the constructor, and afterwards reflects the
 * snapshots its owner pushes in. showSnapshot updates the port indicator, the page of the module
 * on show, the keypad, the tone and the warning list. Input goes the other way as signals: page
 * callbacks, the module selector and keyboard keys become dipSwitchToggled, keyChanged,
 * moduleChosen and the like. The keypad shows the union of two sources of keys: those down on the
 * board in the last snapshot, and those held here by mouse or keyboard in KeyHolds. Widget
 * pointers and view state live in Parts, behind parts_.
 */
#include "board/view/boardview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "board/model/modules/types.h"
#include "board/model/wiring.h"
#include "board/view/inputwidgets.h"
#include "board/view/modulepages.h"
#include "board/view/modulewidgets.h"
#include "board/view/tone.h"

namespace board::view {

namespace {

// Maps the digits and the A and B keys to keypad labels. Qt gives a letter one key code whatever
// its case, so both a and A count.
std::optional<char> KeypadKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<char>('0' + (key - Qt::Key_0));
    if (key == Qt::Key_A) return 'A';
    if (key == Qt::Key_B) return 'B';
    return std::nullopt;
}

// The time in seconds with three decimals, then the text. A warning at 1.25 s reads "1.250 s
// text".
QString WarningLine(const Warning& w) {
    const double seconds = std::chrono::duration<double>(w.time).count();
    return QStringLiteral("%1 s   %2").arg(seconds, 0, 'f', 3).arg(QString::fromStdString(w.text));
}

}  // namespace

struct BoardView::Parts {
    QLabel* title = nullptr;
    QComboBox* selector = nullptr;
    PortIndicator* port = nullptr;
    QLabel* heading = nullptr;
    QLabel* wiring = nullptr;
    QStackedWidget* pages = nullptr;

    std::array<ModulePage, kModuleCount> modules;  // by kind; a page's index is its kind's number
    KeypadWidget* keypad = nullptr;
    QCheckBox* sound = nullptr;
    QLabel* soundNote = nullptr;
    std::unique_ptr<Tone> tone;  // made when there is first something to play

    QListWidget* warningList = nullptr;
    QLabel* warningCount = nullptr;

    // Mirrors the selector's choice; selector item 0 is Automatic.
    bool automatic = true;
    std::optional<ModuleKind> module;  // the module on show
    KeyHolds holds;
    std::array<bool, 12> boardKeys{};  // down on the board, from the last snapshot
    std::size_t warningsShown = 0;     // the snapshot's total when the list was last brought up to date
    // Together with warningsShown, this tells showWarnings whether the list still ends with what
    // the snapshot holds.
    std::optional<Warning> lastWarning;
};

BoardView::BoardView(QWidget* parent) : QWidget(parent), parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    setFocusPolicy(Qt::StrongFocus);
    auto* top = new QVBoxLayout(this);

    // The title on a line of its own: with the selector beside it, it would not fit a narrow board.
    p.title = new QLabel(QStringLiteral("VANTIX-5 board"), this);
    p.title->setObjectName(QStringLiteral("BoardTitle"));
    p.title->setWordWrap(true);
    QFont titleFont = p.title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    p.title->setFont(titleFont);
    top->addWidget(p.title);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Module:"), this));
    p.selector = new QComboBox(this);
    p.selector->setObjectName(QStringLiteral("ModuleSelector"));
    p.selector->setFocusPolicy(Qt::NoFocus);  // the keys 0-9, A and B belong to the keypad
    p.selector->addItem(QStringLiteral("Automatic"));
    for (const ModuleKind kind : AllModules())
        p.selector->addItem(QString::fromUtf8(ModuleName(kind).data(), ModuleName(kind).size()));
    header->addWidget(p.selector);
    header->addStretch();
    top->addLayout(header);

    p.port = new PortIndicator(this);
    p.port->setObjectName(QStringLiteral("PortIndicator"));
    top->addWidget(p.port);

    p.heading = new QLabel(this);
    p.heading->setObjectName(QStringLiteral("ModuleHeading"));
    QFont headingFont = p.heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    p.heading->setFont(headingFont);
    top->addWidget(p.heading);
    p.wiring = new QLabel(this);
    p.wiring->setObjectName(QStringLiteral("ModuleWiring"));
    p.wiring->setWordWrap(true);
    top->addWidget(p.wiring);

    p.pages = new QStackedWidget(this);
    p.pages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    top->addWidget(p.pages, 1);
    PageInputs inputs;
    inputs.dipSwitch = [this](int index, bool on) { emit dipSwitchToggled(index, on); };
    inputs.dcInput = [this](int index, bool on) { emit dcInputToggled(index, on); };
    // Mouse presses go through the same KeyHolds bookkeeping as keyboard presses, so keyChanged is
    // sent only when KeyHolds reports a change.
    inputs.key = [this](int k, bool down) {
        down ? pressKey(KeyHolds::Mouse, k) : releaseKey(KeyHolds::Mouse, k);
    };
    inputs.knob = [this](int channel, double volts) { emit knobChanged(channel, volts); };
    for (const ModuleKind kind : AllModules()) {
        // Pages are added in AllModules order. showModule uses a kind's number both as the page
        // index and as the selector index minus one.
        ModulePage& page = p.modules[static_cast<std::size_t>(kind)] = MakeModulePage(kind, inputs);
        p.pages->addWidget(page.widget);
    }
    // The keypad and the speaker page's sound controls are located once here, by type and by
    // object name, for later updates.
    p.keypad = dynamic_cast<KeypadWidget*>(p.modules[static_cast<std::size_t>(ModuleKind::Keypad)].widget);
    QWidget* speakerPage = p.modules[static_cast<std::size_t>(ModuleKind::Speaker)].widget;
    p.sound = speakerPage->findChild<QCheckBox*>(QStringLiteral("Sound"));
    p.soundNote = speakerPage->findChild<QLabel*>(QStringLiteral("SoundNote"));

    auto* warnings = new QGroupBox(QStringLiteral("Warnings"), this);
    auto* warningLayout = new QVBoxLayout(warnings);
    p.warningList = new QListWidget(warnings);
    p.warningList->setObjectName(QStringLiteral("WarningList"));
    p.warningList->setFocusPolicy(Qt::NoFocus);
    p.warningList->setMaximumHeight(110);
    // A long warning wraps within the list rather than running off its right edge.
    p.warningList->setWordWrap(true);
    p.warningList->setResizeMode(QListView::Adjust);
    p.warningList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    warningLayout->addWidget(p.warningList);
    auto* warningRow = new QHBoxLayout;
    p.warningCount = new QLabel(QStringLiteral("no warnings"), warnings);
    p.warningCount->setObjectName(QStringLiteral("WarningCount"));
    warningRow->addWidget(p.warningCount, 1);
    auto* clear = new QPushButton(QStringLiteral("Clear"), warnings);
    clear->setObjectName(QStringLiteral("ClearWarnings"));
    clear->setFocusPolicy(Qt::NoFocus);
    warningRow->addWidget(clear);
    warningLayout->addLayout(warningRow);
    top->addWidget(warnings);

    // activated fires on the user's choice but not on setCurrentIndex, so showModule's own updates
    // to the selector don't loop back. Index i > 0 is AllModules()[i-1]. Switching to automatic
    // keeps the module on show until the next snapshot.
    connect(p.selector, &QComboBox::activated, this, [this](int index) {
        parts_->automatic = index == 0;
        if (parts_->automatic) {
            if (parts_->module) showModule(*parts_->module);
            emit moduleChosen(std::nullopt);
        } else {
            const ModuleKind kind = AllModules()[index - 1];
            showModule(kind);
            emit moduleChosen(kind);
        }
    });
    // Unchecking the box silences a tone already made. Checking it does nothing until the next
    // snapshot supplies a pitch.
    connect(p.sound, &QCheckBox::toggled, this, [this](bool on) {
        if (!on && parts_->tone) parts_->tone->setFrequency(0);
    });
    connect(clear, &QPushButton::clicked, this, &BoardView::clearWarnings);

    // The LED page is shown at start and then forgotten as shown. This way the first snapshot's
    // module, even LED, passes showModule's p.module check and sets the page and the wiring text.
    showModule(ModuleKind::Led);
    parts_->module.reset();
}

BoardView::~BoardView() = default;

// The owner restates the title and the choice with every snapshot: only a change costs anything.
void BoardView::setBoardTitle(const QString& title) {
    if (parts_->title->text() == title) return;
    parts_->title->setText(title);
    // The window title follows only when this view is itself a top-level window.
    if (isWindow()) setWindowTitle(title);
}

void BoardView::setAutomaticModule(bool automatic) {
    // Showing the current module again rewrites the selector and the heading for the new mode.
    // With no module shown yet, only the selector moves, to Automatic when turning automatic on.
    if (parts_->automatic == automatic) return;
    parts_->automatic = automatic;
    if (parts_->module)
        showModule(*parts_->module);
    else if (automatic)
        parts_->selector->setCurrentIndex(0);
}

void BoardView::showModule(ModuleKind module) {
    Parts& p = *parts_;
    const int index = static_cast<int>(module);
    // Item 0 is Automatic, so a kind's item is its number plus one. The selector and heading are
    // set on every call, so a change of mode shows even for the same module, while the page and
    // wiring change only with the module.
    p.selector->setCurrentIndex(p.automatic ? 0 : index + 1);
    p.heading->setText(QStringLiteral("%1 %2").arg(
        p.selector->itemText(index + 1),
        p.automatic ? QStringLiteral("(automatic)") : QStringLiteral("(chosen by hand)")));
    if (p.module == module) return;
    p.module = module;
    p.pages->setCurrentIndex(index);
    p.wiring->setText(QString::fromStdString(WiringText(module)) +
                      p.modules[static_cast<std::size_t>(module)].hint);
}

void BoardView::showSnapshot(const Snapshot& s) {
    Parts& p = *parts_;
    // The port indicator is updated on every snapshot, whichever module is on show.
    p.port->setPorts(s.modeWord, s.ports, s.outputs);
    if (p.module != s.module) showModule(s.module);

    // Only the module on show is brought up to date; a page shown later gets the next snapshot.
    if (const ModulePage& page = p.modules[static_cast<std::size_t>(s.module)]; page.show) page.show(s);
    // The keypad is redrawn only when the board's keys change. Holds made here redraw it through
    // pressKey and releaseKey.
    if (s.keys != p.boardKeys) {
        p.boardKeys = s.keys;
        showKeys();
    }

    // The pitch is zero unless the speaker module is on show and sound is checked. The Tone is
    // made on the first non-zero pitch and then kept, set to 0 to fall silent.
    const double pitch =
        s.module == ModuleKind::Speaker && p.sound->isChecked() ? s.speaker.frequencyHz : 0.0;
    if (pitch > 0 && !p.tone) {
        p.tone = std::make_unique<Tone>();
        p.soundNote->setText(
            p.tone->available() ? QString() : QStringLiteral("No audio output: the pitch is only shown."));
    }
    if (p.tone) p.tone->setFrequency(pitch);

    showWarnings(s);
}

void BoardView::showWarnings(const Snapshot& s) {
    Parts& p = *parts_;
    const auto& all = s.warnings;
    const auto isLastShown = [&p](const Warning& w) {
        return p.lastWarning && p.lastWarning->time == w.time && p.lastWarning->text == w.text;
    };
    // Nothing is done when the total is unchanged and the last warning is still the last one
    // listed, or when both are empty.
    if (s.warningTotal == p.warningsShown && (all.empty() ? !p.lastWarning : isLastShown(all.back()))) return;
    // New warnings are appended while the snapshot's older ones end with the last one listed;
    // anything else (a clear, more new ones than are kept) lists the snapshot's afresh.
    const std::size_t added = s.warningTotal - std::min(s.warningTotal, p.warningsShown);
    // For example: with 5 shown and a snapshot at total 7 holding 4 warnings, added is 2, and
    // all[1] must be the last one listed; then all[2] and all[3] are appended. If added is 4 or
    // more, no older warning is left to match, and the list is rebuilt.
    const bool continues =
        s.warningTotal >= p.warningsShown && added < all.size() && isLastShown(all[all.size() - added - 1]);
    std::size_t from = 0;
    if (continues)
        from = all.size() - added;
    else
        p.warningList->clear();
    for (std::size_t i = from; i < all.size(); ++i) p.warningList->addItem(WarningLine(all[i]));
    // Trims from the top down to WarningLog::kKept entries, the number the log keeps.
    while (static_cast<std::size_t>(p.warningList->count()) > WarningLog::kKept)
        delete p.warningList->takeItem(0);
    if (p.warningList->count() > 0) p.warningList->scrollToBottom();

    p.warningsShown = s.warningTotal;
    p.lastWarning = all.empty() ? std::nullopt : std::optional<Warning>(all.back());
    // The count line uses the snapshot's total, which can exceed the number of lines listed.
    p.warningCount->setText(s.warningTotal == 0   ? QStringLiteral("no warnings")
                            : s.warningTotal == 1 ? QStringLiteral("1 warning")
                                                  : QStringLiteral("%1 warnings").arg(s.warningTotal));
}

void BoardView::showKeys() {
    std::array<bool, 12> down{};
    // A key shows as down when the board has it down or a hold here has it down.
    for (int k = 0; k < 12; ++k) down[k] = parts_->boardKeys[k] || parts_->holds.down(k);
    parts_->keypad->setDown(down);
}

void BoardView::pressKey(int source, int position) {
    // keyChanged carries the keypad label at position, not the position itself.
    if (parts_->holds.press(static_cast<KeyHolds::Source>(source), position))
        emit keyChanged(kKeypadLayout[position], true);
    showKeys();
}

void BoardView::releaseKey(int source, int position) {
    if (parts_->holds.release(static_cast<KeyHolds::Source>(source), position))
        emit keyChanged(kKeypadLayout[position], false);
    showKeys();
}

void BoardView::keyPressEvent(QKeyEvent* event) {
    const auto key = KeypadKeyOf(*event);
    // Ctrl and Alt combinations go on to QWidget, so shortcuts still work there.
    if (!key || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return QWidget::keyPressEvent(event);
    // Auto-repeats are accepted but ignored, so holding a key gives one press.
    if (!event->isAutoRepeat()) pressKey(KeyHolds::Keyboard, *KeypadPosition(*key));
    event->accept();
}

void BoardView::keyReleaseEvent(QKeyEvent* event) {
    const auto key = KeypadKeyOf(*event);
    // A release ignores modifiers, so a key pressed plain and released with Ctrl held still comes
    // up.
    if (!key) return QWidget::keyReleaseEvent(event);
    if (!event->isAutoRepeat()) releaseKey(KeyHolds::Keyboard, *KeypadPosition(*key));
    event->accept();
}

// Keys held on the keyboard would never see their release once the window loses the keyboard.
void BoardView::focusOutEvent(QFocusEvent* event) {
    const std::bitset<12> up = parts_->holds.releaseAll(KeyHolds::Keyboard);
    // Only the keyboard's holds are dropped, and keys held by mouse stay down. Each key that
    // actually went up is reported once.
    for (int k = 0; k < 12; ++k)
        if (up[k]) emit keyChanged(kKeypadLayout[k], false);
    showKeys();
    QWidget::focusOutEvent(event);
}

}  // namespace board::view
