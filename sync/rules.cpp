/*
 * Decides how one item's local and server records are merged, and how records are matched and
 * named for the server. fields_of flattens each Record alternative into strings in a fixed order,
 * and with_fields rebuilds a record from such a list. This lets merge_fields compare and replace
 * fields by index, with text_field giving the index of the text. merge settles deletions itself
 * and passes records held on both sides to merge_fields.
 */
#include "sync/rules.h"

#include <QUuid>
#include <vector>

namespace syncrules {

namespace {

using exchange::DatedNote;
using exchange::DatedSeries;
using exchange::DatedTask;
using exchange::KindedAnniversary;

// A record's mapped fields in order, and which of them is its text.
std::vector<std::string> fields_of(const Record& record)
{
    // The order here is the order with_fields reads back: six fields for a task, two for a note,
    // eight for a series and five for an anniversary, with the alarm as a decimal string.
    return std::visit(
        [](const auto& r) -> std::vector<std::string> {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, DatedTask>)
                return {r.daykey,    r.task.category, r.task.state,
                        r.task.text, r.task.time,     std::to_string(r.task.alarm)};
            else if constexpr (std::is_same_v<R, DatedNote>)
                return {r.daykey, r.text};
            else if constexpr (std::is_same_v<R, DatedSeries>)
                return {r.series.daykey,     r.series.task.category,
                        r.series.task.state, r.series.task.text,
                        r.series.task.time,  std::to_string(r.series.task.alarm),
                        r.series.task.rule,  exchange::exceptions_text(r.exceptions)};
            else
                return {r.date, r.days, r.state, r.description, r.kind};
        },
        record);
}

// Index 1 is a note's text; index 3 is a task's or series' text and an anniversary's description.
std::size_t text_field(const Record& record) { return std::holds_alternative<DatedNote>(record) ? 1 : 3; }

// `shape` with `fields` in place of its own; a task keeps its identity.
Record with_fields(const Record& shape, const std::vector<std::string>& f)
{
    // `f` must have the size fields_of gives for the same alternative. A note is rebuilt from its
    // two fields alone. The others start from `shape`, so members outside the list stay, and a
    // series keeps its exceptions when f[7] cannot be read back.
    return std::visit(
        [&](const auto& r) -> Record {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, DatedTask>) {
                DatedTask t = r;
                t.daykey = f[0];
                t.task.category = f[1];
                t.task.state = f[2];
                t.task.text = f[3];
                t.task.time = f[4];
                t.task.alarm = std::stoi(f[5]);
                return t;
            } else if constexpr (std::is_same_v<R, DatedNote>) {
                return DatedNote{f[0], f[1]};
            } else if constexpr (std::is_same_v<R, DatedSeries>) {
                DatedSeries s = r;
                s.series.daykey = f[0];
                s.series.task.category = f[1];
                s.series.task.state = f[2];
                s.series.task.text = f[3];
                s.series.task.time = f[4];
                s.series.task.alarm = std::stoi(f[5]);
                s.series.task.rule = f[6];
                s.exceptions = exchange::exceptions_of_text(f[7]).value_or(r.exceptions);
                return s;
            } else {
                KindedAnniversary a = r;
                a.date = f[0];
                a.days = f[1];
                a.state = f[2];
                a.description = f[3];
                a.kind = f[4];
                return a;
            }
        },
        shape);
}

Record marked_copy(const Record& local)
{
    std::vector<std::string> f = fields_of(local);
    // For a task whose text is "Call", the copy reads "Call" followed by conflict_mark.
    f[text_field(local)] += conflict_mark;
    return with_fields(local, f);
}

std::string both_texts(const std::string& remote, const std::string& local)
{
    // The server's text, then a line holding note_separator, then the local text, with CRLF line
    // ends.
    return remote + "\r\n" + note_separator + "\r\n" + local;
}

