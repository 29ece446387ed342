/* A module with the whole driver contract; results go to the host by SendMessage. */
#include "platform/HemraWindow.h"

static HWND g_window;
static UINT g_message;
static int g_open;

int OpenDevice(void) { g_open = 1; return 1; }
int CloseDevice(void) { g_open = 0; return 1; }
int IsOpen(void) { return g_open; }
const char *GetDevDesc(void) { return "测试模块"; }
void DoConfig(HWND parent) { (void)parent; }

void SetCallbackMsg(HWND window, UINT message)
{
    g_window = window;
    g_message = message;
}

/* Sends one result as the instrument's monitor thread would; returns the host's answer. */
LRESULT SendResult(int sample, int value)
{
    if (!g_window || !g_message)
        return -1;
    return SendMessage(g_window, g_message, (WPARAM)sample, (LPARAM)value);
}
