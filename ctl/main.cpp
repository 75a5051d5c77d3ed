// quotaminctl: the administrators' command-line client of Quotamin's system
// service. Root acts without the administrator password; anybody else gives
// it first, and the tool unlocks its connection with it before the command.

#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "ctl/CommandLine.h"
#include "ctl/ExitCode.h"
#include "ctl/PasswordInput.h"
#include "ctl/RationClient.h"

namespace quotamin::ctl {

namespace {

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

const char* Action(const UserRecord& record) {
    return record.logoffOnExpiry ? "logoff" : "shutdown";
}

// A header line and one line per user, in columns.
void PrintList(const std::vector<UserRecord>& records) {
    // Starts at the width of "USER" and grows to the longest name, so users "al" and "christine"
    // give a column 9 wide.
    std::size_t width = 4;
    for (const UserRecord& record : records) {
        width = std::max(width, record.user.size());
    }
    const int userWidth = static_cast<int>(width);
    // The numeric and yes/no columns are as wide as their headings, so each value lines up under
    // its heading.
    std::printf("%-*s  %7s  %9s  %7s  %-8s  %s\n", userWidth, "USER", "ALLOWED", "REMAINING",
                "ENABLED", "ACTION", "IN SESSION");
    for (const UserRecord& record : records) {
        // A record without inSession prints "no".
        std::printf("%-*s  %7d  %9d  %7s  %-8s  %s\n", userWidth, record.user.c_str(),
                    record.allowed, record.remaining, YesNo(record.enabled), Action(record),
                    YesNo(record.inSession.value_or(false)));
    }
}

void PrintRecord(const UserRecord& record) {
    std::printf("user: %s\nallowed: %d\nremaining: %d\nenabled: %s\naction: %s\n",
                record.user.c_str(), record.allowed, record.remaining, YesNo(record.enabled),
                Action(record));
}

// Reads the record first, overlays only the fields given, then sends it back whole. With allowed
// 60 and remaining 20, "set alice --remaining 45" sends allowed 60 and remaining 45.
void ChangeSettings(RationClient& client, const Request& request) {
    UserRecord record = client.GetSettings(request.user);
    const SettingsChange& change = request.change;
    // The name as typed is sent back, not the one the service answered with.
    record.user = request.user;
    record.allowed = change.allowed.value_or(record.allowed);
    record.remaining = change.remaining.value_or(record.remaining);
    record.enabled = change.enabled.value_or(record.enabled);
    record.logoffOnExpiry = change.logoffOnExpiry.value_or(record.logoffOnExpiry);
    client.SetSettings(record);
}

// Without root, the administrator password already read for Unlock is passed again as the old
// password, and the service checks the repetition.
void ChangePassword(RationClient& client, PasswordInput& input, bool root,
                    const std::string& administrator) {
    // With --password-stdin these are the two lines after the administrator password, or the first
    // two lines when run as root.
    const std::string fresh = input.Read("New password: ");
    const std::string repeat = input.Read("Repeat the new password: ");
    if (!root) {
        client.ChangePassword(administrator, fresh, repeat);
        return;
    }
    // Root's reset takes the new password once: the repetition is checked here.
    if (fresh != repeat) {
        throw Failure(ExitCode::kOutOfRange, "the new passwords differ; nothing was changed");
    }
    client.ResetPassword(fresh);
}

int Run(int argc, char** argv) {
    // argv + 1 leaves out the program's name.
    const Request request = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // Help is printed before any connection is made, so it works with no service or bus.
    if (request.command == Command::kHelp) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    // Qt's bus connections want an application object.
    QCoreApplication application(argc, argv);
    // Declared after the application object, so it is destroyed before it.
    RationClient client(request.busAddress);
    PasswordInput input(request.passwordFromStandardInput);
    // The effective user id decides.
    const bool root = ::geteuid() == 0;
    std::string administrator;
    // The password is read and checked before the command runs, whatever the command is.
    if (!root) {
        administrator = input.Read("Administrator password: ");
        // A false answer means the password is wrong; errors from the call throw their own
        // Failure.
        if (!client.Unlock(administrator)) {
            throw Failure(ExitCode::kDenied, "the administrator password is wrong");
        }
    }
    switch (request.command) {
        case Command::kList:
            PrintList(client.ListUsers());
            break;
        case Command::kShow:
            PrintRecord(client.GetSettings(request.user));
            break;
        case Command::kSet:
            ChangeSettings(client, request);
            break;
        case Command::kPassword:
            ChangePassword(client, input, root, administrator);
            break;
        case Command::kHelp:
            break;
    }
    return 0;
}

// What went to standard output must have got there: a script reads it.
void CheckOutput() {
    // fflush writes out what is still buffered, and ferror also catches a write that failed
    // earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        throw Failure(ExitCode::kUsage, "cannot write to standard output");
    }
}

}  // namespace

}  // namespace quotamin::ctl

// Only Failure is caught; its code becomes the exit status.
int main(int argc, char** argv) {
    try {
        const int status = quotamin::ctl::Run(argc, argv);
        quotamin::ctl::CheckOutput();
        return status;
    } catch (const quotamin::ctl::Failure& failure) {
        // Standard output is flushed first so that whatever was printed before the failure comes
        // out ahead of the error line.
        std::fflush(stdout);
        std::cerr << "quotaminctl: " << failure.what() << '\n';
        return static_cast<int>(failure.Code());
    }
}
