// Data files of realistic size for the benchmarks, each built once per run
// in a folder of its own and removed at exit:
// - sample_data_file(): 100,000 tasks over the ten years 2016-2025, 1,000
//   series of repeating tasks and 3,000 notes;
// - dense_data_file(): 1,000,000 tasks over the same ten years (about 270 a
//   day), every tenth of them at a time of day with its alarm still to ring
//   (100,000 alarms), 1,000 series of repeating tasks, 100,000 notes
//   (several a day, which only the search reads) and 1,000 anniversaries of
//   every kind;
// - long_data_file(): 1,000,000 tasks over the 150 years 1901-2050 and
//   3,000 notes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage/sqlite.h"

class SampleDataFile {
public:
    // `task_count` tasks and `note_count` notes spread over `years` years
    // from 1 January of `first_year`, with the search index.
    SampleDataFile(int task_count, int first_year, int years, int note_count = 3000);
    ~SampleDataFile();
    TSQLiteDatabase& db() { return *db_; }
    // `count` anniversaries, once, yearly and lunar in turn.
    void add_anniversaries(int count);
    // Every `nth` task at a time of day (07:00 to 22:59) with an alarm ten
    // minutes ahead, still to ring.
    void add_alarms(int nth);
    // `count` series of repeating tasks of every kind of rule, starting on
    // days spread over the years 2016-2025, some of them ending.
    void add_series(int count);
    // The folder holding velkin.db, with a trailing separator.
    const std::string& folder() const { return folder_; }

private:
    void fill(int task_count, int first_year, int years, int note_count);

    std::string folder_;
    std::unique_ptr<TSQLiteDatabase> db_;
};

SampleDataFile& sample_data_file();
SampleDataFile& dense_data_file();
SampleDataFile& long_data_file();

// The DayKeys of one month, "yyyymmdd".
std::vector<std::string> month_keys(int year, int month);
