#pragma once

#include <string>
#include <string_view>

// What the user interface needs of one off-screen browser: a name for the
// log and a way to run a line of JavaScript in its page. ExecuteJavaScript
// may be called from any thread.
class IBrowser
{
public:
    virtual ~IBrowser() = default;
    virtual void ExecuteJavaScript(const std::string& code) = 0;
    virtual std::string_view Name() const = 0;
};
