/*
 * Simulates a disk behind a write cache so a test can list every state a power cut could leave.
 * Each inode holds durable and cached content plus its pending data changes, and names likewise
 * live in durable and cached maps with pending name changes. Writes, resizes, links, unlinks and
 * renames update the cached side at once and join a pending list. Flush makes one inode's data
 * durable, and ReplaceWith (except in the ReplaceFileA case) makes all pending names durable. Cut
 * passes each call's name to afterEachCall, where a test can call PowerCutOutcomes to list the
 * disks that every mix of landed and lost changes yields.
 */
#include "tests/support/PowerCutSystem.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace quotamin::testing {

namespace {

// A write beyond the end zero-fills the gap first; for content "ab", offset 4 and bytes "xy" the
// result is "ab\0\0xy".
void ApplyWrite(std::string& content, std::size_t offset, std::string_view bytes) {
    if (content.size() < offset + bytes.size()) {
        content.resize(offset + bytes.size(), '\0');
    }
    content.replace(offset, bytes.size(), bytes);
}

// Reads from a copy of the cached content taken when it was opened, so later writes leave what it
// returns unchanged; m_cut marks a cut point after every read.
class CopyInputFile : public InputFile {
  public:
    CopyInputFile(std::string content, std::function<void()> cut)
        : m_content(std::move(content)), m_cut(std::move(cut)) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        // m_position never passes the size, so at the end a read returns 0, and it still triggers
        // a cut.
        const std::size_t count = std::min(size, m_content.size() - m_position);
        std::memcpy(buffer, m_content.data() + m_position, count);
        m_position += count;
        m_cut();
        return count;
    }

  private:
    std::string m_content;
    std::size_t m_position = 0;
    std::function<void()> m_cut;
};

}  // namespace

// A file open for writing: every write goes to the cache, at the position
// the last one ended, as with the native files.
class PowerCutSystem::OpenFile : public OutputFile {
  public:
    OpenFile(PowerCutSystem& system, std::size_t inode) : m_system(system), m_inode(inode) {}
    bool Write(std::string_view bytes) override {
        // Each write lands where the previous one ended, starting at offset 0; SetLength leaves
        // the position where it is.
        m_system.Change(m_inode, PowerCutSystem::Write{m_position, std::string(bytes)});
        m_position += bytes.size();
        // The cut comes after the change is cached, so afterEachCall sees it as pending.
        m_system.Cut("Write");
        return true;
    }
    bool Flush() override {
        m_system.Flush(m_inode);
        m_system.Cut("Flush");
        return true;
    }
    bool SetLength(std::size_t length) override {
        m_system.Change(m_inode, Resize{length});
        m_system.Cut("SetLength");
        return true;
    }

  private:
    PowerCutSystem& m_system;
    std::size_t m_inode;
    std::size_t m_position = 0;
};

PowerCutSystem::PowerCutSystem(Rules rules, const Disk& disk) : m_rules(rules) {
    for (const auto& [path, content] : disk) {
        // Both name maps get the index the new inode is about to take, and each initial inode
        // starts out durable, equal to its cache and with nothing pending.
        m_durableNames[path] = m_cachedNames[path] = m_inodes.size();
        m_inodes.push_back({content, content, {}});
    }
}

void PowerCutSystem::Apply(Names& names, const NameChange& change) {
    switch (change.kind) {
        case NameChange::Link:
            // Linking a name that already exists points it at the new inode.
            names[change.path] = change.inode;
            break;
        case NameChange::Unlink:
            names.erase(change.path);
            break;
        case NameChange::Rename:
            // Where the creation of the name moved did not reach the disk, neither
            // does the move.
            if (const auto from = names.find(change.path); from != names.end()) {
                const std::size_t inode = from->second;
                names.erase(from);
                // Renaming onto an existing name replaces it, dropping the old inode from this
                // directory.
                names[change.to] = inode;
            }
            break;
    }
}

void PowerCutSystem::Change(NameChange change) {
    // Later opens see the name at once, while the change stays pending until MakeNamesDurable.
    Apply(m_cachedNames, change);
    m_pendingNames.push_back(std::move(change));
}

void PowerCutSystem::MakeNamesDurable() {
    // Replay keeps the original order, since a rename depends on the link before it.
    for (const NameChange& change : m_pendingNames) {
        Apply(m_durableNames, change);
    }
    m_pendingNames.clear();
}

void PowerCutSystem::Change(std::size_t inode, DataChange change) {
    Inode& file = m_inodes[inode];
    if (const auto* write = std::get_if<Write>(&change)) {
        ApplyWrite(file.cached, write->offset, write->bytes);
    } else {
        // Growing zero-fills, and shrinking drops the tail.
        file.cached.resize(std::get<Resize>(change).length, '\0');
    }
    file.pending.push_back(std::move(change));
}

