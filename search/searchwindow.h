// The search window frm_search ("查找"): one text box, and the tasks and
// notes holding its text listed newest day first, the list following the
// typing after a short pause.  Enter or a double click on a row closes the
// window and goes to that day in the main window, on the task or note page.
#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

#include "uikit/dayhost.h"

class QListWidgetItem;
class QTimer;
namespace Ui {
class frm_search;
}

namespace search {

class Tfrm_search : public QDialog {
    Q_OBJECT

public:
    // The pause after the last key before the list follows.
    static constexpr int typing_pause_ms = 150;

    explicit Tfrm_search(QWidget* parent = nullptr);
    ~Tfrm_search() override;

    // The day and page of the row chosen; an invalid date until one is.
    QDate chosen_date() const { return chosen_date_; }
    uikit::DayPage chosen_page() const { return chosen_page_; }

    // Lists what holds the text in the box now; the pause after typing ends here.
    void Timer_searchTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void Edit_findChange();
    void Edit_findReturn();
    void lv_resultActivated(QListWidgetItem* item);

private:
    void show_count(qint64 total, qint64 listed, const QString& wanted);

    std::unique_ptr<Ui::frm_search> ui;
    QTimer* Timer_search = nullptr;
    QDate chosen_date_;
    uikit::DayPage chosen_page_ = uikit::DayPage::Tasks;
};

// Opens the search window over the host's window; a row chosen there
// becomes the selected day through the host.
void show_search(uikit::DayHost& host);

}  // namespace search
