/*
 * Wraps libical for the exchange code. Components and properties are held by owning pointers, and
 * creation or text conversion throws std::runtime_error with libical's error text when libical
 * returns null. Small readers pull text values, X- values and parser errors out of a component.
 * parse first rewrites the text so that the name of each unknown component survives as an
 * X-VELKIN-COMPONENT property and components left open at the end get closed. It then runs
 * libical's parser with errors non-fatal and standard error silenced; name_of later reads that
 * property back.
 */
#include "exchange/ical.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace ical {

namespace {

// Turns a null from libical into an exception carrying icalerrno's text, so a Component is never
// built around null.
icalcomponent* checked(icalcomponent* c)
{
    if (!c)
        throw std::runtime_error(std::string("libical: ") + icalerror_strerror(icalerrno));
    return c;
}

// The property that keeps the name of a component libical does not know:
// it makes an unknown component ICAL_NO_COMPONENT, an X- one ICAL_X_COMPONENT,
// and forgets the name of both.
constexpr const char* component_name_property = "X-VELKIN-COMPONENT";

// ASCII case folding by OR-ing 0x20, so "begin:" matches "BEGIN:".
bool starts_with_nocase(std::string_view line, std::string_view prefix)
{
    if (line.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if ((line[i] | 0x20) != (prefix[i] | 0x20))
            return false;
    return true;
}

bool is_known_component(const std::string& name)
{
    const icalcomponent_kind kind = icalcomponent_string_to_kind(name.c_str());
    // X- names and names libical does not know both count as unknown, since libical keeps neither
    // name.
    return kind != ICAL_NO_COMPONENT && kind != ICAL_X_COMPONENT;
}

// `text` as the parser is to see it: a line naming each unknown component
// right after its BEGIN, and the components a cut file leaves open closed
// at its end (libical drops a component it never sees the END of).  A
// folded line never starts with BEGIN: or END:, so every line that does is
// one.
std::string prepared_for_parser(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::vector<std::string> open;
    // Lines are split on LF only; each keeps its own ending, CR included, and a last line without
    // one runs to the end of the text.
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + from, end - from);
        out.append(line);
        from = end;
        // An END pops the innermost open component whatever it names; an END with nothing open
        // changes nothing here.
        if (starts_with_nocase(line, "END:") && !open.empty())
            open.pop_back();
        if (!starts_with_nocase(line, "BEGIN:"))
            continue;
        // Trailing CR, LF and spaces are stripped: for "BEGIN:X-FOO\r\n" the name is "X-FOO".
        std::string name(line.substr(6));
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' '))
            name.pop_back();
        open.push_back(name);
        // An empty name is still pushed so its END keeps the stack balanced, but it gets no name
        // line.
        if (name.empty() || is_known_component(name))
            continue;
        // A last line without a line ending gets one, so the added property starts a line of its
        // own.
        if (out.back() != '\n')
            out += "\r\n";
        out.append(component_name_property).append(":").append(name).append("\r\n");
    }
    if (!open.empty() && !out.empty() && out.back() != '\n')
        out += "\r\n";
    // Closes in reverse order of opening: with VCALENDAR then VEVENT open, END:VEVENT comes before
    // END:VCALENDAR.
    for (auto name = open.rbegin(); name != open.rend(); ++name)
        out.append("END:").append(*name).append("\r\n");
    return out;
}

