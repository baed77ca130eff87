// For the main window's input files only: a handler call of CMainWindow that goes to the
// window's test trace while one is set (CMainWindow::SetCommandTrace), and is made
// otherwise. The arguments are integers; the trace line is "Name(a,b,...)".
#pragma once

#define PN_CALL(fn, ...)                                                                  \
    do {                                                                                 \
        if (!Traced(L"" #fn, {__VA_ARGS__}))                                             \
            fn(__VA_ARGS__);                                                             \
    } while (0)