void PowerCutSystem::Flush(std::size_t inode) {
    Inode& file = m_inodes[inode];
    // Only this inode's data becomes durable; a new file's name can still be lost along with it.
    file.durable = file.cached;
    file.pending.clear();
}

void PowerCutSystem::Cut(const char* call) const {
    if (afterEachCall) {
        afterEachCall(call);
    }
}

std::unique_ptr<InputFile> PowerCutSystem::OpenForReading(const std::string& path) {
    const auto name = m_cachedNames.find(path);
    std::unique_ptr<InputFile> file;
    if (name != m_cachedNames.end()) {
        // A missing name yields null but still counts as a cut point.
        file =
            std::make_unique<CopyInputFile>(m_inodes[name->second].cached, [this] { Cut("Read"); });
    }
    Cut("OpenForReading");
    return file;
}

std::unique_ptr<OutputFile> PowerCutSystem::CreateForWriting(const std::string& path) {
    std::unique_ptr<OutputFile> file;
    // Only a new file, as the native systems make it.
    if (m_cachedNames.count(path) == 0 && !refuseNewFiles) {
        // The new inode starts empty, and until the names are made durable its link exists only in
        // the cache.
        m_inodes.push_back({});
        Change(NameChange{NameChange::Link, path, {}, m_inodes.size() - 1});
        file = std::make_unique<OpenFile>(*this, m_inodes.size() - 1);
    }
    Cut("CreateForWriting");
    return file;
}

std::unique_ptr<OutputFile> PowerCutSystem::OpenForRewriting(const std::string& path) {
    std::unique_ptr<OutputFile> file;
    if (const auto name = m_cachedNames.find(path); name != m_cachedNames.end()) {
        // Rewriting starts at offset 0 over the existing content without truncating it.
        file = std::make_unique<OpenFile>(*this, name->second);
    }
    Cut("OpenForRewriting");
    return file;
}

bool PowerCutSystem::ReplaceWith(const std::string& from, const std::string& to) {
    // When refused or when the source is missing, it cuts and returns false and changes nothing.
    if (refuseReplace || m_cachedNames.count(from) == 0) {
        Cut("ReplaceWith");
        return false;
    }
    // With ReplaceFileA on Windows and an existing target, the unlink and the rename are separate
    // pending changes with a cut between them, and neither is made durable here.
    if (m_rules.platform == Platform::Windows && m_rules.replaceFileA &&
        m_cachedNames.count(to) != 0) {
        Change(NameChange{NameChange::Unlink, to, {}, 0});
        Cut("ReplaceFileA: the old file out of the way");
        Change(NameChange{NameChange::Rename, from, to, 0});
        Cut("ReplaceFileA: the new file in its place");
        return true;
    }
    // POSIX: rename(2), then fsync(2) of the directory. Windows: one
    // write-through move, on the disk when it returns.
    Change(NameChange{NameChange::Rename, from, to, 0});
    // Only POSIX has a cut between the rename and the directory sync.
    if (m_rules.platform == Platform::Posix) {
        Cut("ReplaceWith: rename");
    }
    // Every pending name change becomes durable here, not just this rename.
    MakeNamesDurable();
    Cut("ReplaceWith");
    return true;
}

void PowerCutSystem::Remove(const std::string& path) {
    if (m_cachedNames.count(path) != 0) {
        Change(NameChange{NameChange::Unlink, path, {}, 0});
    }
    Cut("Remove");
}

std::string PowerCutSystem::FileNameAt(const std::string& path) {
    // When there is no separator, npos plus 1 wraps to 0 and the whole path comes back.
    return path.substr(path.rfind(kPathSeparator) + 1);
}

