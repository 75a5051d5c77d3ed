// Places where the data files or the log cannot be written. The settings and
// the password report the error of their save and keep their values in
// memory; the log drops its lines without a word; nothing crashes. Files that
// may be written in a directory that may not are written in place, and a file
// replaced keeps its owner and permissions. The tests run as root, which no
// permission bit stops, so the places that depend on them are tried by a child
// that has given up root first.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>

#include <filesystem>
#include <functional>

#include "core/AtomicFile.h"
#include "core/FileError.h"
#include "core/PasswordStore.h"
#include "core/QuotaminConfig.h"
#include "log/TraceLog.h"
#include "os/FileDescriptor.h"
#include "tests/reliability/ChildProcess.h"
#include "tests/support/SettingsBytes.h"
#include "tests/support/TestSystem.h"

namespace quotamin {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunInChild;
using testing::TempDirectory;
using testing::TestSystem;
using testing::WriteBytes;

constexpr uid_t kNobody = 65534;

// Gives up root in a child; false when that cannot be done.
bool BecomeNobody() {
    return ::geteuid() != 0 || (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
}

class PlacedSystem : public TestSystem {
  public:
    explicit PlacedSystem(std::string directory) : m_place(std::move(directory)) {}
    std::string WindowsDirectory() override { return m_place; }

  private:
    std::string m_place;
};

std::string Attempt(const std::function<void()>& action) {
    try {
        action();
        return "ok";
    } catch (const FileError& error) {
        return error.what();
    }
}

std::string Fields(const QuotaminConfig& config) {
    return config.m_userName + ' ' + std::to_string(config.m_enabled) + ' ' +
           std::to_string(config.m_minutesAllowed) + ' ' +
           std::to_string(config.m_minutesRemaining) + ' ' +
           std::to_string(config.m_logoffOnExpiry) + ' ' + std::to_string(config.m_lastDay);
}

// Everything the program writes, tried in one place; returns what each step gave.
std::string WriteEverything(const std::string& directory, const std::string& logPath) {
    PlacedSystem system(directory);
    std::string report;
    QuotaminConfig config(system);
    // Each step runs before its fields are read.
    report += Attempt([&] { config.SetUser("bob"); });
    report += " | " + Fields(config) + '\n';
    config.m_enabled = 1;
    config.m_minutesAllowed = 300;
    config.m_minutesRemaining = 42;
    config.m_logoffOnExpiry = 0;
    report += Attempt([&] { config.Save(); });
    report += " | " + Fields(config) + '\n';

    PasswordStore store(system);
    report += store.Load() ? "loaded" : "not loaded";
    store.SetPassword("n3w");
    report += " | " + Attempt([&] { store.Save(); });
    report += " | " + store.GetPassword() + '\n';

    TraceLog log(logPath, TraceLog::LocalClock);
    log.Line() << "OnTimer elapsed=" << 1;
    report += "log went on";
    return report;
}

struct Place {
    const char* name;
    // Makes the place below `root` and returns the Windows directory to use.
    std::function<fs::path(const fs::path& root)> prepare;
    const char* log;  // below the Windows directory
    const char* error;
    bool unprivileged = false;
};

TEST(UnwritablePlaceTest, SavesReportTheirErrorAndTheLogStaysSilent) {
    const Place places[] = {
        {"DirectoryIsARegularFile",
         [](const fs::path& root) {
             WriteBytes((root / "plain").string(), "not a directory");
             return root / "plain";
         },
         "quotamin.log", kCantOpenForWriting},
        {"FileNamesTakenByDirectories",
         [](const fs::path& root) {
             for (const char* name : {"qm-bob.dat", "qm-password.dat", "quotamin.log"}) {
                 fs::create_directories(root / name);
             }
             return root;
         },
         "quotamin.log", kCantOpenForWriting},
        {"PendingNamesTakenByDirectories",
         [](const fs::path& root) {
             for (const char* name : {"qm-bob.dat.new", "qm-password.dat.new"}) {
                 fs::create_directories(root / name);
             }
             return root;
         },
         "qm-bob.dat.new", kCantOpenForWriting},
        {"ReadOnlyDirectory",
         [](const fs::path& root) {
             fs::create_directories(root / "locked");
             fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                                  fs::perms::group_read | fs::perms::group_exec |
                                                  fs::perms::others_read | fs::perms::others_exec);
             return root / "locked";
         },
         "quotamin.log", kCantOpenForWriting, true},
    };
    for (const Place& place : places) {
        TempDirectory root;
        const std::string directory = place.prepare(root.Path()).string();
        const std::string settings = directory + kPathSeparator + "qm-bob.dat";
        const std::string password = directory + kPathSeparator + PasswordStore::kFileName;
        const std::string logPath = directory + kPathSeparator + place.log;
        const auto result = RunInChild([&] {
            if (place.unprivileged && !BecomeNobody()) {
                return std::string("skip: cannot give up root");
            }
            return WriteEverything(directory, logPath);
        });
        ASSERT_TRUE(result.ExitedNormally()) << place.name << ", status " << result.status;
        if (result.output.starts_with("skip:")) {
            std::cout << place.name << ": " << result.output << '\n';
            continue;
        }
        const std::string error = std::string(" - ") + place.error;
        std::string expected = settings + error + " | bob 0 120 120 1 17\n";
        expected += settings + error + " | bob 1 300 42 0 17\n";
        expected += "not loaded | " + password + error + " | n3w\n";
        expected += "log went on";
        EXPECT_EQ(result.output, expected) << place.name;
        EXPECT_FALSE(fs::is_regular_file(logPath)) << place.name;
        EXPECT_FALSE(fs::is_regular_file(PendingPathFor(settings))) << place.name;
        EXPECT_FALSE(fs::is_regular_file(PendingPathFor(password))) << place.name;
    }
}

struct FileState {
    std::string bytes;
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

FileState StateOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return {ReadBytes(path), status.st_ino, status.st_uid, status.st_gid, status.st_mode & 07777};
}

// Both data files already there, as an administrator may have set them up:
// the settings saved and the password changed must reach them.
TEST(UnwritablePlaceTest, FilesAreWrittenWithTheRightsTheyGiveAndKeepThem) {
    struct Case {
        const char* name;
        mode_t directoryMode;
        uid_t fileOwner;
        mode_t fileMode;
        bool unprivileged;
        const char* error;  // null: both saves succeed
        bool inPlace;       // the same file afterwards, not a new one in its place
    } cases[] = {
        // Files writable by all in a directory that is not: written in place.
        {"ReadOnlyDirectory", 0555, 0, 0666, true, nullptr, true},
        // Another user's files writable by all in a sticky directory, which
        // lets nobody but their owner replace them: written in place.
        {"StickyDirectory", 01777, 0, 0666, true, nullptr, true},
        // Files the user may not write, in a directory the user may: refused
        // as opening them for writing is, though a new file could replace them.
        {"ReadOnlyFiles", 0777, 0, 0444, true, kCantOpenForWriting, false},
        // Where a new file takes the old one's place, it takes its owner and
        // permissions too.
        {"AnotherUsersFiles", 0755, kNobody, 0640, false, nullptr, false},
    };
    for (const Case& c : cases) {
        TempDirectory root;
        const fs::path directory = root.Path() / "data";
        fs::create_directories(directory);
        PlacedSystem system(directory.string());
        const std::string settings = (directory / "qm-bob.dat").string();
        const std::string password = (directory / PasswordStore::kFileName).string();
        {
            QuotaminConfig config(system);
            config.SetUser("bob");
            PasswordStore store(system);
            store.SetPassword("old");
            store.Save();
        }
        for (const std::string& file : {settings, password}) {
            ASSERT_EQ(::chown(file.c_str(), c.fileOwner, c.fileOwner), 0);
            ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        }
        ASSERT_EQ(::chmod(directory.c_str(), c.directoryMode), 0);
        const FileState settingsBefore = StateOf(settings);
        const FileState passwordBefore = StateOf(password);

        const auto result = RunInChild([&] {
            if (c.unprivileged && !BecomeNobody()) {
                return std::string("skip: cannot give up root");
            }
            QuotaminConfig config(system);
            config.SetUser("bob");
            config.m_minutesRemaining = 42;
            PasswordStore store(system);
            store.SetPassword("n3w");
            return Attempt([&] { config.Save(); }) + " | " + Attempt([&] { store.Save(); });
        });
        ASSERT_TRUE(result.ExitedNormally()) << c.name << ", status " << result.status;
        if (result.output.starts_with("skip:")) {
            std::cout << c.name << ": " << result.output << '\n';
            continue;
        }
        const FileState settingsAfter = StateOf(settings);
        const FileState passwordAfter = StateOf(password);
        if (c.error != nullptr) {
            const std::string error = std::string(" - ") + c.error;
            EXPECT_EQ(result.output, settings + error + " | " + password + error) << c.name;
            EXPECT_EQ(settingsAfter.bytes, settingsBefore.bytes) << c.name;
            EXPECT_EQ(passwordAfter.bytes, passwordBefore.bytes) << c.name;
        } else {
            EXPECT_EQ(result.output, "ok | ok") << c.name;
            EXPECT_EQ(settingsAfter.bytes, testing::SettingsRecord(0, 120, 42, 1, 17)) << c.name;
            PasswordStore reread(system);
            ASSERT_TRUE(reread.Load()) << c.name;
            EXPECT_EQ(reread.GetPassword(), "n3w") << c.name;
        }
        for (const auto& [before, after] :
             {std::pair{settingsBefore, settingsAfter}, std::pair{passwordBefore, passwordAfter}}) {
            EXPECT_EQ(after.inode == before.inode, c.inPlace || c.error != nullptr) << c.name;
            EXPECT_EQ(after.owner, before.owner) << c.name;
            EXPECT_EQ(after.group, before.group) << c.name;
            EXPECT_EQ(after.mode, before.mode) << c.name;
        }
        EXPECT_FALSE(fs::exists(PendingPathFor(settings))) << c.name;
        EXPECT_FALSE(fs::exists(PendingPathFor(password))) << c.name;
        fs::permissions(directory, fs::perms::owner_all);
    }
}

// What somebody who may make names in the data directory could put in the
// place of a data file or of the file beside it.
enum class Planted { LinkToVictim, DanglingLink, Fifo, Socket, Device, Directory };

// Puts `what` at `path`; `victim` is the file a link points to. Returns what
// must stay open while it is there (a listening socket), or false when this
// system does not let the test make it.
bool Plant(Planted what, const std::string& path, const std::string& victim, UniqueFd& held) {
    switch (what) {
        case Planted::LinkToVictim:
            return ::symlink(victim.c_str(), path.c_str()) == 0;
        case Planted::DanglingLink:
            return ::symlink((victim + ".nothing").c_str(), path.c_str()) == 0;
        case Planted::Fifo:
            return ::mkfifo(path.c_str(), 0666) == 0;
        case Planted::Socket: {
            held = UniqueFd(::socket(AF_UNIX, SOCK_STREAM, 0));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (!held || path.size() >= sizeof address.sun_path) {
                return false;
            }
            path.copy(address.sun_path, path.size());
            return ::bind(held.Get(), reinterpret_cast<const sockaddr*>(&address),
                          sizeof address) == 0 &&
                   ::listen(held.Get(), 1) == 0;
        }
        case Planted::Device:
            // The null device, which takes every write and loses it.
            return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
        case Planted::Directory:
            return ::mkdir(path.c_str(), 0777) == 0;
    }
    return false;
}

// A settings or password file, or the file beside one, whose name somebody
// else took: the save neither writes through the name nor waits on it, and
// loading counts it as no file. The file beside is made new, so a name there
// is removed first (a link itself, never what it points to); a name in the
// file's own place is refused with the usual text and left as it is.
TEST(UnwritablePlaceTest, LinksFifosAndDevicesAreNeitherFollowedNorWaitedOn) {
    struct Case {
        const char* name;
        Planted planted;
        bool beside;        // at the file beside (`….new`), else at the file itself
        const char* error;  // null: both saves succeed
    } cases[] = {
        {"LinkBeside", Planted::LinkToVictim, true, nullptr},
        {"DanglingLinkBeside", Planted::DanglingLink, true, nullptr},
        {"FifoBeside", Planted::Fifo, true, nullptr},
        {"SocketBeside", Planted::Socket, true, nullptr},
        {"DeviceBeside", Planted::Device, true, nullptr},
        {"LinkInPlace", Planted::LinkToVictim, false, kCantOpenForWriting},
        {"DanglingLinkInPlace", Planted::DanglingLink, false, kCantOpenForWriting},
        {"FifoInPlace", Planted::Fifo, false, kCantOpenForWriting},
        {"SocketInPlace", Planted::Socket, false, kCantOpenForWriting},
        {"DeviceInPlace", Planted::Device, false, kCantOpenForWriting},
        {"DirectoryInPlace", Planted::Directory, false, kCantOpenForWriting},
    };
    // What the victims hold: a record and a password the program must never see.
    const std::string victimRecord = testing::SettingsRecord(1, 999, 77, 0, 17);
    std::string victimPassword;
    {
        TestSystem elsewhere;
        PasswordStore store(elsewhere);
        store.SetPassword("victim");
        store.Save();
        victimPassword = ReadBytes(store.FilePath());
    }
    for (const Case& c : cases) {
        TempDirectory root;
        const fs::path directory = root.Path() / "data";
        fs::create_directories(directory);
        const std::string settings = (directory / "qm-bob.dat").string();
        const std::string password = (directory / PasswordStore::kFileName).string();
        UniqueFd held[2];
        bool planted = true;
        std::string victims[2];
        for (int i = 0; i < 2; ++i) {
            const std::string& file = i == 0 ? settings : password;
            victims[i] = root.File(i == 0 ? "victim-settings" : "victim-password");
            WriteBytes(victims[i], i == 0 ? victimRecord : victimPassword);
            planted = planted &&
                      Plant(c.planted, c.beside ? PendingPathFor(file) : file, victims[i], held[i]);
        }
        const fs::file_type types[2] = {fs::symlink_status(settings).type(),
                                        fs::symlink_status(password).type()};
        if (!planted) {
            std::cout << c.name << ": skipped, this system does not let the test make it\n";
            continue;
        }

        // A save or a load that waited on a FIFO would hang: the child is
        // ended by the alarm, and the case fails instead of the test hanging.
        const auto result = RunInChild([&] {
            ::alarm(20);
            return WriteEverything(directory.string(), (directory / "quotamin.log").string());
        });
        ASSERT_TRUE(result.ExitedNormally()) << c.name << ", status " << result.status;

        std::string expected;
        if (c.error == nullptr) {
            expected = "ok | bob 0 120 120 1 17\nok | bob 1 300 42 0 17\nnot loaded | ok | n3w\n";
        } else {
            const std::string error = std::string(" - ") + c.error;
            expected = settings + error + " | bob 0 120 120 1 17\n";
            expected += settings + error + " | bob 1 300 42 0 17\n";
            expected += "not loaded | " + password + error + " | n3w\n";
        }
        EXPECT_EQ(result.output, expected + "log went on") << c.name;

        EXPECT_EQ(ReadBytes(victims[0]), victimRecord) << c.name;
        EXPECT_EQ(ReadBytes(victims[1]), victimPassword) << c.name;
        EXPECT_FALSE(fs::exists(victims[0] + ".nothing")) << c.name;
        EXPECT_FALSE(fs::exists(victims[1] + ".nothing")) << c.name;
        for (int i = 0; i < 2; ++i) {
            const std::string& file = i == 0 ? settings : password;
            // Made anew beside the file and put in its place, or refused and
            // left as it was; either way nothing is left beside it.
            const fs::file_type type = c.beside ? fs::file_type::regular : types[i];
            EXPECT_EQ(fs::symlink_status(file).type(), type) << c.name << ' ' << file;
            EXPECT_FALSE(fs::exists(fs::symlink_status(PendingPathFor(file))))
                << c.name << ' ' << file;
        }
        if (c.beside) {
            EXPECT_EQ(ReadBytes(settings), testing::SettingsRecord(1, 300, 42, 0, 17)) << c.name;
        }
    }
}

}  // namespace
}  // namespace quotamin
