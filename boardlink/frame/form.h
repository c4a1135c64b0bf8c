#pragma once
// The window frame every demo program shares: the PORT panel, the start sequence, the timer
// convention and the plain decimal conversion with its error box. A program states its frame
// settings, adds its own controls and writes its own handlers.

#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace boardlink {

// Position and size in pixels at 96 dpi, relative to the parent's client area.
struct Rect {
    int x, y, w, h;
};

struct PortPanelSettings {
    QString groupName;  // GroupBox1, GroupBoxPort or Port
    Rect group;
    int groupTabOrder;
    QString labelName;  // Label1, LabelDelay or Delay
    Rect label;
    QString lpt1Name = QStringLiteral("RadioButtonLpt1");
    Rect lpt1;
    QString lpt2Name = QStringLiteral("RadioButtonLpt2");
    Rect lpt2;
    Rect delay;
    QString delayText = QStringLiteral("10");  // "10" or "01"
};

struct TimerSettings {
    int intervalMs;
    bool enabledAtStart;
};

struct FrameSettings {
    QString formName;  // window object name, e.g. FormLed
    QString caption;
    int outerWidth;  // frame and caption bar included
    int outerHeight;
    PortPanelSettings port;
    std::uint8_t modeWord;
    std::optional<TimerSettings> timer;
};

// Client size for a window of the given outer size, with a classic sizeable frame
// (4 pixel borders) and a 19 pixel caption bar.
QSize ClientSizeFor(int outerWidth, int outerHeight);

// The title of the error boxes. By default the program file's name up to its first dot,
// every letter after the first in lower case.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);
QString DefaultApplicationTitle(const QString& programFileName);

// A masked edit box of N positions, each a digit or blank. Its text is the positions as shown,
// blanks included; `Change` fires whenever that text changes.
class MaskEdit : public QLineEdit {
    Q_OBJECT
public:
    MaskEdit(int positions, QWidget* parent);
    QString shownText() const { return displayText(); }
    void setShownText(const QString& text);

signals:
    void Change();

private:
    void checkChanged();
    QString last_;
};

class DemoForm : public QWidget {
    Q_OBJECT
public:
    explicit DemoForm(const FrameSettings& settings, QWidget* parent = nullptr);

    // Builds a program's window and runs its creation handler, as the program entry does.
    template <class Form, class... Args>
    static std::unique_ptr<Form> Create(Args&&... args) {
        auto form = std::make_unique<Form>(std::forward<Args>(args)...);
        form->finishLayout();
        form->FormCreate();
        return form;
    }

    // The start sequence: port, delay, level table, mode word, then the module's own start-up.
    // LPT2 gets the same mode word ahead of its first cycle (SetProgramModeWord).
    void FormCreate();

    void RadioButtonLpt1Click();
    void RadioButtonLpt2Click();
    void MaskEditDelayChange();
    // The timer convention of the programs with Start and Stop buttons. A window whose Start and
    // Stop do something else overrides both, so a call through the frame reaches its own.
    virtual void ButtonStartClick();
    virtual void ButtonStopClick();

    QTimer* Timer1() { return &timer1_; }
    MaskEdit* DelayField() { return delayField_; }

    // Converts the text, or shows the error box and gives nothing; the caller then stops.
    std::optional<std::int32_t> ConvertOrComplain(const QString& text);

    // Puts the window in the middle of the desktop.
    void centreOnScreen();

protected:
    // The module-specific start-up that follows the mode word.
    virtual void InitializeModule() {}
    virtual void Timer1Timer() {}

    // Control factories; the tab order counts among the parent's children, as the designs give it.
    QPushButton* addButton(const QString& name, const QString& caption, Rect r, int tabOrder,
                           QWidget* parent = nullptr);
    QCheckBox* addCheckBox(const QString& name, const QString& caption, Rect r, int tabOrder,
                           QWidget* parent = nullptr);
    QRadioButton* addRadioButton(const QString& name, const QString& caption, Rect r, int tabOrder,
                                 QWidget* parent = nullptr);
    QLineEdit* addEdit(const QString& name, const QString& text, Rect r, int tabOrder,
                       QWidget* parent = nullptr);
    MaskEdit* addMaskEdit(const QString& name, int positions, const QString& text, Rect r, int tabOrder,
                          QWidget* parent = nullptr);
    QLabel* addLabel(const QString& name, const QString& caption, Rect r, QWidget* parent = nullptr);
    QGroupBox* addGroupBox(const QString& name, const QString& caption, Rect r, int tabOrder,
                           QWidget* parent = nullptr);
    // Adds ButtonStart and ButtonStop wired to the timer convention.
    void addTimerButtons(Rect start, int startTabOrder, Rect stop, int stopTabOrder,
                         QWidget* parent = nullptr);

private:
    void place(QWidget* w, const QString& name, Rect r, int tabOrder);
    void finishLayout();

    FrameSettings settings_;
    MaskEdit* delayField_ = nullptr;
    QTimer timer1_;
};

}  // namespace boardlink
