// Steps of other threads handing work to the game thread.
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"

#include <thread>

namespace host::sim
{
    namespace
    {
        // The checked value of a post_task step.
        struct PostedTask
        {
            std::string text;
            // Logged by a task the first one posts when it runs; empty: none.
            std::string then;
            // The task throws std::runtime_error with `text` instead of logging it.
            bool throws = false;
        };

        // The three shapes are tried in order. A bare text posts a task that logs it. An object
        // with a text "text" and an optional text "posts" posts a chain; its other fields are not
        // looked at. An object whose only field is a text "throw" posts a task that throws.
        // Example: {"text": "a", "posts": "b"} gives text "a" and then "b", while {"text": "a"}
        // leaves then empty because value() falls back to "".
        PostedTask CheckPostTask(const nlohmann::json& value, std::string_view)
        {
            if (value.is_string())
            {
                return {value.get<std::string>(), "", false};
            }
            if (value.is_object() && value.contains("text") && value["text"].is_string() &&
                (!value.contains("posts") || value["posts"].is_string()))
            {
                return {value["text"].get<std::string>(), value.value("posts", ""), false};
            }
            if (value.is_object() && value.size() == 1 && value.contains("throw") && value["throw"].is_string())
            {
                return {value["throw"].get<std::string>(), "", true};
            }
            throw StepValueError(R"("post_task" takes a text, {"text", "posts"} or {"throw"})");
        }

        // A separate thread does the posting, so the task reaches the game thread from elsewhere.
        // The join waits only for the post, not for the task to run. The lambda captures task and
        // context by reference, which holds because the join happens before this function returns.
        void RunPostTask(const PostedTask& task, const StepContext& context)
        {
            std::thread poster([&] {
                if (task.throws)
                {
                    context.glue.postThrowingTask(task.text);
                }
                else
                {
                    context.glue.postTask(task.text, task.then);
                }
            });
            poster.join();
        }
    }

    std::vector<StepRow> TaskStepRows()
    {
        return {
            MakeStepRow("post_task", &CheckPostTask, &RunPostTask,
                        {{R"("text")", R"({"text": "a", "posts": "b"})", R"({"throw": "text"})"},
                         "another thread posts a task that logs the text when it runs; with `posts`, the task, "
                         "when it runs, posts one that logs `b`; with `throw`, the task throws "
                         "`std::runtime_error` with the text on the game thread",
                         {}}),
        };
    }
}
