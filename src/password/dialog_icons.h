#pragma once
// The 32 x 32 icons of the password dialogs, drawn in code.

#include <QPixmap>

namespace cl {

QPixmap ExclamationIcon();  // a yellow disc with a black exclamation mark (frmEnterPass)
QPixmap StopSignIcon();     // a red octagon with the word STOP in white (frmError)

}  // namespace cl
