// Splitting a command line into its arguments.
//
// White space (space, tab, CR, LF) separates arguments. An argument that starts with a
// double quote runs to the next double quote (both removed, white space inside kept, no
// escape character: a backslash is an ordinary character, also before a quote); the
// character after the closing quote may start the next argument directly. Any other
// argument runs to the next white space, a quote inside it being an ordinary character.
// An empty text gives no argument; a text of only white space gives one empty argument.
#pragma once

#include "atl/XAtl.h"

// Empties args, then ParseCommandLine.
int SplitCommandLine(const wchar_t* text, CAtlArray<CStringW>& args);

// Replaces the contents of args with the arguments of text and returns their count; on
// an unclosed quote args is emptied and the result is -1.
int ParseCommandLine(const wchar_t* text, CAtlArray<CStringW>& args);
