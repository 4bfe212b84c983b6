// velkin_sync DATAFILE [SETTINGS]: one sync of a data file with the
// calendar server its settings name (vkset.vki beside it, or SETTINGS),
// by the program's own engine.  The summary goes to standard output
// ("上传 3，下载 5，合并 1，冲突 0"); exit code 0 on success, 1 with the
// reason on standard error.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

#include "storage/datafile.h"
#include "storage/settings.h"
#include "sync/engine.h"
#include "sync/password.h"

namespace {

constexpr const char* usage =
    "用法：velkin_sync [--allow-deletions | --restore-deletions] [--timeout 秒] [--stats] DATAFILE [SETTINGS]\n"
    "  同步数据文件 DATAFILE 与设置文件（默认是它旁边的 vkset.vki）中的日历服务器。\n"
    "  密码取自环境变量 VELKIN_SYNC_PASSWORD，或桌面的密码库，或在终端上询问。\n"
    "  --allow-deletions    服务器上的日历一次少了一半以上的项时，本机也删除\n"
    "  --restore-deletions  那时把本机的这些项放回服务器\n"
    "  --stats              另外写出每种请求的次数和写入数据文件的处理器时间\n";

int fail(const QString& why)
{
    std::fprintf(stderr, "velkin_sync: %s\n", why.toLocal8Bit().constData());
    return 1;
}

// Asked on the terminal, without echo.
std::optional<QString> ask_on_terminal(const QString& user)
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::fprintf(stderr, "%s 的密码：", user.toLocal8Bit().constData());
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    termios quiet = before;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    tcsetattr(STDIN_FILENO, TCSANOW, &before);
    std::fprintf(stderr, "\n");
    if (!read)
        return std::nullopt;
    QString password = QString::fromLocal8Bit(line);
    while (password.endsWith(QLatin1Char('\n')) || password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    return password;
}

std::optional<QString> password_for(const Settings& s)
{
    if (std::optional<QString> set = syncpassword::from_environment())
        return set;
    std::optional<QString> kept;
    bool answered = false;
    syncpassword::store().read(
        syncpassword::key_of(QString::fromStdString(s.sync_url), QString::fromStdString(s.sync_user)),
        [&](std::optional<QString> p) {
            kept = std::move(p);
            answered = true;
        });
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(10'000);
    while (!answered && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (kept)
        return kept;
    return ask_on_terminal(QString::fromStdString(s.sync_user));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    std::optional<syncengine::Deletions> deletions;
    int timeout_s = 0;
    bool stats = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--allow-deletions"))
            deletions = syncengine::Deletions::Apply;
        else if (option == QLatin1String("--restore-deletions"))
            deletions = syncengine::Deletions::Restore;
        else if (option == QLatin1String("--timeout") && !args.isEmpty())
            timeout_s = args.takeFirst().toInt();
        else if (option == QLatin1String("--stats"))
            stats = true;
        else
            return fail(QStringLiteral("未知的选项 %1\n%2").arg(option, QString::fromUtf8(usage)));
    }
    if (args.isEmpty() || args.size() > 2)
        return fail(QString::fromUtf8(usage));
    const std::string data_file = args[0].toStdString();
    const QString settings_file =
        args.size() == 2 ? args[1] : QFileInfo(args[0]).absoluteDir().filePath(QStringLiteral("vkset.vki"));
    Settings settings = read_settings(settings_file.toStdString());
    if (settings.sync_url.empty())
        return fail(QStringLiteral("%1 中没有设置同步服务器（[option] 的 sync_url 和 sync_user）").arg(settings_file));

    std::unique_ptr<TSQLiteDatabase> db;
    try {
        db = open_data_file_at(data_file);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    const std::optional<QString> password = password_for(settings);
    if (!password)
        return fail(QStringLiteral("需要密码：设置环境变量 VELKIN_SYNC_PASSWORD，或在终端上运行"));

    syncengine::Engine engine(*db, data_file, settings, *password);
    if (timeout_s > 0)
        engine.set_timeout(timeout_s * 1000);
    if (deletions)
        for (syncstate::Kind kind : syncstate::all_kinds)
            engine.set_deletions(kind, *deletions);
    std::optional<syncengine::Summary> summary;
    QObject::connect(&engine, &syncengine::Engine::finished, &app, [&](const syncengine::Summary& s) {
        summary = s;
        app.quit();
    });
    QTimer::singleShot(0, &engine, &syncengine::Engine::start);
    app.exec();

    // The calendars found or made, for the next sync and the program.
    if (!summary->found.empty()) {
        std::vector<std::pair<std::string, std::string>> values;
        for (const auto& [kind, address] : summary->found)
            values.emplace_back(syncengine::address_key(kind), address);
        try {
            write_setting_values(settings_file.toStdString(), values);
        } catch (const std::exception& e) {
            return fail(QString::fromUtf8(e.what()));
        }
    }
    std::printf("%s\n", summary->counts_text().toLocal8Bit().constData());
    for (const std::string& report : summary->reports)
        std::printf("  %s\n", report.c_str());
    if (stats) {
        QStringList requests;
        for (auto it = summary->requests.cbegin(); it != summary->requests.cend(); ++it)
            requests << QStringLiteral("%1 %2").arg(QString::fromLatin1(it.key())).arg(it.value());
        requests.sort();
        std::printf("请求：%s\n写入数据文件：CPU %.3f 秒\n",
                    requests.join(QStringLiteral("，")).toLocal8Bit().constData(), summary->apply_cpu_seconds);
    }
    if (!summary->ok())
        return fail(summary->error);
    if (!summary->held.empty()) {
        const syncengine::HeldDeletions& h = summary->held.front();
        return fail(QStringLiteral("服务器上的日历“%1”一次少了 %2 项（共 %3 项），这些删除没有在本机执行："
                                   "用 --allow-deletions 在本机也删除，或用 --restore-deletions 放回服务器")
                        .arg(h.calendar)
                        .arg(h.deleted)
                        .arg(h.linked));
    }
    return 0;
}
