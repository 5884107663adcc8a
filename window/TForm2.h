// The About box.
#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // `over` is the window the box is centred over; the box is not its child.
    explicit TForm2(QWidget *over);
    QLabel *Label1, *Label2, *Label5, *Label6;
    QPushButton *Button1;
    QGroupBox *GroupBox1;
    void Button1Click();
};
