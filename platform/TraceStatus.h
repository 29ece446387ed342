#pragma once

// Status texts of the command layer, the document and the bus connection (printf-style).
// The workstation shows and keeps them nowhere: they go to the program's log at debug
// level ("hemra.status"). Any thread.
void TraceStatus(const char *format, ...) __attribute__((format(printf, 1, 2)));
