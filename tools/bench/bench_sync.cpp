// The sync's work on the program's own thread: a first download of
// 10,000 tasks applied in one transaction; one multiget answer of a
// hundred items read (the longest the thread is held while items come
// in); the look for changes here that every sync makes over 10,000 synced
// tasks; and the month's redraw while a sync waits on the network.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTcpServer>
#include <filesystem>

#include "bench_window.h"
#include "exchange/syncmapping.h"
#include "storage/datafile.h"
#include "sync/apply.h"
#include "sync/engine.h"
#include "sync/localrecords.h"
#include "sync/multistatus.h"
#include "sync/push.h"

namespace {

using syncengine::Fetched;
using syncengine::Listing;

constexpr int download_size = 10'000;

exchange::DatedTask sample_task(int i)
{
    char day[9];
    std::snprintf(day, sizeof day, "2026%02d%02d", 1 + i % 12, 1 + i % 28);
    return exchange::DatedTask{day, daydata::Task{"B", "进行中", "任务 " + std::to_string(i)}};
}

// What a pull of a calendar of `n` tasks new to this file brings.
Listing first_listing(int n)
{
    Listing listing;
    listing.full = true;
    listing.token = "token";
    for (int i = 0; i < n; ++i) {
        const std::string uid = "t" + std::to_string(i);
        Fetched f{"/u/tasks/" + uid + ".ics", "\"" + uid + "\"", exchange::calendar_object(sample_task(i), uid), {}};
        f.object = exchange::read_object(f.text, exchange::CalendarKind::Tasks);
        listing.present.insert(f.path);
        listing.changed.push_back(std::move(f));
    }
    return listing;
}

struct FreshFile {
    explicit FreshFile(const std::string& name)
        : path((std::filesystem::temp_directory_path() / ("velkin-bench-sync-" + name + ".db")).string())
    {
        std::filesystem::remove(path);
        create_data_file(path);
        db = open_data_file_at(path);
    }
    ~FreshFile()
    {
        db.reset();
        std::filesystem::remove(path);
    }
    std::string path;
    std::unique_ptr<TSQLiteDatabase> db;
};

const syncstate::Calendar tasks_calendar{"http://127.0.0.1/u/tasks/", "", "", "VTODO", false};

void BM_sync_apply_first_download(benchmark::State& state)
{
    const Listing listing = first_listing(download_size);
    for (auto _ : state) {
        state.PauseTiming();
        auto file = std::make_unique<FreshFile>("apply");
        state.ResumeTiming();
        const syncengine::Applied applied =
            syncengine::apply_listing(*file->db, syncstate::Kind::Tasks, tasks_calendar, listing);
        state.counters["tasks"] = applied.downloaded;
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_sync_apply_first_download)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_sync_read_multiget_answer(benchmark::State& state)
{
    QByteArray body = "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">";
    for (int i = 0; i < syncengine::multiget_batch; ++i)
        body += "<response><href>/u/tasks/t" + QByteArray::number(i) +
                ".ics</href><propstat><prop><getetag>\"e\"</getetag><C:calendar-data>" +
                QString::fromStdString(exchange::calendar_object(sample_task(i), "t" + std::to_string(i)))
                    .toHtmlEscaped()
                    .toUtf8() +
                "</C:calendar-data></prop><status>HTTP/1.1 200 OK</status></propstat></response>";
    body += "</multistatus>";
    for (auto _ : state) {
        const std::optional<dav::Multistatus> answer = dav::read_multistatus(body);
        for (const dav::Response& r : answer->responses)
            benchmark::DoNotOptimize(
                exchange::read_object(r.calendar_data.toStdString(), exchange::CalendarKind::Tasks));
    }
    state.counters["items"] = syncengine::multiget_batch;
}
BENCHMARK(BM_sync_read_multiget_answer)->Unit(benchmark::kMillisecond);

// Every sync looks for what changed here, also when nothing did.
void BM_sync_look_for_changes(benchmark::State& state)
{
    FreshFile file("changes");
    syncengine::apply_listing(*file.db, syncstate::Kind::Tasks, tasks_calendar, first_listing(download_size));
    for (auto _ : state) {
        const std::vector<syncengine::Upload> uploads =
            syncengine::pending_uploads(*file.db, syncstate::Kind::Tasks, "/u/tasks/", exchange::NoteForm::Journal);
        state.counters["uploads"] = static_cast<double>(uploads.size());
    }
}
BENCHMARK(BM_sync_look_for_changes)->Unit(benchmark::kMillisecond);

// The redraw of the sample file's month while a sync waits for a server
// that takes the connection and never answers.
void BM_redraw_month_during_sync(benchmark::State& state)
{
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost);
    const QDate month(2021, 3, 15);
    const auto window = bench_window(state, sample_data_file(), month);
    if (!window)
        return;
    Settings settings;
    settings.sync_url = "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/";
    settings.sync_user = "u";
    settings.sync_tasks = settings.sync_url + "u/tasks/";
    syncengine::Engine engine(*app_database, data_file_path(), settings, QStringLiteral("x"));
    engine.start();
    QEventLoop().processEvents(QEventLoop::AllEvents, 100);
    for (auto _ : state)
        window->redraw_month(month);
    state.counters["syncing"] = engine.running() ? 1 : 0;
}
BENCHMARK(BM_redraw_month_during_sync)->Unit(benchmark::kMicrosecond);

}  // namespace
