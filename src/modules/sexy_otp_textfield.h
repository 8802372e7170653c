#pragma once

#include "modules/sexy_textfield.h"

// The field of the two-factor code: digits only, at most six, shown in
// clear, with a 2 px accent-green outline while it has the focus.
class SexyOTPTextField : public SexyTextField
{
    Q_OBJECT
public:
    static constexpr int kMaxDigits = 6;

    explicit SexyOTPTextField(std::function<void(QString)> onSubmitted = {}, QWidget *parent = nullptr);
};