// Both sides hold the record: the fields merged one by one.
Outcome merge_fields(const std::optional<Record>& base, const Record& local, const Record& remote, NoteForm form)
{
    const std::vector<std::string> here = fields_of(local);
    const std::vector<std::string> here_read = fields_of(exchange::normalized(local, form));
    const std::vector<std::string> there = fields_of(remote);
    std::vector<std::string> was, was_read;
    if (base) {
        was = fields_of(*base);
        was_read = fields_of(exchange::normalized(*base, form));
    }
    Outcome out;
    std::vector<std::string> merged = here;
    const std::size_t text = text_field(local);
    bool took_here = false, took_there = false;
    for (std::size_t i = 0; i < here.size(); ++i) {
        // The local field is normalized as the server would read it back before comparing. The
        // server's field is judged against the normalized base, but a local change is judged
        // against the raw base. Without a base, every differing field counts as changed on both
        // sides, so the server's value wins and a differing text is a conflict.
        if (here_read[i] == there[i])
            continue;
        const bool here_changed = !base || here[i] != was[i];
        const bool there_changed = !base || there[i] != was_read[i];
        took_here |= here_changed && !there_changed;
        took_there |= there_changed;
        if (!there_changed)
            continue;
        // With base text "a", local "b" and server "c", the field becomes "c". A task then gets a
        // marked copy of the whole local record, and a note holds "c", the separator line and "b".
        merged[i] = there[i];
        if (!here_changed || i != text)
            continue;
        out.conflict = true;
        if (std::holds_alternative<DatedNote>(local))
            merged[i] = both_texts(there[i], here[i]);
        else
            out.copy = marked_copy(local);
    }
    out.keep = with_fields(local, merged);
    // `merged` needs at least one field taken from each side. `upload` is set whenever the kept
    // record would read differently from the server's.
    out.merged = took_here && took_there;
    out.upload = !same(*out.keep, remote, form);
    return out;
}

}  // namespace

bool same(const Record& a, const Record& b, NoteForm form)
{
    return exchange::normalized(a, form) == exchange::normalized(b, form);
}

Outcome merge(const std::optional<Record>& base, const std::optional<Record>& local,
              const std::optional<Record>& remote, NoteForm form)
{
    Outcome out;
    if (!local && !remote)
        return out;
    // An unchanged local record follows the server's deletion. With no base, or with a local edit,
    // the record is kept and uploaded.
    if (!remote) {
        // Deleted there: gone here too, unless it was edited here.
        if (!base || !same(*local, *base, form)) {
            out.keep = local;
            out.upload = true;
        } else {
            out.deleted_here = true;
        }
        return out;
    }
    if (!local) {
        // Deleted here: gone there too, unless it was edited there.
        if (base && same(*remote, *base, form)) {
            // Uploading with nothing kept removes the item on the server.
            out.upload = true;
        } else {
            out.keep = remote;
        }
        return out;
    }
    return merge_fields(base, *local, *remote, form);
}

std::string link_key(const Record& record)
{
    // The parts are joined by the 0x1F separator: a kind, the day and, except for a note, field 3.
    // That field is the text for a task or series and the description for an anniversary.
    const std::vector<std::string> f = fields_of(record);
    const std::string kind = std::holds_alternative<DatedTask>(record)     ? "task"
                             : std::holds_alternative<DatedNote>(record)   ? "note"
                             : std::holds_alternative<DatedSeries>(record) ? "series"
                                                                           : "anniversary";
    if (std::holds_alternative<DatedNote>(record))
        return kind + '\x1f' + f[0];
    return kind + '\x1f' + f[0] + '\x1f' + f[3];
}

bool too_many_deletions(int deleted, int linked)
{
    // With 10 linked items, 5 deletions pass and 6 need asking; with 1 linked, deleting it needs
    // asking. No deletions, or no linked items, never need asking.
    return linked > 0 && deleted > 0 && (deleted >= linked || deleted * 2 > linked);
}

std::string file_name_for(const std::string& uid)
{
    const bool safe = !uid.empty() && uid.size() <= 128 && uid.front() != '.' &&
                      uid.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.@") ==
                          std::string::npos;
    return (safe ? uid : QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()) + ".ics";
}

}  // namespace syncrules
