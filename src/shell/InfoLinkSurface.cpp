#include "shell/InfoLinkSurface.h"

TInfoLinkSurface* InfoLinkDlg = nullptr;
