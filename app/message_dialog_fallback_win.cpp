// The message dialog while no window toolkit is linked.
#include "message_dialog.h"

int RunMessageDialog(HWND owner, const MessageDialogTexts& texts, unsigned style) {
    return RunPlainMessageDialog(owner, texts, style);
}
