// Owners for libical's objects: a component or property is freed by its
// owner unless handed to a parent, which then frees it; a text libical
// allocated for the caller is freed by its owner.
#pragma once

#include <libical/ical.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ical {

struct ComponentFree {
    void operator()(icalcomponent* c) const noexcept { icalcomponent_free(c); }
};
struct PropertyFree {
    void operator()(icalproperty* p) const noexcept { icalproperty_free(p); }
};
struct BufferFree {
    void operator()(char* s) const noexcept { icalmemory_free_buffer(s); }
};

using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;
using PropertyPtr = std::unique_ptr<icalproperty, PropertyFree>;
using BufferPtr = std::unique_ptr<char, BufferFree>;

// A component of its own; adding properties and children moves them in.
class Component {
public:
    explicit Component(icalcomponent_kind kind);
    explicit Component(ComponentPtr owned) : c_(std::move(owned)) { }

    icalcomponent* get() const noexcept { return c_.get(); }
    icalcomponent_kind kind() const noexcept { return icalcomponent_isa(c_.get()); }

    void add(PropertyPtr property);
    void add(Component child);
    // An X- property with a text value.
    void add_x(const char* name, const std::string& value);
    // Takes every property of `kind` out, and frees it.
    void remove(icalproperty_kind kind);

    // The component as iCalendar text, folded and escaped by libical.
    std::string text() const;

private:
    ComponentPtr c_;
};

// A new property, owned until it is added to a component.
PropertyPtr owned(icalproperty* p);

// A date without a time (VALUE=DATE).
icaltimetype date(int year, int month, int day);

// The text of the first property of `kind`, if any.
std::optional<std::string> text_of(icalcomponent* c, icalproperty_kind kind);
// The value of the first X- property named `name`, if any.
std::optional<std::string> x_value(icalcomponent* c, const char* name);
// The messages of the X-LIC-ERROR properties libical left where it could
// not parse a property of `c` (not of its children).
std::vector<std::string> parse_errors(icalcomponent* c);

// Parses iCalendar text; null when libical found no component.  A
// component whose name libical does not know keeps it in a property of its
// own, for `name_of`.  libical's warnings do not reach standard error.
ComponentPtr parse(const std::string& text);

// The component's name as the file gives it ("VTODO", "MYCOMP", "X-FOO").
std::string name_of(icalcomponent* c);

// Children of `parent` of `kind` (ICAL_ANY_COMPONENT for all), borrowed.
std::vector<icalcomponent*> children(icalcomponent* parent, icalcomponent_kind kind = ICAL_ANY_COMPONENT);

}  // namespace ical
