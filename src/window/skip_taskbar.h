// Keeps a top-level window out of the taskbar and pager (EWMH state hints).
#pragma once

class QWidget;

// Call before the window is first shown; does nothing off X11.
void SetSkipTaskbar(QWidget* window);
