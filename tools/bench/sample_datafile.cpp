#include "sample_datafile.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "calendar/DateCn.h"
#include "storage/datafile.h"
#include "storage/search.h"

namespace {

std::string day_key(int year, int month, int day) { return std::to_string(year * 10000 + month * 100 + day); }

}  // namespace

std::vector<std::string> month_keys(int year, int month)
{
    std::vector<std::string> keys;
    for (int d = 1; d <= DateCn::days_in_month(year, month); ++d)
        keys.push_back(day_key(year, month, d));
    return keys;
}

SampleDataFile::SampleDataFile(int task_count, int first_year, int years, int note_count)
{
    char pattern[] = "/tmp/velkin_bench_XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    folder_ = std::string(pattern) + "/";
    const std::string path = folder_ + "velkin.db";
    create_data_file(path);
    db_ = std::make_unique<TSQLiteDatabase>(path);
    // Filled without the index, which is then built in one go, as a file
    // written before the index gets it.
    daysearch::drop_search_index(*db_);
    fill(task_count, first_year, years, note_count);
    daysearch::build_search_index(*db_);
}

SampleDataFile::~SampleDataFile()
{
    db_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Task i lies on day i * days / task_count of the years, so the tasks
// spread evenly and each day keeps its rows together; SQLite computes the
// rows itself, which fills a million of them in a few seconds.
void SampleDataFile::fill(int task_count, int first_year, int years, int note_count)
{
    using namespace std::chrono;
    const auto first = sys_days{year{first_year} / 1 / 1};
    const std::int64_t days = (sys_days{year{first_year + years} / 1 / 1} - first).count();
    const std::string start = std::to_string(first_year) + "-01-01";
    SqlTransaction tx(*db_);
    db_->execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1) "
                 "INSERT INTO vk_schedule(sDate,lb,sState,sItem) "
                 "SELECT strftime('%Y%m%d', ?3, '+' || (i * ?2 / ?1) || ' days'), "
                 "substr('ABCD', i % 4 + 1, 1), CASE WHEN i % 3 THEN '进行中' ELSE '已完成' END, "
                 "'任务 ' || i || '：整理周报并发给同事' FROM n",
                 {std::int64_t{task_count}, days, start});
    db_->execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?3) "
                 "INSERT INTO vk_note(sDate,sNote) "
                 "SELECT strftime('%Y%m%d', ?2, '+' || (i * ?1 / ?3) || ' days'), "
                 "'今天的记事便笺，第 ' || i || ' 条' || char(10) || '第二行：开会' FROM n",
                 {days, start, std::int64_t{note_count}});
    tx.commit();
}

// A thousand anniversaries, a third of each kind, on days spread over the
// years before 2016 and in them.
void SampleDataFile::add_anniversaries(int count)
{
    SqlTransaction tx(*db_);
    db_->execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1) "
                 "INSERT INTO vk_jnr(sDate,sourcebz,txDays,sState,Desc) "
                 "SELECT strftime('%Y-%m-%d', '1950-01-01', '+' || (i * 37 % 25000) || ' days'), "
                 "CAST(i % 3 AS TEXT), '03', CASE WHEN i % 4 THEN '开启' ELSE '关闭' END, "
                 "'纪念日 ' || i FROM n",
                 {std::int64_t{count}});
    tx.commit();
}

void SampleDataFile::add_alarms(int nth)
{
    SqlTransaction tx(*db_);
    db_->execute("UPDATE vk_schedule SET sTime = printf('%02d:%02d', 7 + ID % 16, ID % 60), nAlarm = 10 "
                 "WHERE ID % ?1 = 0",
                 {std::int64_t{nth}});
    db_->execute(
        "UPDATE vk_schedule SET sUid = lower(hex(randomblob(16))), nAlarmAt = CAST(sDate AS INTEGER) * 10000 + "
        "(7 + ID % 16) * 100 + ID % 60 - 10 WHERE ID % ?1 = 0 AND ID % 60 >= 10",
        {std::int64_t{nth}});
    tx.commit();
}

// As a person's series might be, out of every hundred: a few daily and
// working-day ones, a quarter weekly and a quarter monthly, the rest yearly
// by either calendar (birthdays) and 初一、十五; a tenth of them ending.
void SampleDataFile::add_series(int count)
{
    struct Kind {
        int per_hundred;
        const char* rule;
    };
    static const Kind kinds[] = {{2, "FREQ=DAILY"},
                                 {3, "WORKDAY"},
                                 {25, "FREQ=WEEKLY"},
                                 {15, "FREQ=MONTHLY"},
                                 {10, "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=2"},
                                 {20, "FREQ=YEARLY"},
                                 {5, "LUNAR-MONTHLY;DAYS=1,15"},
                                 {20, "LUNAR-YEARLY"}};
    std::vector<const char*> rules;
    for (const Kind& k : kinds)
        rules.insert(rules.end(), static_cast<std::size_t>(k.per_hundred), k.rule);
    SqlTransaction tx(*db_);
    for (int i = 0; i < count; ++i) {
        std::string rule = rules[static_cast<std::size_t>(i) % rules.size()];
        if (i % 10 == 3)
            rule += ";UNTIL=20301231";
        db_->execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem,sTime,nAlarm,sUid,sRule,sLast) "
                     "VALUES (strftime('%Y%m%d', '2016-01-01', '+' || ?1 || ' days'), 'A', '进行中', "
                     "'重复任务 ' || ?2, CASE WHEN ?2 % 2 THEN '09:00' END, CASE WHEN ?2 % 2 THEN 10 END, "
                     "'series-' || ?2, ?3, CASE WHEN instr(?3, 'UNTIL') THEN '20301231' END)",
                     {std::int64_t{i * 3650 / count}, std::int64_t{i}, rule});
    }
    tx.commit();
}

SampleDataFile& sample_data_file()
{
    static SampleDataFile file(100000, 2016, 10);
    static const bool with_series = (file.add_series(1000), true);
    (void)with_series;
    return file;
}

SampleDataFile& dense_data_file()
{
    static SampleDataFile file(1000000, 2016, 10, 100000);
    static const bool with_more = (file.add_anniversaries(1000), file.add_alarms(10), file.add_series(1000), true);
    (void)with_more;
    return file;
}

SampleDataFile& long_data_file()
{
    static SampleDataFile file(1000000, 1901, 150);
    return file;
}
