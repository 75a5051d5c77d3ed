#pragma once
// A request the service refuses, as the D-Bus error its caller receives: one
// of the error names of session/RationBus.h and a sentence to show as it is.

#include <stdexcept>
#include <string>

namespace quotamin {

class BusError : public std::runtime_error {
  public:
    BusError(std::string name, const std::string& message)
        : std::runtime_error(message), m_name(std::move(name)) {}

    const std::string& Name() const { return m_name; }

  private:
    std::string m_name;
};

}  // namespace quotamin
