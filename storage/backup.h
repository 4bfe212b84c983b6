// Copies of the data file: written while the program runs through SQLite's
// online backup, so a copy is always one consistent state of the file, and
// restored the same way.  A copy is written under a temporary name and
// renamed once complete, so no half copy ever carries a backup's name.
// Every failure raises std::runtime_error with a message naming the file
// and what failed; the data file is never changed by a failed backup or
// restore.
#pragma once

#include <functional>
#include <string>

#include "storage/sqlite.h"

namespace datacopy {

// data_folder() + "backup/"
std::string backup_folder();

// "velkin-" + stamp + ".db"; `stamp` is the local time "yyyymmdd-hhmmss".
std::string backup_file_name(const std::string& stamp);
// Whether `name` (without folder) is the name of such a copy.
bool is_backup_name(const std::string& name);

// Pages copied so far and pages in all.
using CopyProgress = std::function<void(int done, int total)>;

// Writes a copy of the database behind `db` to `target`, making its folder
// when missing.
void write_backup(TSQLiteDatabase& db, const std::string& target, const CopyProgress& progress = {});

// Raises unless the file at `path` is a data file of the program that
// SQLite reads whole.  Only reads.
void check_backup(const std::string& path);

// Replaces the data behind `db` by that of the copy at `source`, once the
// copy is checked and a copy of the current data is written to
// `safety_copy`.  A copy without the search index gets it.
void restore_backup(TSQLiteDatabase& db, const std::string& source, const std::string& safety_copy);

// The copy of the day: when `keep` > 0 and backup_folder() holds no copy of
// `day` ("yyyymmdd"), writes one named for `stamp`; then keeps only the
// newest `keep` copies there.  Returns the file written, or "".
std::string daily_backup(TSQLiteDatabase& db, const std::string& day, const std::string& stamp, int keep);

// Removes all but the newest `keep` copies in backup_folder(), and what
// interrupted copies left there.
void prune_backups(int keep);

}  // namespace datacopy
