#pragma once
// The state directory seen without the right to change it: every write is
// refused as a file that cannot be opened for writing. The service reads a
// record through it to tell a user's status without making or updating the
// file (core's loading would save a new user's or a new day's record).

#include "core/NativeSystem.h"

namespace quotamin {

class ReadOnlySystem final : public NativeSystem {
  public:
    using NativeSystem::NativeSystem;

    std::unique_ptr<OutputFile> CreateForWriting(const std::string&) override { return nullptr; }
    std::unique_ptr<OutputFile> OpenForRewriting(const std::string&) override { return nullptr; }
    bool ReplaceWith(const std::string&, const std::string&) override { return false; }
    void Remove(const std::string&) override {}
};

}  // namespace quotamin
