#pragma once

#include "kit/line_edit.h"

namespace kit {

// A kit line edit that masks every character, for secrets; it offers no way to show them.
class PasswordLineEdit : public LineEdit
{
    Q_OBJECT
public:
    explicit PasswordLineEdit(QWidget *parent = nullptr);
};

} // namespace kit
