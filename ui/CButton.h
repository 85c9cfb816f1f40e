// A push button, check box or radio button: a window whose check state is read and set
// with BM_GETCHECK and BM_SETCHECK (a check set from code is never a click).
#pragma once

#include "ui/CWnd.h"

class CButton : public CWnd {};
