/*
 * Builds the window frame the demos share. The constructor lays out the PORT group and Timer1. The
 * add* factories create each control under the form or a given parent, name it, place it and store
 * its tab order in a dynamic property, which finishLayout reads to chain focus. FormCreate then
 * sets the port address, delay and mode word before the module's own start-up runs. MaskEdit
 * reports changes of its shown text, and ConvertOrComplain turns a field's text into a number or
 * shows the error box.
 */
#include "boardlink/frame/form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <vector>

#include "boardlink/bus/bus.h"
#include "boardlink/frame/conversion.h"

namespace boardlink {

namespace {

// ClientSizeFor and centreOnScreen both use these two sizes, so the client area and the outer size
// used for centring stay consistent.
constexpr int kBorder = 4;       // each side of a sizeable frame
constexpr int kCaptionBar = 19;  // caption bar with its bottom line
// Only widgets that carry this property join the tab chain; labels never get it, because place
// receives -1 for them.
const char* const kTabOrderProperty = "vclTabOrder";

// Stays empty until SetApplicationTitle is called; ApplicationTitle then falls back to the program
// file's name.
QString g_applicationTitle;

// The tab chain as the VCL walks it: a parent's children by their tab order, a group box's
// children right after the group box itself.
void collectTabChain(QWidget* parent, std::vector<QWidget*>& chain) {
    // Only direct widget children that were given a tab order count; a child without one is
    // skipped together with all of its own children.
    std::vector<QWidget*> children;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->property(kTabOrderProperty).isValid()) children.push_back(w);
    }
    // stable_sort keeps creation order among children that share the same tab order.
    std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) {
        return a->property(kTabOrderProperty).toInt() < b->property(kTabOrderProperty).toInt();
    });
    for (QWidget* w : children) {
        // A NoFocus widget such as a group box takes no place itself, but its children still
        // follow straight after it, depth first.
        if (w->focusPolicy() != Qt::NoFocus) chain.push_back(w);
        collectTabChain(w, chain);
    }
}

}  // namespace

// An outer 300 x 200 window gives a 292 x 173 client area (300 - 8, and 200 - 8 - 19).
QSize ClientSizeFor(int outerWidth, int outerHeight) {
    return {outerWidth - 2 * kBorder, outerHeight - 2 * kBorder - kCaptionBar};
}

