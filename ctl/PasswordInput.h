#pragma once
// Where quotaminctl reads passwords: the terminal, without echo, or for
// scripts the lines of standard input.

#include <string>

namespace quotamin::ctl {

class PasswordInput {
  public:
    explicit PasswordInput(bool fromStandardInput) : m_fromStandardInput(fromStandardInput) {}

    // Asks with `prompt` on the terminal (or takes the next line of standard
    // input). Throws Failure (ExitCode::kUsage) when none can be read: no
    // terminal, the input ended, the question was interrupted.
    std::string Read(const char* prompt);

  private:
    bool m_fromStandardInput;
};

}  // namespace quotamin::ctl
