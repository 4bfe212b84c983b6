#include "exchange/ical.h"

#include <stdexcept>
#include <string_view>

namespace ical {

namespace {

icalcomponent* checked(icalcomponent* c)
{
    if (!c)
        throw std::runtime_error(std::string("libical: ") + icalerror_strerror(icalerrno));
    return c;
}

}  // namespace

Component::Component(icalcomponent_kind kind) : c_(checked(icalcomponent_new(kind))) { }

void Component::add(PropertyPtr property) { icalcomponent_add_property(c_.get(), property.release()); }

void Component::add(Component child) { icalcomponent_add_component(c_.get(), child.c_.release()); }

void Component::add_x(const char* name, const std::string& value)
{
    PropertyPtr p = owned(icalproperty_new_x(value.c_str()));
    icalproperty_set_x_name(p.get(), name);
    add(std::move(p));
}

std::string Component::text() const
{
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
    icaltimetype t = icaltime_null_date();
    t.year = year;
    t.month = month;
    t.day = day;
    return t;
}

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
    icalerror_clear_errno();
    return ComponentPtr(icalparser_parse_string(text.c_str()));
}

std::vector<icalcomponent*> children(icalcomponent* parent, icalcomponent_kind kind)
{
    std::vector<icalcomponent*> list;
    for (icalcomponent* c = icalcomponent_get_first_component(parent, kind); c;
         c = icalcomponent_get_next_component(parent, kind))
        list.push_back(c);
    return list;
}

}  // namespace ical