// section(..., 0, 0) keeps the text before the first dot, so "ABC.EXE" gives "ABC" and then "Abc";
// a one-letter name is kept as it is, and a name starting with a dot gives an empty title.
QString DefaultApplicationTitle(const QString& programFileName) {
    QString name = programFileName.section(QLatin1Char('.'), 0, 0);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString ApplicationTitle() {
    if (!g_applicationTitle.isEmpty()) return g_applicationTitle;
    return DefaultApplicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void SetApplicationTitle(const QString& title) {
    g_applicationTitle = title;
}

MaskEdit::MaskEdit(int positions, QWidget* parent) : QLineEdit(parent) {
    // Two positions give the mask "00; ": each position takes an optional digit, and an unfilled
    // position is shown as a blank.
    setInputMask(QString(positions, QLatin1Char('0')) + QStringLiteral("; "));
    setMaxLength(positions);
    // last_ starts at the empty mask's display, so the first real edit fires Change.
    last_ = displayText();
    // The text with blanks can change while the text without them does not ("5 " to " 5"),
    // so every edit is checked against the text as last shown.
    connect(this, &QLineEdit::textChanged, this, &MaskEdit::checkChanged);
    connect(this, &QLineEdit::cursorPositionChanged, this, &MaskEdit::checkChanged);
}

// checkChanged runs here so last_ follows the new text; before any handler is connected, the
// Change it emits reaches no one.
void MaskEdit::setShownText(const QString& text) {
    setText(text);
    checkChanged();
}

void MaskEdit::checkChanged() {
    // The same shown text reported by both textChanged and cursorPositionChanged emits Change only
    // once.
    if (displayText() == last_) return;
    last_ = displayText();
    emit Change();
}

DemoForm::DemoForm(const FrameSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      settings_(settings) {
    setObjectName(settings.formName);
    setWindowTitle(settings.caption);
    // The size given to resize is the client area: the outer size minus the borders and the
    // caption bar.
    resize(ClientSizeFor(settings.outerWidth, settings.outerHeight));
    setAutoFillBackground(true);

    const PortPanelSettings& p = settings.port;
    // The group's tab order counts among the form's children; inside the group, LPT1, LPT2 and
    // Delay take 0, 1 and 2.
    QGroupBox* group = addGroupBox(p.groupName, QStringLiteral("PORT"), p.group, p.groupTabOrder);
    addLabel(p.labelName, QStringLiteral("Delay"), p.label, group);
    QRadioButton* lpt1 = addRadioButton(p.lpt1Name, QStringLiteral("LPT1"), p.lpt1, 0, group);
    QRadioButton* lpt2 = addRadioButton(p.lpt2Name, QStringLiteral("LPT2"), p.lpt2, 1, group);
    delayField_ = addMaskEdit(QStringLiteral("MaskEditDelay"), 2, p.delayText, p.delay, 2, group);
    // The check matches the PortAddress that FormCreate sets; setChecked emits no clicked, so no
    // handler runs here.
    lpt1->setChecked(true);
    connect(lpt1, &QRadioButton::clicked, this, &DemoForm::RadioButtonLpt1Click);
    connect(lpt2, &QRadioButton::clicked, this, &DemoForm::RadioButtonLpt2Click);
    connect(delayField_, &MaskEdit::Change, this, &DemoForm::MaskEditDelayChange);

    timer1_.setObjectName(QStringLiteral("Timer1"));
    timer1_.setParent(this);
    connect(&timer1_, &QTimer::timeout, this, [this] {
        Timer1Timer();
        // A handler that outlasts the interval leaves the next tick overdue, and Qt would deliver it
        // ahead of the clicks that waited meanwhile (a Stop, a close). Counting the interval afresh
        // lets those go first: the next tick comes once the window is idle again.
        if (timer1_.isActive() && timer1_.remainingTime() == 0) timer1_.start();
    });
    // Without timer settings, the timer keeps Qt's default interval of 0 and starts only from
    // ButtonStartClick.
    if (settings.timer) {
        timer1_.setInterval(settings.timer->intervalMs);
        if (settings.timer->enabledAtStart) timer1_.start();
    }
}

// Runs once, from Create, after the constructor and finishLayout; the mode word reaches the
// program's record and the control register before InitializeModule touches the module.
void DemoForm::FormCreate() {
    PortAddress = Lpt1Address;
    // The initial Delay text always converts.
    DelayTime = static_cast<std::uint8_t>(ParseDecimal(delayField_->shownText().toStdString()).value_or(0));
    BuildLevelTable();
    SetProgramModeWord(settings_.modeWord);
    WriteControl(settings_.modeWord);
    InitializeModule();
}

void DemoForm::RadioButtonLpt1Click() {
    PortAddress = Lpt1Address;
}

void DemoForm::RadioButtonLpt2Click() {
    PortAddress = Lpt2Address;
}

// A blank after a digit, as in "5 ", or a field of blanks only, shows the error box and leaves
// DelayTime as it was; two positions keep any value within 0 to 99.
void DemoForm::MaskEditDelayChange() {
    if (auto value = ConvertOrComplain(delayField_->shownText()))
        DelayTime = static_cast<std::uint8_t>(*value);
}

void DemoForm::ButtonStartClick() {
    // An interval already running is not restarted.
    if (!timer1_.isActive()) timer1_.start();
}

void DemoForm::ButtonStopClick() {
    timer1_.stop();
}

// On failure the box is modal and titled with ApplicationTitle; nullopt comes back only after the
// user closes it.
std::optional<std::int32_t> DemoForm::ConvertOrComplain(const QString& text) {
    if (auto value = ParseDecimal(text.toStdString())) return value;
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                    QStringLiteral("'%1' is not a valid integer value.").arg(text), QMessageBox::Ok, this);
    box.exec();
    return std::nullopt;
}

void DemoForm::centreOnScreen() {
    // Falls back to the primary screen before the window has one of its own; with no screen at
    // all, the window stays where it is.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect desktop = s->availableGeometry();
    // The window is centred by its outer size: a 292 x 173 client area is centred as 300 x 200.
    const QSize outer = size() + QSize(2 * kBorder, 2 * kBorder + kCaptionBar);
    move(desktop.x() + (desktop.width() - outer.width()) / 2,
         desktop.y() + (desktop.height() - outer.height()) / 2);
}

// A negative tabOrder leaves the widget out of the tab chain.
void DemoForm::place(QWidget* w, const QString& name, Rect r, int tabOrder) {
    w->setObjectName(name);
    w->setGeometry(r.x, r.y, r.w, r.h);
    if (tabOrder >= 0) w->setProperty(kTabOrderProperty, tabOrder);
}

QPushButton* DemoForm::addButton(const QString& name, const QString& caption, Rect r, int tabOrder,
                                 QWidget* parent) {
    auto* w = new QPushButton(caption, parent ? parent : this);
    place(w, name, r, tabOrder);
    return w;
}

QCheckBox* DemoForm::addCheckBox(const QString& name, const QString& caption, Rect r, int tabOrder,
                                 QWidget* parent) {
    auto* w = new QCheckBox(caption, parent ? parent : this);
    place(w, name, r, tabOrder);
    return w;
}

QRadioButton* DemoForm::addRadioButton(const QString& name, const QString& caption, Rect r, int tabOrder,
                                       QWidget* parent) {
    auto* w = new QRadioButton(caption, parent ? parent : this);
    place(w, name, r, tabOrder);
    return w;
}

QLineEdit* DemoForm::addEdit(const QString& name, const QString& text, Rect r, int tabOrder,
                             QWidget* parent) {
    auto* w = new QLineEdit(text, parent ? parent : this);
    place(w, name, r, tabOrder);
    return w;
}

MaskEdit* DemoForm::addMaskEdit(const QString& name, int positions, const QString& text, Rect r, int tabOrder,
                                QWidget* parent) {
    auto* w = new MaskEdit(positions, parent ? parent : this);
    // The stored text is there before any handler is wired: setting it is not an edit.
    w->setShownText(text);
    place(w, name, r, tabOrder);
    return w;
}

QLabel* DemoForm::addLabel(const QString& name, const QString& caption, Rect r, QWidget* parent) {
    auto* w = new QLabel(caption, parent ? parent : this);
    place(w, name, r, -1);
    return w;
}

QGroupBox* DemoForm::addGroupBox(const QString& name, const QString& caption, Rect r, int tabOrder,
                                 QWidget* parent) {
    auto* w = new QGroupBox(caption, parent ? parent : this);
    // NoFocus keeps the group box itself out of the tab chain while its children still join it.
    w->setFocusPolicy(Qt::NoFocus);
    place(w, name, r, tabOrder);
    return w;
}

// Both buttons call the virtual handlers, so a form that overrides them gets its own versions.
void DemoForm::addTimerButtons(Rect start, int startTabOrder, Rect stop, int stopTabOrder, QWidget* parent) {
    QPushButton* b1 =
        addButton(QStringLiteral("ButtonStart"), QStringLiteral("Start"), start, startTabOrder, parent);
    QPushButton* b2 =
        addButton(QStringLiteral("ButtonStop"), QStringLiteral("Stop"), stop, stopTabOrder, parent);
    connect(b1, &QPushButton::clicked, this, &DemoForm::ButtonStartClick);
    connect(b2, &QPushButton::clicked, this, &DemoForm::ButtonStopClick);
}

// Links each widget in the chain to the next one; a chain of one widget or none sets nothing.
void DemoForm::finishLayout() {
    std::vector<QWidget*> chain;
    collectTabChain(this, chain);
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace boardlink
