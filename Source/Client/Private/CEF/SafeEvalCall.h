#pragma once

#include <string>
#include <string_view>

// The text that makes a page run `code` through its SafeEval function:
// "SafeEval(" the code as a double-quoted literal ")". Quotes and backslashes
// get a backslash; newline, carriage return and tab become \n, \r and \t;
// other control and non-printable characters become \xHH or \uHHHH (below
// 0x100 and 0x10000), or \u{HHHHHH} above, the form a script reads; bytes
// that are not UTF-8 become \xHH each. Printable characters, Cyrillic
// included, stay as they are.
std::string SafeEvalCall(std::string_view code);
