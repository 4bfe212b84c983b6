// The data file's format versions and the steps from each to the next.
//
//   1  the tables vk_config, vk_schedule, vk_note, vk_jnr
//   2  the search index (search.h); a file may lack it and be used all the same
//   3  a task's time of day, its alarm and its identity: vk_schedule's
//      columns sTime, nAlarm, nAlarmAt and sUid, the index schedule_alarm on
//      nAlarmAt and schedule_timed on the times of each day
//   4  tasks that repeat: vk_schedule's columns sRule, sLast (a series) and
//      sSeries, sOccurrence (an occurrence of one that was changed), the
//      indexes schedule_repeating, schedule_exception and schedule_series
//   5  the sync with a calendar server: an anniversary's identity (vk_jnr's
//      column sUid), the calendars synced (vk_sync_calendar) and what each
//      item stood for when it was last synced (vk_sync_item); syncstate.h
//
// The version is the Code of the one vk_config row.  A file of an earlier
// version is brought up to the program's when it is opened, once: a copy
// of it is written to the backup folder beside it first, then every step
// runs in one transaction, so the file is either the old one or wholly the
// new one.
#pragma once

#include <string>

#include "storage/sqlite.h"

namespace dataformat {

constexpr int current_version = 5;

// The Code of the version row; 1 when it cannot be read.
int version(TSQLiteDatabase& db);
// Sets the version to `version` unless the file is at a later one already.
void raise_version(TSQLiteDatabase& db, int version);

// Whether the file lacks what this version of the program reads and writes.
bool needs_upgrade(TSQLiteDatabase& db);

// Brings the file at `path` behind `db` up to current_version when it needs
// it.  A file that holds anything is first copied to `backup_folder` (a
// copy named as the backup copies are), unless that folder is empty.
// Raises the open error of the data file, naming `path`, when the copy or a
// step fails; the file is then as it was.
void upgrade(TSQLiteDatabase& db, const std::string& path, const std::string& backup_folder);

// The statements that give a new file, made at version 1, everything of
// the later versions but the search index.
void add_later_schema(TSQLiteDatabase& db);

}  // namespace dataformat
