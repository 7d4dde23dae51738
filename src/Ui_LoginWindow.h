#pragma once

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kit {
class BodyLabel;
class CheckBox;
class HyperlinkButton;
class LineEdit;
class PrimaryPushButton;
}

// The login screen's layout: the picture at the left, the 360 px panel with logo, fields,
// remember box, login button and retrieve-password link at the right. Connects nothing.
class Ui_Form
{
public:
    void setupUi(QWidget *Form);
    void retranslateUi(QWidget *Form);

    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *label = nullptr;
    QWidget *widget = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *label_2 = nullptr;
    kit::BodyLabel *label_5 = nullptr;
    kit::LineEdit *lineEdit_3 = nullptr;
    kit::BodyLabel *label_6 = nullptr;
    kit::LineEdit *lineEdit_4 = nullptr;
    kit::CheckBox *checkBox = nullptr;
    kit::PrimaryPushButton *pushButton = nullptr;
    kit::HyperlinkButton *pushButton_2 = nullptr;
};
