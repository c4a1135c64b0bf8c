#pragma once
// A program's own window (offscreen) driving the in-process board: clicks with QTest, timer ticks
// handed to the handler as the message loop would, after the timer's interval of virtual time.

#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <QTimer>
#include <memory>

#include "boardlink/frame/form.h"
#include "tests/board/model/boardfixture.h"

namespace boardtest {

template <class Form>
class EndToEnd : public BoardTest {
protected:
    void open(board::ModuleKind kind) {
        plug(kind);
        form = boardlink::DemoForm::Create<Form>();
        form->show();  // as the program entry does; radio buttons exclude each other only when shown
    }
    template <class W = QWidget>
    W* find(const char* name) {
        W* w = form->template findChild<W*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    void click(const char* name) {
        if (QWidget* w = find(name)) QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
    }
    void type(const char* name, const QString& text) {
        if (auto* edit = find<boardlink::MaskEdit>(name)) edit->setShownText(text);
    }
    QString text(const char* name) {
        auto* edit = find<QLineEdit>(name);
        return edit ? edit->text() : QString();
    }
    // n ticks of Timer1, each after its interval; a stopped timer does not tick.
    void tick(int n = 1) {
        QTimer* timer = form->Timer1();
        for (int i = 0; i < n && timer->isActive(); ++i) {
            port.advance(std::chrono::milliseconds(timer->interval()));
            QMetaObject::invokeMethod(timer, "timeout");
        }
    }

    std::unique_ptr<Form> form;
};

}  // namespace boardtest
