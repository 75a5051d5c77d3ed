#include "ctl/PasswordInput.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>

#include "ctl/ExitCode.h"
#include "os/FileDescriptor.h"
#include "os/WriteAll.h"

namespace quotamin::ctl {

namespace {

// The terminal's settings while a password is typed: no echo, and no signal
// from the interrupt keys either, so that no Ctrl-C can end the tool while
// the echo is off; the tool reads such a key itself and gives up. Put back
// as they were when it goes out of scope.
class QuietTerminal {
  public:
    explicit QuietTerminal(int terminal) : m_terminal(terminal) {
        if (::tcgetattr(m_terminal, &m_saved) != 0) {
            return;
        }
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ISIG);
        quiet.c_lflag |= ICANON;
        m_changed = ::tcsetattr(m_terminal, TCSAFLUSH, &quiet) == 0;
    }
    ~QuietTerminal() {
        if (m_changed) {
            ::tcsetattr(m_terminal, TCSAFLUSH, &m_saved);
        }
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

    bool IsInterrupt(char c) const {
        const auto key = static_cast<cc_t>(c);
        return m_changed && (key == m_saved.c_cc[VINTR] || key == m_saved.c_cc[VQUIT] ||
                             key == m_saved.c_cc[VSUSP]);
    }

  private:
    int m_terminal;
    termios m_saved{};
    bool m_changed = false;
};

// One line from the terminal, without its end; nothing when it ended first
// or an interrupt key was pressed.
std::optional<std::string> ReadFromTerminal(const char* prompt) {
    const UniqueFd terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal) {
        throw Failure(ExitCode::kUsage, std::string("no terminal to ask for the password (") +
                                            std::strerror(errno) + "); use --password-stdin");
    }
    WriteAll(terminal.Get(), prompt);
    std::string line;
    bool complete = false;
    {
        const QuietTerminal quiet(terminal.Get());
        char c = 0;
        for (;;) {
            const ssize_t got = ::read(terminal.Get(), &c, 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0 || quiet.IsInterrupt(c)) {
                break;
            }
            if (c == '\n') {
                complete = true;
                break;
            }
            line += c;
        }
    }
    // The typed end of line was not echoed.
    WriteAll(terminal.Get(), "\n");
    if (!complete) {
        return std::nullopt;
    }
    return line;
}

}  // namespace

std::string PasswordInput::Read(const char* prompt) {
    if (!m_fromStandardInput) {
        auto line = ReadFromTerminal(prompt);
        if (!line) {
            throw Failure(ExitCode::kUsage, "no password given");
        }
        return *line;
    }
    std::string line;
    if (!std::getline(std::cin, line)) {
        throw Failure(ExitCode::kUsage, "standard input ended before the password");
    }
    return line;
}

}  // namespace quotamin::ctl