std::vector<std::string> PowerCutSystem::DataOutcomes(const Inode& inode) const {
    // The parts of the cached changes that land or not on their own: each
    // sector a write covers, and each change of length.
    struct Part {
        bool resize;
        std::size_t offset;  // or the new length
        std::string bytes;
    };
    std::vector<Part> parts;
    // The length the disk may record: the durable one or any one reached since.
    std::set<std::size_t> lengths{inode.durable.size()};
    std::string replay = inode.durable;
    for (const DataChange& change : inode.pending) {
        if (const auto* write = std::get_if<Write>(&change)) {
            // Writes are split at sector boundaries; with S as kSectorSize, 5 bytes at offset S-2
            // become parts of 2 and 3 bytes.
            for (std::size_t at = 0; at < write->bytes.size();) {
                const std::size_t offset = write->offset + at;
                const std::size_t size =
                    std::min(write->bytes.size() - at, kSectorSize - offset % kSectorSize);
                parts.push_back({false, offset, write->bytes.substr(at, size)});
                at += size;
            }
            ApplyWrite(replay, write->offset, write->bytes);
        } else {
            const std::size_t length = std::get<Resize>(change).length;
            parts.push_back({true, length, {}});
            replay.resize(length, '\0');
        }
        lengths.insert(replay.size());
    }

    // Each part lost (0) or landed; with torn sectors, landed as its first k bytes.
    const auto choices = [&](const Part& part) {
        // A resize, or a part under sector tearing, is either lost or lands whole; otherwise a
        // part of n bytes can land as any prefix, which gives n+1 choices, and choice 0 means lost
        // in both cases.
        return part.resize || m_rules.tearing == Tearing::Sectors ? 2 : part.bytes.size() + 1;
    };
    std::size_t combinations = lengths.size();
    for (const Part& part : parts) {
        combinations *= choices(part);
        // The product is checked against 2^22, that is 4,194,304, before the enumeration starts.
        if (combinations > (1u << 22)) {
            throw std::length_error("too many ways for one file to come back");
        }
    }
    std::set<std::string> outcomes;
    std::vector<std::size_t> choice(parts.size(), 0);
    // choice works like an odometer whose first digit turns fastest, and every combination is
    // visited once.
    for (;;) {
        std::string image = inode.durable;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (choice[i] == 0) {
                continue;
            }
            const Part& part = parts[i];
            if (part.resize) {
                image.resize(part.offset, '\0');
            } else {
                const std::size_t landed =
                    m_rules.tearing == Tearing::Sectors ? part.bytes.size() : choice[i];
                ApplyWrite(image, part.offset, std::string_view(part.bytes).substr(0, landed));
            }
        }
        // Each image is then cut or zero-extended to every recorded length, because the recorded
        // length is independent of which data landed.
        for (const std::size_t length : lengths) {
            std::string outcome = image;
            outcome.resize(length, '\0');
            outcomes.insert(std::move(outcome));
        }
        std::size_t i = 0;
        for (; i < parts.size(); ++i) {
            if (++choice[i] < choices(parts[i])) {
                break;
            }
            choice[i] = 0;
        }
        if (i == parts.size()) {
            break;
        }
    }
    // The set drops duplicate outcomes and sorts them.
    return {outcomes.begin(), outcomes.end()};
}

std::vector<Disk> PowerCutSystem::PowerCutOutcomes() const {
    // The directories the disk can hold: on POSIX any of the cached name
    // changes may have landed, on NTFS the ones up to some point.
    const std::size_t count = m_pendingNames.size();
    // POSIX tries every subset, so 16 changes already mean 65,536 directories.
    if (count > 16) {
        throw std::length_error("too many name changes in the cache");
    }
    std::vector<Names> directories;
    if (m_rules.platform == Platform::Posix) {
        // Bit i of landed says whether pending change i reached the disk; with 2 changes, landed
        // runs from 0 to 3.
        for (std::size_t landed = 0; landed < (std::size_t{1} << count); ++landed) {
            Names names = m_durableNames;
            for (std::size_t i = 0; i < count; ++i) {
                if ((landed >> i & 1) != 0) {
                    Apply(names, m_pendingNames[i]);
                }
            }
            directories.push_back(std::move(names));
        }
    } else {
        // NTFS keeps order, so only prefixes occur, which gives count+1 directories.
        Names names = m_durableNames;
        directories.push_back(names);
        for (const NameChange& change : m_pendingNames) {
            Apply(names, change);
            directories.push_back(names);
        }
    }

    // contents keeps each inode's outcomes across directories so they are computed once.
    std::map<std::size_t, std::vector<std::string>> contents;
    std::set<Disk> disks;
    for (const Names& names : directories) {
        std::vector<std::size_t> inodes;
        for (const auto& [path, inode] : names) {
            // inodes lists distinct inodes, so names sharing an inode share a single choice.
            if (std::find(inodes.begin(), inodes.end(), inode) == inodes.end()) {
                inodes.push_back(inode);
            }
            if (contents.count(inode) == 0) {
                contents[inode] = DataOutcomes(m_inodes[inode]);
            }
        }
        // Every combination of the files' contents.
        std::vector<std::size_t> choice(inodes.size(), 0);
        for (;;) {
            Disk disk;
            for (const auto& [path, inode] : names) {
                const std::size_t at =
                    std::find(inodes.begin(), inodes.end(), inode) - inodes.begin();
                // All names of one inode get the same content.
                disk[path] = contents[inode][choice[at]];
            }
            disks.insert(std::move(disk));
            std::size_t i = 0;
            for (; i < inodes.size(); ++i) {
                if (++choice[i] < contents[inodes[i]].size()) {
                    break;
                }
                choice[i] = 0;
            }
            if (i == inodes.size()) {
                break;
            }
        }
    }
    // Directories that lead to the same files collapse into one disk.
    return {disks.begin(), disks.end()};
}

}  // namespace quotamin::testing
