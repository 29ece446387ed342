/* A module that lacks the required export SetCallbackMsg. */
#include "platform/HemraWindow.h"

int OpenDevice(void) { return 1; }
int CloseDevice(void) { return 1; }
int IsOpen(void) { return 0; }
const char *GetDevDesc(void) { return "缺少导出"; }
void DoConfig(HWND parent) { (void)parent; }
