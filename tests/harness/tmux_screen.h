// A shell in a tmux window, driven by keys and read back as the screen a
// person sees: for end-to-end tests of typing at a real terminal, with job
// control and the terminal's own settings. Used by the end-to-end tests only.
//
//   harness::TmuxScreen screen(dir.path());
//   screen.keys({"stadiff", "Enter"});
//   screen.wait_for("INPUT 1ST");
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace harness {

class TmuxScreen {
public:
    // Starts a tmux server of its own and, in a window of 100 x 40
    // characters, an interactive bash in the folder, prompt "$ ".
    explicit TmuxScreen(const std::string& cwd);
    ~TmuxScreen();
    TmuxScreen(const TmuxScreen&) = delete;
    TmuxScreen& operator=(const TmuxScreen&) = delete;

    // Whether tmux could be started; false where it is not installed.
    bool started() const { return started_; }
    // Types keys as tmux send-keys names them: "Enter", "C-z", or text.
    void keys(std::initializer_list<std::string_view> names);
    // The screen's lines, without trailing blanks, empty lines at the end cut.
    std::string screen();
    // Waits until the screen shows text; false after timeout_ms. The wait
    // is long because a loaded machine (a sanitizer build beside others)
    // can take seconds to start a shell; a pass returns at once.
    bool wait_for(std::string_view text, int timeout_ms = 30000);
    // Waits until the cursor stands at the start of the line after one that
    // shows text: the program has ended that line, as a console read does
    // before it waits for a key. What is typed then is echoed where the
    // program's next line would be; false after timeout_ms.
    bool wait_for_line_ended(std::string_view text, int timeout_ms = 30000);
    // Waits until the shell's prompt "$ " is the screen's last line, so
    // that what is typed next goes to the shell's line editor, not to the
    // terminal's own echo; false after timeout_ms.
    bool wait_for_prompt(int timeout_ms = 30000);
    // Waits until the terminal's foreground process is the named program
    // (bash has handed the terminal over); false after timeout_ms.
    bool wait_for_foreground(std::string_view program, int timeout_ms = 30000);

private:
    // Checks done every 50 ms until it holds; false after timeout_ms.
    static bool poll(const std::function<bool()>& done, int timeout_ms);
    bool tmux(std::initializer_list<std::string_view> args, std::string* out = nullptr);

    std::string socket_;
    bool started_ = false;
};

}  // namespace harness
