// Writing a saved file without ever losing the one it replaces, and without changing who
// owns it or who may use it.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv_io/byte_sink.h"
#include "csv_io/write_all.h"

namespace mireldon {

// Hands the whole file's bytes to the sink, in order; returns an error text when they
// cannot be made. It may be called twice: once to count the bytes before the file is
// touched, once to write them.
using ByteProducer = std::function<std::optional<std::string>(const ByteSink& sink)>;

// Saves the bytes at `target`. A symbolic link is followed (a dangling one too), so the
// file it names is written and the link stays.
//
// Normally the bytes go to a new hidden file in the same folder, flushed to the disk and
// renamed over the target, which stays whole until the new file is. The replacement gets
// the old file's permission bits, owner, group and extended attributes (ACLs included);
// a new file gets 0666 less the umask.
//
// The file is written in place instead (same inode, so owner, group, links, ACLs and
// attributes all stay) when the replacement could not keep all of those (tried on the
// empty new file before anything is written), when the file has more than one hard link,
// or when the folder refuses the new file but the file itself may be written. Then the
// bytes are made once to check them and count them, the old bytes are copied to a backup
// (beside the file when the folder allows it, else in $XDG_CACHE_HOME/mireldon/ or
// ~/.cache/mireldon/), the new bytes overwrite the file, which is cut to their length and
// flushed, and the backup is removed. The backup is named "NAME.mireldon-backup" (then
// "-2", "-3"... up to "-100"); a name too long for that is cut between characters and
// carries a hash of the whole name: "CUT.{hash of the name}.mireldon-backup". In the cache
// folder it is "NAME.{hash of the path}.mireldon-backup" (cut the same way, numbered the
// same way). It gets that name only once it is whole, and is locked while its save runs.
// When the write fails after it began, or the save is killed, the backup stays; the error
// text names it, and interrupted_save_backups finds it.
//
// Saves of one file never overlap: a save holds an exclusive lock on the file from before
// it reads or writes anything until it has ended, and one that finds the file locked by
// another save changes nothing and fails at once with "このファイルの別の保存が実行中です。
// その保存が終わってから、もう一度保存してください。".
//
// Temporary files are ".NAME.XXXXXX.tmp", locked while a save writes them. A successful
// save, either way, still holding the file's lock, removes those of its file that killed
// saves left and no save holds, and every backup of its file (those
// interrupted_save_backups finds): the file is whole again.
//
// Returns nullopt on success, else the error text: "ファイルを作成できません {path}" when
// the file may not be written (access(2) for the effective user: for root, only a
// read-only file system or an immutable file refuses), cannot be created there (the
// folder is missing or closed, the target is a folder or other non-regular file), or no
// backup can be made; the text above when another save runs; the producer's own text; or
// the system's wording with " (os error N)" when writing, flushing or renaming fails. The
// temporary file never stays behind.
std::optional<std::string> write_file_replacing(const std::filesystem::path& target,
                                                const ByteProducer& produce,
                                                WriteFunction write_fn = nullptr);

// The same for bytes already in memory.
std::optional<std::string> write_file_replacing(const std::filesystem::path& target,
                                                std::string_view bytes,
                                                WriteFunction write_fn = nullptr);

// The backups that saves of `file` left because they were stopped while writing it in
// place: beside it and in the cache folder, in name order.
std::vector<std::filesystem::path> interrupted_save_backups(const std::filesystem::path& file);

}  // namespace mireldon
