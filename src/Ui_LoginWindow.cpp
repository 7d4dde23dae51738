/*
 * Builds the login form: setupUi creates the widgets, puts them into nested layouts and keeps them
 * in the public members, then has retranslateUi fill in the texts. The outer horizontal layout
 * holds the picture and the panel, and the panel's vertical layout stacks its items in the order
 * they are added. The form's widget tree owns the widgets, so the pointers held here dangle once
 * the form is deleted.
 */
#include "Ui_LoginWindow.h"

#include "kit/body_label.h"
#include "kit/check_box.h"
#include "kit/hyperlink_button.h"
#include "kit/line_edit.h"
#include "kit/primary_push_button.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

// Call it once per widget: Qt does not install a second layout on a widget that already has one.
void Ui_Form::setupUi(QWidget *Form)
{
    Form->setObjectName(QStringLiteral("Form"));
    Form->resize(1250, 809);
    Form->setMinimumSize(700, 500);

    horizontalLayout = new QHBoxLayout(Form);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    label = new QLabel(Form);
    label->setObjectName(QStringLiteral("label"));
    label->setPixmap(QPixmap(QStringLiteral(":/images/background.png")));
    // Stretches the picture to the label's size without keeping its aspect ratio.
    label->setScaledContents(true);
    horizontalLayout->addWidget(label);

    widget = new QWidget(Form);
    widget->setObjectName(QStringLiteral("widget"));
    QSizePolicy panelPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    panelPolicy.setHorizontalStretch(0);
    panelPolicy.setVerticalStretch(0);
    widget->setSizePolicy(panelPolicy);
    widget->setMinimumSize(360, 0);
    // Equal minimum and maximum widths fix the panel at 360 px, which leaves 1250 - 360 = 890 px
    // for the picture at the initial size. 16777215 is Qt's QWIDGETSIZE_MAX, meaning no limit on
    // the height.
    widget->setMaximumSize(360, 16777215);
    // The type selector also matches subclasses of QLabel inside the panel; the picture is a
    // sibling of the panel and is not affected.
    widget->setStyleSheet(QStringLiteral("QLabel{\n    font: 13px 'Microsoft YaHei'\n}"));

    verticalLayout_2 = new QVBoxLayout(widget);
    verticalLayout_2->setSpacing(9);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(20, 20, 20, 20);

    // This expanding spacer and its twin at the end share the spare height, which keeps the items
    // between them vertically centred.
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    label_2 = new QLabel(widget);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setEnabled(true);
    QSizePolicy logoPolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    logoPolicy.setHorizontalStretch(0);
    logoPolicy.setVerticalStretch(0);
    label_2->setSizePolicy(logoPolicy);
    label_2->setMinimumSize(100, 100);
    // The fixed limits win over the expanding policy above, so the logo stays 100 by 100 px.
    label_2->setMaximumSize(100, 100);
    label_2->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    label_2->setScaledContents(true);
    verticalLayout_2->addWidget(label_2, 0, Qt::AlignHCenter);

    verticalLayout_2->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Fixed));

    label_5 = new kit::BodyLabel(widget);
    label_5->setObjectName(QStringLiteral("label_5"));
    verticalLayout_2->addWidget(label_5);

    lineEdit_3 = new kit::LineEdit(widget);
    lineEdit_3->setObjectName(QStringLiteral("lineEdit_3"));
    lineEdit_3->setClearButtonEnabled(true);
    verticalLayout_2->addWidget(lineEdit_3);

    label_6 = new kit::BodyLabel(widget);
    label_6->setObjectName(QStringLiteral("label_6"));
    verticalLayout_2->addWidget(label_6);

    lineEdit_4 = new kit::LineEdit(widget);
    lineEdit_4->setObjectName(QStringLiteral("lineEdit_4"));
    // Only the display is masked: text() still returns the plain password.
    lineEdit_4->setEchoMode(QLineEdit::Password);
    lineEdit_4->setClearButtonEnabled(true);
    verticalLayout_2->addWidget(lineEdit_4);

    verticalLayout_2->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed));

    checkBox = new kit::CheckBox(widget);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    // The box starts checked, so code that restores a saved choice must set it after setupUi().
    checkBox->setChecked(true);
    verticalLayout_2->addWidget(checkBox);

    verticalLayout_2->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed));

    pushButton = new kit::PrimaryPushButton(widget);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    verticalLayout_2->addWidget(pushButton);

    verticalLayout_2->addItem(new QSpacerItem(20, 6, QSizePolicy::Minimum, QSizePolicy::Fixed));

    pushButton_2 = new kit::HyperlinkButton(widget);
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    verticalLayout_2->addWidget(pushButton_2);

    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    horizontalLayout->addWidget(widget);

    // Runs only after the widgets exist, since retranslateUi dereferences the members.
    retranslateUi(Form);
    // Matches slots of the form named like on_pushButton_clicked against the object names set
    // above, so renaming an object can break such a connection.
    QMetaObject::connectSlotsByName(Form);
}

// Replaces texts only, so it can run again after a language change. A text without a translation
// in the "Form" context falls back to the string given here.
void Ui_Form::retranslateUi(QWidget *Form)
{
    Form->setWindowTitle(QCoreApplication::translate("Form", "Form"));
    label_5->setText(QCoreApplication::translate("Form", "用户名"));
    lineEdit_3->setPlaceholderText(QCoreApplication::translate("Form", "example@example.com"));
    label_6->setText(QCoreApplication::translate("Form", "密码"));
    lineEdit_4->setPlaceholderText(QCoreApplication::translate("Form", "••••••••••••"));
    checkBox->setText(QCoreApplication::translate("Form", "记住密码"));
    pushButton->setText(QCoreApplication::translate("Form", "登录"));
    pushButton_2->setText(QCoreApplication::translate("Form", "找回密码"));
}
