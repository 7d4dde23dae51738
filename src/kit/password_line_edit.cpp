/*
 * Sets the masking echo mode at construction; the rest is LineEdit's.
 */
#include "kit/password_line_edit.h"

namespace kit {

PasswordLineEdit::PasswordLineEdit(QWidget *parent)
    : LineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
}

} // namespace kit
