// The progress of building the search index in a data file written before
// it, shown in a dialog only when the file is large enough for the user to
// wait.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace search {

class IndexBuildProgress {
public:
    // From this many rows on, the building is shown.
    static constexpr std::int64_t rows_worth_showing = 20000;

    explicit IndexBuildProgress(QWidget* owner);
    ~IndexBuildProgress();
    IndexBuildProgress(const IndexBuildProgress&) = delete;
    IndexBuildProgress& operator=(const IndexBuildProgress&) = delete;

    // Rows indexed so far and rows to index in all, as the storage tells them.
    std::function<void(std::int64_t done, std::int64_t total)> callback();
    // The dialog while it is on screen; null otherwise.
    QProgressDialog* dialog() const { return dialog_.get(); }

private:
    void step(std::int64_t done, std::int64_t total);

    QWidget* owner_;
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace search