// libical writes its warnings (a stray END, a bad line) to standard error
// from inside its parser; the program speaks for itself instead.  Standard
// error points at /dev/null while the parser runs.
class QuietStandardError {
public:
    QuietStandardError()
    {
        // Flushes first so text already buffered for stderr reaches the real stream, not
        // /dev/null.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Redirects only when both descriptors were obtained; otherwise stderr stays as it was,
        // and the destructor restores only a descriptor it saved.
        if (saved_ >= 0 && null >= 0)
            dup2(null, STDERR_FILENO);
        if (null >= 0)
            close(null);
    }
    ~QuietStandardError()
    {
        // Flushing before the restore sends anything the parser left buffered to /dev/null.
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    // Not copyable: a copy would restore and close the same saved descriptor twice.
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

Component::Component(icalcomponent_kind kind) : c_(checked(icalcomponent_new(kind))) { }

// release() hands the property to the component, which then owns and frees it.
void Component::add(PropertyPtr property) { icalcomponent_add_property(c_.get(), property.release()); }

void Component::add(Component child) { icalcomponent_add_component(c_.get(), child.c_.release()); }

void Component::add_x(const char* name, const std::string& value)
{
    PropertyPtr p = owned(icalproperty_new_x(value.c_str()));
    icalproperty_set_x_name(p.get(), name);
    add(std::move(p));
}

void Component::remove(icalproperty_kind kind)
{
    // Always takes the first property of the kind, so removing it never disturbs a position being
    // walked.
    while (icalproperty* p = icalcomponent_get_first_property(c_.get(), kind)) {
        icalcomponent_remove_property(c_.get(), p);
        icalproperty_free(p);
    }
}

std::string Component::text() const
{
    // The _r variant returns a buffer the caller owns; BufferPtr frees it after the copy into
    // std::string.
    BufferPtr buffer(icalcomponent_as_ical_string_r(c_.get()));
    if (!buffer)
        throw std::runtime_error(std::string("libical: ") + icalerror_strerror(icalerrno));
    return std::string(buffer.get());
}

PropertyPtr owned(icalproperty* p)
{
    if (!p)
        throw std::runtime_error(std::string("libical: ") + icalerror_strerror(icalerrno));
    return PropertyPtr(p);
}

icaltimetype date(int year, int month, int day)
{
    // Starts from libical's null date, a date-only value, and fills in only year, month and day.
    icaltimetype t = icaltime_null_date();
    t.year = year;
    t.month = month;
    t.day = day;
    return t;
}

// nullopt when the property or its value is missing; a value whose text is null gives an empty
// string.
std::optional<std::string> text_of(icalcomponent* c, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (!p)
        return std::nullopt;
    icalvalue* v = icalproperty_get_value(p);
    if (!v)
        return std::nullopt;
    const char* s = icalvalue_get_text(v);
    return std::string(s ? s : "");
}

// Returns the first X- property whose name matches exactly, case included.
std::optional<std::string> x_value(icalcomponent* c, const char* name)
{
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const char* n = icalproperty_get_x_name(p);
        if (n && std::string_view(n) == name) {
            const char* s = icalproperty_get_x(p);
            return std::string(s ? s : "");
        }
    }
    return std::nullopt;
}

// Collects, in order, the texts of the XLICERROR properties the parser left on this component.
std::vector<std::string> parse_errors(icalcomponent* c)
{
    std::vector<std::string> errors;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        const char* s = icalproperty_get_xlicerror(p);
        errors.emplace_back(s ? s : "");
    }
    return errors;
}

ComponentPtr parse(const std::string& text)
{
    const std::string prepared = prepared_for_parser(text);
    // With errors non-fatal a bad line becomes an XLICERROR property instead of stopping the
    // program; clearing errno lets a null result report this parse's error.
    icalerror_set_errors_are_fatal(0);
    icalerror_clear_errno();
    // `quiet` is destroyed only after the return value is built, so stderr stays silenced for the
    // whole parse.
    QuietStandardError quiet;
    return ComponentPtr(icalparser_parse_string(prepared.c_str()));
}

std::string name_of(icalcomponent* c)
{
    // The name kept by prepared_for_parser wins over the kind, which for such components carries
    // no name.
    if (auto name = x_value(c, component_name_property))
        return *name;
    const char* known = icalcomponent_kind_to_string(icalcomponent_isa(c));
    return known && *known ? known : "(无名组件)";
}

std::vector<icalcomponent*> children(icalcomponent* parent, icalcomponent_kind kind)
{
    std::vector<icalcomponent*> list;
    // A snapshot in libical's order; the parent is left unchanged.
    for (icalcomponent* c = icalcomponent_get_first_component(parent, kind); c;
         c = icalcomponent_get_next_component(parent, kind))
        list.push_back(c);
    return list;
}

}  // namespace ical
