// The small 休 or 班 in the corner of a day cell: the official day off or
// the weekend working day.  Part of its cell, which names it.
#pragma once

#include <QWidget>

#include "calendar/holidays.h"

class HolidayBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 11;

    explicit HolidayBadge(QWidget* parent);

    // Shows the mark's character; hides the badge for none.
    void show_mark(holidays::Mark mark);
    holidays::Mark mark() const { return mark_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    holidays::Mark mark_ = holidays::Mark::none;
};
